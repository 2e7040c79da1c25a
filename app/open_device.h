// What changes the open device, volume and object of the main window: the routines the main
// window's commands and the start-up call. Each works on the fields of TMainWindow and ends
// with TMainWindow::UpdateCommands.
//
// This build has no opening code yet: app/open_device_none.cpp answers every call with
// "nothing opened" and DeviceOpeningAvailable() is false. Since a command that runs and opens
// nothing would be a lie, the main window keeps these commands disabled while it is false:
//   cmdOpenDrive   Open > Drive...    (the Select drive dialog and OpenDevice)
//   cmdOpenImage   Open > Image...    (the file dialog works, but nothing could be opened)
// Everything else that these routines serve needs an open disk or volume, which cannot exist
// without them, so the enable matrix keeps it disabled by itself: Partitions Table, Boot
// Sector, Editor (Ctrl+F2), Physical Sectors, Volume Sector and Cluster, Clusters Map, and the
// start-up device of the configuration. The real opening code replaces open_device_none.cpp.
#pragma once

#include <cstdint>

#include "disk/disk_config.h"

class TMainWindow;
struct TDeviceSpec;

// True when the routines below can open anything at all.
bool DeviceOpeningAvailable();

// Where the device to open comes from.
enum class TDeviceSource : uint8_t {
  Startup,      // the configuration's start-up device or image (a device that fails: the Select drive dialog)
  ImageFile,    // the image at a path chosen in the open dialog
  SelectDrive,  // the Select drive dialog
};

// Chooses a device or image from Source (ImagePath: the image for TDeviceSource::ImageFile)
// and opens it in place of the current one.
void OpenDevice(TMainWindow& Main, TDeviceSource Source, const char* ImagePath = nullptr);
// The device to open: true when a spec was obtained.
bool ChooseDeviceToOpen(TDeviceSource Source, const char* ImagePath, TDeviceSpec& Spec);
// Closes the volume, asking first with Ask; false when the user refused.
bool CloseVolume(TMainWindow& Main, bool Ask);
// Which pane is current after ShowObject.
enum class TShowMode : uint8_t {
  EditorCurrent,     // the editor window becomes current
  KeepFilesCurrent,  // the files window stays current when it was
  VolumeStep,        // a step inside one volume (goto commands, Esc): the editor becomes current
};

// Opens the pending reference in a new editor window, with the current pane as Mode says.
void ShowObject(TMainWindow& Main, TShowMode Mode);
// Focuses or creates the volume's files window.
void OpenFilesWindow(TMainWindow& Main);
// A volume from the boot sector at Sector (Copy: the boot sector's copy).
void OpenFatVolumeAt(TMainWindow& Main, uint32_t Sector, bool Copy);
void OpenNtfsVolumeAt(TMainWindow& Main, uint32_t Sector, bool Copy);
// Scans over First..Last (-1: no range preset) and opens the chosen volume.
void ScanForFatVolumes(TMainWindow& Main, int32_t First, int32_t Last);
void ScanForNtfsVolumes(TMainWindow& Main, int32_t First, int32_t Last, bool FromScan);
void RunPartitionsDialog(TMainWindow& Main);
void AskGotoCluster(TMainWindow& Main);
void AskGotoVolumeSector(TMainWindow& Main);
void AskPhysicalSectors(TMainWindow& Main);
// The volume's clusters map, at Cluster (-1: none).
void ShowClustersMap(TMainWindow& Main, int32_t Cluster);
void CopySectorsTo(TMainWindow& Main);

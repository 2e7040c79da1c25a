// What changes the open device, volume and object of the main window: the routines the main
// window's commands and the start-up call. Each works on the fields of TMainWindow and ends
// with TMainWindow::UpdateCommands.
//
// Where they live: open_device.cpp opens a drive or image in place of the current one and
// closes the volume; choose_device.cpp picks what to open; open_object.cpp shows objects, goes
// to them and opens the files window. Open > Image and a start-up image open as sectors. Two
// parts are not in this build yet, and the main window keeps what needs them disabled:
//   - the Select drive dialog (app/dialogs/select_drive_none.cpp, DriveDialogAvailable() is false):
//     Open > Drive is disabled; a device the configuration names at start is still described
//     and opened without it, and one that fails opens nothing;
//   - the volumes and what reaches them (app/open_volume_none.cpp): opening a FAT or NTFS
//     volume at a boot sector, the scans, the Partitions dialog, the clusters map and the copy
//     of sectors open nothing. Their commands are in the main window's list of commands not
//     built, or need a volume, which cannot be opened yet.
#pragma once

#include <cstdint>

#include "disk/disk_config.h"

class TMainWindow;
struct TDeviceSpec;
struct TNtfsBootParams;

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
// An NTFS volume of Params once the user confirmed them; the range they claim is scanned when
// the user asks for detection instead. FromScan as OpenNtfsVolume takes it.
void OpenNtfsVolumeFrom(TMainWindow& Main, const TNtfsBootParams& Params, bool FromScan);
// Scans over First..Last (-1: no range preset) and opens the chosen volume.
void ScanForFatVolumes(TMainWindow& Main, int64_t First, int64_t Last);
void ScanForNtfsVolumes(TMainWindow& Main, int32_t First, int32_t Last, bool FromScan);
void RunPartitionsDialog(TMainWindow& Main);
// The volume the Partitions dialog chose with Command: at the boot sector Value (2032h-2035h,
// the copies with 2033h and 2035h) or the opened volume of item Value (2036h).
void OpenListedVolume(TMainWindow& Main, uint32_t Command, uint32_t Value);
void AskGotoCluster(TMainWindow& Main);
void AskGotoVolumeSector(TMainWindow& Main);
void AskPhysicalSectors(TMainWindow& Main);
// The volume's clusters map, at Cluster (-1: none).
void ShowClustersMap(TMainWindow& Main, int32_t Cluster);
void CopySectorsTo(TMainWindow& Main);

// The opening routines of a build without opening code: nothing is ever opened, and the panes
// have no menus or commands of their own. See app/open_device.h for the commands this keeps
// disabled.
#include "app/editor_window_link.h"
#include "app/main_window.h"
#include "app/open_device.h"

bool DeviceOpeningAvailable() { return false; }

void OpenDevice(TMainWindow& Main) { Main.UpdateCommands(); }
bool ChooseDeviceToOpen(TDeviceSpec&) { return false; }
bool CloseVolume(TMainWindow& Main, bool) { return Main.Volume == nullptr; }
void ShowObject(TMainWindow& Main, int32_t) { FreeObjectRef(Main.PendingRef); }
void OpenFilesWindow(TMainWindow&) {}
void OpenFatVolumeAt(TMainWindow&, uint32_t, bool) {}
void OpenNtfsVolumeAt(TMainWindow&, uint32_t, bool) {}
void ScanForFatVolumes(TMainWindow&, int32_t, int32_t) {}
void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void RunPartitionsDialog(TMainWindow&) {}
void AskGotoCluster(TMainWindow&) {}
void AskGotoVolumeSector(TMainWindow&) {}
void AskPhysicalSectors(TMainWindow&) {}
void ShowClustersMap(TMainWindow&, int32_t) {}
void CopySectorsTo(TMainWindow&) {}

TMenu* EditorWindowMenu(TWindow*) { return nullptr; }
void EnableEditorCommands(TWindow*, TMenu*) {}
void EnableFilesWindowCommands(TWindow*, TMenu*) {}

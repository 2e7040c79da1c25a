// The routes to volumes, scans, the clusters map and sector copies: the NTFS volumes, the scan
// windows, the clusters-map view and the object writer are not in this build, so these open
// nothing. The main window keeps the commands that reach them disabled (the two scans, Copy
// sectors, Clusters Map),
// and an NTFS boot sector queued after opening a disk without a partition table opens no volume.
#include "app/main_window.h"
#include "app/open_device.h"

void OpenNtfsVolumeAt(TMainWindow&, uint32_t, bool) {}
void ScanForFatVolumes(TMainWindow&, int32_t, int32_t) {}
void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void ShowClustersMap(TMainWindow&, int32_t) {}
void CopySectorsTo(TMainWindow&) {}

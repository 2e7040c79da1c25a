// The routes to NTFS volumes, the NTFS scan, the clusters map and sector copies: the NTFS
// volumes, the NTFS scan window, the clusters-map view and the object writer are not in this
// build, so these open nothing. The main window keeps the commands that reach them disabled
// (the NTFS scan, Copy sectors, Clusters Map), and an NTFS boot sector queued after opening a
// disk without a partition table opens no volume.
#include "app/main_window.h"
#include "app/open_device.h"

void OpenNtfsVolumeAt(TMainWindow&, uint32_t, bool) {}
void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void ShowClustersMap(TMainWindow&, int32_t) {}
void CopySectorsTo(TMainWindow&) {}

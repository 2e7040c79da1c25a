// The routes to scans, the Partitions dialog, the clusters map and sector copies: the scan
// windows, the Partitions dialog, the clusters-map view and the object writer are not in this
// build, so these open nothing. The main window keeps the commands that reach them disabled
// (Partitions, the two scans, Copy sectors, Clusters Map).
#include "app/main_window.h"
#include "app/open_device.h"

void ScanForFatVolumes(TMainWindow&, int32_t, int32_t) {}
void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void RunPartitionsDialog(TMainWindow&) {}
void ShowClustersMap(TMainWindow&, int32_t) {}
void CopySectorsTo(TMainWindow&) {}

// The routes to scans and the clusters map: the scan windows and the clusters-map view are not
// in this build, so these open nothing. The main window keeps the commands that reach them
// disabled (the two scans, Clusters Map).
#include "app/main_window.h"
#include "app/open_device.h"

void ScanForFatVolumes(TMainWindow&, int32_t, int32_t) {}
void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void ShowClustersMap(TMainWindow&, int32_t) {}

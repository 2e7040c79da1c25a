// The routes to scans, the clusters map and sector copies: the scan windows, the clusters-map view
// and the object writer are not in this build, so these open nothing. The main window keeps the
// commands that reach them disabled (the two scans, Copy sectors, Clusters Map).
#include "app/main_window.h"
#include "app/open_device.h"

void ScanForFatVolumes(TMainWindow&, int32_t, int32_t) {}
void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void ShowClustersMap(TMainWindow&, int32_t) {}
void CopySectorsTo(TMainWindow&) {}

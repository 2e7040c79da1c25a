// The routes to the NTFS scan, the clusters map and sector copies: the NTFS scan window, the
// clusters-map view and the object writer are not in this build, so these open nothing. The main
// window keeps the commands that reach them disabled (the NTFS scan, Copy sectors, Clusters Map).
#include "app/main_window.h"
#include "app/open_device.h"

void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void ShowClustersMap(TMainWindow&, int32_t) {}
void CopySectorsTo(TMainWindow&) {}

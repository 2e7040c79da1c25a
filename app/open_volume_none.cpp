// The routes to the NTFS scan and the clusters map: the NTFS scan window and the clusters-map view
// are not in this build, so these open nothing. The main window keeps the commands that reach them
// disabled (the NTFS scan, Clusters Map).
#include "app/main_window.h"
#include "app/open_device.h"

void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}
void ShowClustersMap(TMainWindow&, int32_t) {}

// The route to the clusters map: the clusters-map view is not in this build, so this opens
// nothing. The main window keeps the command that reaches it (Clusters Map) disabled.
#include "app/main_window.h"
#include "app/open_device.h"

void ShowClustersMap(TMainWindow&, int32_t) {}

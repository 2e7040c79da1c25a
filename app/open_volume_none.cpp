// The route to the NTFS scan: the NTFS scan window is not in this build, so it opens nothing.
// The main window keeps the command that reaches it disabled.
#include "app/main_window.h"
#include "app/open_device.h"

void ScanForNtfsVolumes(TMainWindow&, int32_t, int32_t, bool) {}

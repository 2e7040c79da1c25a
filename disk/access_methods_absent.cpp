// The access methods this build does not have yet: every device of theirs is absent. Each
// goes from here when its own file brings it.
#include "disk/access_methods.h"

#include "disk/disk_errors.h"

bool CdromGetDriveParams(uint8_t, TDriveIdentity&) { return false; }
bool CdromReadToc(uint8_t, TCdToc&) { return false; }
TDiskError CdromTransfer(uint8_t, uint8_t, uint16_t, uint32_t, uint16_t, void*) { return deDriveNotReady; }

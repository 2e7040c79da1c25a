// Until the parameters dialog is in this build, a candidate's layout opens as it is.
#include "app/dialogs/ntfs_params.h"
#include "fs/ntfs/ntfs_volume.h"

TNtfsFs* EditNtfsParams(TDisk& Disk, const TNtfsBootParams& Params, bool&) { return OpenNtfsFs(Disk, Params, false); }

// The "Open NTFS volume" dialog: the layout of an NTFS volume shown for confirmation before the
// volume is opened.
#pragma once

#include "disk/disk.h"
#include "fs/ntfs/ntfs_fs.h"

// The volume Params describe, once the user confirmed them; nil when refused or unusable.
// AutoDetect asks for the layout to be checked against the MFT found on the disk.
TNtfsFs* EditNtfsParams(TDisk& Disk, const TNtfsBootParams& Params, bool& AutoDetect);

// The layout of a FAT volume the scan found, worked out from what the scan learnt of it.
#pragma once

#include "fs/fat/fat_boot.h"

struct TDisk;
struct TFatCandidate;

// The geometry the candidate implies on Disk: its data start, root folder, FAT copies and boot
// sector where known, the rest estimated so that the data area runs to the disk's end as far as
// the FAT can address it. The copy option is "detect", the other flags clear.
TFatGeometry FatGeometryFromCandidate(const TDisk& Disk, const TFatCandidate& Candidate);

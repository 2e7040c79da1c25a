// FILE records straight from device sectors, for scans and for volumes whose MFT cannot be
// used, and the volume label read that way.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// Up to Count records of Size bytes from device sector Sector on into Buffer (a sized block:
// no more records than it holds are read). Size 0 learns the size from the first record.
// The result is the number of records before the first that is no sound FILE record.
uint32_t ReadRawFileRecords(uint32_t Sector, TDisk& Disk, uint8_t* Buffer, uint32_t& Size, uint32_t Count);
// The label of the volume of Params from record 3 ($Volume), in code page 866 with a NUL
// (Text holds 33 bytes); false when neither the MFT nor its mirror gives one.
bool ReadNtfsVolumeLabel(TDisk& Disk, const TNtfsBootParams& Params, char* Text);

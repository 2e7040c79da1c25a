// NTFS boot parameters: the layout read from a boot sector, and its comparison.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// The parameters of the boot sector Boot (512 bytes) found at device sector StartSector;
// Primary tells the boot sector from its backup copy. A record or index size the boot sector
// gives as 2^-v is taken only for 512..65536 bytes; other such values give a size of 0, which
// no volume opens with.
void ParseNtfsBoot(uint32_t StartSector, const uint8_t* Boot, bool Primary, TNtfsBootParams& Params);
bool SameNtfsBootParams(const TNtfsBootParams& A, const TNtfsBootParams& B);

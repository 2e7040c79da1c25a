// The DOS calls below the DOS-drive primitives of disk/access_methods.h, shared with tests.
#pragma once

#include <cstdint>

#include "disk/disk_errors.h"

// The DOS drive parameter block (int 21h AH=32h): its first 24 bytes in a 33-byte block;
// false when DOS gave none.
bool DosGetDpb(uint8_t Drive, uint8_t (&Block)[33]);
// The generic IOCTL lock (CX 084Ah) or unlock (086Ah) of the drive; true when DOS accepted it.
bool DosIoctlLock(uint8_t Drive, bool Lock, uint16_t Level, uint16_t Permissions);
// The disk error of a critical-error code: 00h..0Ch are DOS errors 19..31, anything else
// DOS error 37.
TDiskError CriticalDiskError(uint16_t Code);
// The total of a volume from its parameter block: highest cluster x sectors per cluster +
// the first data sector, less 1 when that is above 1.
uint32_t EstimatedTotal(uint32_t HighestCluster, uint32_t SectorsPerCluster, uint32_t FirstData);

// Volume units to device sectors, for volumes whose sector (or unit) size is not the
// device's: a CD's 2048-byte sectors read from an image of 512-byte ones, or the reverse.
#pragma once

#include <cstdint>

// The device sector holding byte Offset of unit Unit of a volume starting at device sector
// VolumeStart, and the byte offset to pass along with it. UnitSize and SectorSize are at
// least 1; a larger one is a multiple of the smaller. False when the sector or the offset
// would not fit in 32 bits (it would otherwise wrap onto the start of the disk).
bool MapVolumeSector(uint32_t SectorSize, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                     uint32_t& Sector, uint32_t& SectorOffset);

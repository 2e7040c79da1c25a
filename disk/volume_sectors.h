// Volume units to device sectors, for volumes whose sector (or unit) size is not the
// device's: a CD's 2048-byte sectors read from an image of 512-byte ones, or the reverse.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// The device sector holding byte Offset of unit Unit of a volume starting at device sector
// VolumeStart, and the byte offset to pass along with it. UnitSize and SectorSize are at
// least 1; a larger one is a multiple of the smaller. False when the sector or the offset
// would not fit in 32 bits (it would otherwise wrap onto the start of the disk).
bool MapVolumeSector(uint32_t SectorSize, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                     uint32_t& Sector, uint32_t& SectorOffset);

// ReadSectors and WriteSectors at byte Offset of unit Unit of a volume starting at device
// sector VolumeStart whose units are UnitSize bytes. A unit that maps past what a 32-bit
// sector number reaches is refused as a sector beyond the disk is (a read gives zeros).
uint32_t ReadVolumeSectors(TDisk& Disk, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                           void* Buffer, uint32_t Bytes);
uint32_t WriteVolumeSectors(TDisk& Disk, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                            const void* Buffer, uint32_t Bytes);

// The cache's own routines that ReadSectors and WriteSectors build on (the public ones are in
// disk/sector_io.h).
#pragma once

#include <cstdint>

#include "disk/disk.h"

// Fills slot Slot with its key's sector: from the read-ahead buffer when that holds it, else
// by refilling the read-ahead with Count sectors (Count 2 or more), else alone. Sets the
// slot's error and flags and the disk's last error; true when the sector came without error.
bool CacheFillSlot(TDisk& Disk, int32_t Slot, uint32_t Count);
// True when the read-ahead buffer holds Sector.
bool ReadAheadHolds(const TDisk& Disk, uint32_t Sector);
// Forgets Sector: its slot, when it has one, becomes empty (key -1, flags and error cleared).
void CacheDropSector(TDisk& Disk, uint32_t Sector);
// The slot holding Sector, -1 when none does.
int32_t CacheFindSlot(const TDisk& Disk, uint32_t Sector);
// Makes slot Index hold Key (-1: nothing), keeping the key index in step.
void CacheSetKey(TDisk& Disk, int32_t Index, int32_t Key);

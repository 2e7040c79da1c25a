// What every fuzz target needs below the engines: a disk whose sectors are a byte buffer in
// memory, with quiet reports and small settings. No virtual PC runs below it.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/disk_settings.h"

struct TDisk;

namespace fuzzdisk {

constexpr uint32_t kSectorSize = 512;

// The disk's bytes, a whole number of sectors. Writes land in them.
std::vector<uint8_t>& DiskBytes();

// A small cache and one attempt a sector keep every run cheap.
TDiskSettings FuzzSettings();

// A disk over DiskBytes() (padded to whole sectors); nil when the disk layer refuses it.
// A fresh disk each run keeps no cached sector of an earlier input. The bytes must stay where
// they are until the disk is freed.
TDisk* OpenMemoryDisk();

}  // namespace fuzzdisk

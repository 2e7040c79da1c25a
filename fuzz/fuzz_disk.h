// What every fuzz target needs below the engines: a virtual PC started once, quiet status
// reports, and a disk whose sectors are a byte buffer in memory.
#pragma once

#include <cstdint>
#include <vector>

struct TDisk;

namespace fuzzdisk {

constexpr uint32_t kSectorSize = 512;

// The disk's bytes, a whole number of sectors. Writes land in them.
std::vector<uint8_t>& DiskBytes();

// Starts the virtual PC and installs the memory device on the first call.
void StartOnce();

// A disk over DiskBytes() (padded to whole sectors); nil when the disk layer refuses it.
// A fresh disk each run keeps no cached sector of an earlier input.
TDisk* OpenMemoryDisk();

}  // namespace fuzzdisk

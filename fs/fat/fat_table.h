// The FAT of an open volume: single entries, runs of entries read in place in the sector
// cache, and the bound every chain walk keeps to.
#pragma once

#include <cstdint>

#include "fs/fat/fat_entries.h"
#include "fs/fat/fat_fs.h"

// ScanFatRun and FatCountRun modes.
constexpr int32_t frAny = 0;    // picked from the first entry: free, bad or chain
constexpr int32_t frChain = 1;  // clusters linked one to the next
constexpr int32_t frFree = 2;
constexpr int32_t frUsed = 3;  // up to a free entry
constexpr int32_t frBad = 4;
constexpr int32_t frUsedNotBad = 3 + 8;  // up to a free or a bad entry

// The widened value of entry Cluster; 0 with no FAT in use, for a cluster outside
// 2..highest, or when the read fails.
int32_t ReadFatEntry(TFatFs& Fs, int32_t Cluster);

// The FAT engine never writes: false, and nothing is touched.
bool WriteFatEntry(TFatFs& Fs, int32_t FatCopy, int32_t Cluster, int32_t Value);

// The run of at most Limit entries from Cluster in Mode. Cluster comes back as the run's
// continuation: in frChain the entry that left the contiguous run (-1 when that is neither a
// link nor an end mark), 0 for frFree, fvBad for frBad, the last entry read for frUsed.
// Unreadable FAT sectors, and with the check flag implausible ones, read as free; the run ends
// where the FAT leaves the disk.
int32_t ScanFatRun(TFatFs& Fs, int32_t& Cluster, int32_t Limit, int32_t Mode);

// As ScanFatRun, asking the volume's cluster map first when it has one (MapPosition is the
// map's hint, -1 without one): a chain the map holds is taken from it, everything else from
// the FAT. A limit of 0, or one past the highest cluster, runs to it.
int32_t FatCountRun(TFatFs& Fs, int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode);

// The most clusters a chain can hold without repeating one: the cluster count, and no more
// than the FAT entries that lie on the disk (entries past its end read as free).
int32_t FatChainLimit(const TFatFs& Fs);

// The partition engine's entry points: the block of a disk made and scanned on first need,
// the scan that rebuilds the items, and the lookups of the editor and the main window.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Makes the disk's block when it has none (quietly nothing when memory runs out) and scans
// when it was never scanned or the disk was written since.
void EnsurePartitionInfo(TDisk& Disk);
// Rebuilds items, order and MBR slot records; the opened volumes (seen flags cleared), the
// saved tables and the display flags stay. The first scan decides the requested level.
void ScanPartitions(TPartitionInfo& Info);
// Searches up to the requested level when the source lies below it (or comes from saved
// tables), then builds the rows.
void RefreshPartitionRows(TPartitionInfo& Info);
// The first primary or logical item (index order) holding Sector; -1 when none or no block.
int32_t FindVolumeAtSector(TDisk& Disk, uint32_t Sector);
// Among the items starting at Sector: the first found item, table, gap or surplus, else the
// last one; -1 when none or no block.
int32_t FindItemAtSector(TDisk& Disk, uint32_t Sector);

// The partition engine's entry points: the block of a disk made and scanned on first need,
// the scan that rebuilds the items, and the lookups of the editor and the main window.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Scans when the disk was never scanned or was written since.
void EnsurePartitionScan(TPartitionInfo& Info);
// Rebuilds items, order and MBR slot records; the opened volumes (seen flags cleared), the
// saved tables and the display flags stay. The first scan decides the requested level.
void ScanPartitions(TPartitionInfo& Info);
// Searches up to the requested level when the source lies below it (or comes from saved
// tables), then builds the rows.
void RefreshPartitionRows(TPartitionInfo& Info);
// The first primary or logical item (index order) holding Sector; -1 when none.
int32_t FindVolumeAtSector(TPartitionInfo& Info, uint32_t Sector);
// Among the items starting at Sector: the first found item, table, gap or surplus, else the
// last one; -1 when none.
int32_t FindItemAtSector(TPartitionInfo& Info, uint32_t Sector);

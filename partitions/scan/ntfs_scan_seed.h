// Where an NTFS scan looks first when its range changes: the starts the device's partition
// table gives (a volume begins one track behind each table), the sector behind the first track,
// and the candidates' starts that have no votes yet.
#pragma once

#include "partitions/partition_info.h"
#include "partitions/scan/ntfs_scan.h"

// Evaluates each of those starts inside the range that has not been voted for.
void SeedNtfsStartSectors(TNtfsScanState& State, const TPartitionInfo& Info);

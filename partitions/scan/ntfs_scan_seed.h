// Where an NTFS scan looks first when its range changes: the starts the device's partition
// table gives (a volume begins one track behind each table), the sector behind the first track,
// the MFTs the partitions' backup boot sectors name, the candidates' starts that have no votes
// yet, and the starts the fragments' folders vote for from the INDX records met so far.
#pragma once

#include "partitions/partition_info.h"
#include "partitions/scan/ntfs_scan.h"

// Evaluates each of those starts inside the range that has not been voted for, and rebuilds
// the candidates.
void SeedNtfsStartSectors(TNtfsScanState& State, const TPartitionInfo& Info);

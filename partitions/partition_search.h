// The boot-sector search: the boot sectors and copies of the listed items (level 1), and the
// sectors around every item and inside every gap (level 2), where volumes and tables that no
// table of the walk describes are found. Also the CD track scan and found-item placement, as
// the scan and the row builder call them.
#pragma once

#include <cstdint>

#include "partitions/boot_match.h"
#include "partitions/partition_cd.h"
#include "partitions/partition_info.h"

// What ProbeSector looks for.
constexpr uint32_t pfTable = 1;           // a partition table at the sector
constexpr uint32_t pfBoot = 2;            // a boot sector at the sector
constexpr uint32_t pfFat32Copy = 4;       // a FAT32 boot-sector copy six sectors behind it
constexpr uint32_t pfNtfsCopyBefore = 8;  // an NTFS boot-sector copy in the sector before it

// Looks for boot sectors and copies of the listed items (level 1), also around every item and
// inside every gap (level 2); nothing for levels 0 and 3, nothing when the source is already
// at or above Level unless it is slSavedTables. Raises the source to Level.
void SearchBootSectors(TPartitionInfo& Info, int32_t Level);

// Looks at the boot sector and copy of item Index (and, Deep, one track before, at, one track
// behind and at the end of it).
void ProbeItem(TPartitionInfo& Info, int32_t Index, bool Deep);
// Looks at the boot sector and copy of opened volume Index; one that was not seen gets an
// item of its own from its parameters.
void ProbeOpenedVolume(TPartitionInfo& Info, int32_t Index);
// Looks at sector Q for what Flags (pf...) name; what fits becomes or updates an item. Read
// failures are not reported: a zeroed sector fits nothing.
void ProbeSector(TPartitionInfo& Info, uint32_t Q, uint32_t Flags);

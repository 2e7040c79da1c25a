// Found items: where a volume or table that no table of the walk describes goes in the tree
// order, and which listed item a boot sector or its copy belongs to.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// The order position for a found item starting at Start: behind the items at sector 0 for
// Start 0, else before the first item that starts behind it, but never behind the first
// primary or extended entry that starts behind it.
int32_t FindFoundItemPosition(const TPartitionInfo& Info, uint32_t Start);

// The item at Start that a boot sector (IsBoot) or a boot-sector copy of Class and Size
// belongs to, with its states brought up to date; -1 when none fits. Kind pkTableHolder looks
// for a table item there instead and marks it read.
int32_t MatchBootToItem(TPartitionInfo& Info, int32_t Kind, uint8_t Class, bool IsBoot, uint32_t Start, uint32_t Size);

// A found volume, table or CD track (kinds pkFound, pkTableHolder, pkCdTrack): an item that
// already shows it (the same parameter copy, or a boot sector or copy that fits), or a new one
// at FindFoundItemPosition (Start); -1 when none fits.
int32_t AddFoundItem(TPartitionInfo& Info, int32_t Kind, uint8_t Class, bool BootSeen, bool CopySeen, uint32_t Start,
                     uint32_t Count, void* Parameters);

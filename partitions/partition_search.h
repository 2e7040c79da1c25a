// The boot-sector search, the CD track scan and the placement of found items, as the scan and
// the row builder call them.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Looks for boot sectors and copies of the listed items (level 1), also around every item and
// inside every gap (level 2); nothing for levels 0 and 3, nothing when the source is already
// at or above Level unless it is slSavedTables. Raises the source to Level.
void SearchBootSectors(TPartitionInfo& Info, int32_t Level);

// The items of an optical medium: item 0 as pkDisk over the lead-out, one pkCdTrack item per
// track with its ISO 9660 size and label; the source becomes slBootSectors and the block
// scanned. False when the track table cannot be read (the block stays unscanned).
bool ScanCdTracks(TPartitionInfo& Info);

// A found volume, table or CD track (kinds pkFound, pkTableHolder, pkCdTrack): an item that
// already shows it, or a new one at FindFoundItemPosition (Start); -1 when none fits.
int32_t AddFoundItem(TPartitionInfo& Info, int32_t Kind, uint8_t Class, bool BootSeen, bool CopySeen, uint32_t Start,
                     uint32_t Count, void* Parameters);

// The order position for a found item starting at Start.
int32_t FindFoundItemPosition(const TPartitionInfo& Info, uint32_t Start);

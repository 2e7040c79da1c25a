// The walk of the partition tables: the MBR entries, the chain of extended boot records of
// the main extended partition (a repeated table is refused, so a looped chain ends), and the
// chain of any further extended MBR entry, whose volumes are listed as found.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Sector sums are taken in 64 bits; a sum past 32 bits is no sector of any disk and becomes
// kNoSector, which lies beyond every disk's end.
uint32_t SectorSum(uint64_t A, uint64_t B);

// The item of entry Slot of table item Table (placed in tree order); -1 when 128 items exist,
// Table is no table kind, Slot lies outside 0-3, or the entry names a table that this part of
// the chain lists already.
int32_t AddTableEntryItem(TPartitionInfo& Info, int32_t Table, int32_t Slot, uint8_t BootIndicator, uint8_t Type,
                          uint32_t RelativeStart, uint32_t Count);
// Sets the item's start and/or end error, and the bits of its slot in its table's mask.
void MarkEntryError(TPartitionInfo& Info, int32_t Item, bool StartError, bool EndError);
// The 66 bytes at 446 of Sector (the entries and the signature) into Entries: from the disk,
// or from the saved configuration while the source is slSavedTables. 0, or the error (a
// sector without saved record: -1, and the bytes read as "no signature").
int32_t ReadTableEntries(TPartitionInfo& Info, uint32_t Sector, uint8_t* Entries);
// True when an item starts at Sector that is a table that was looked at, or a volume whose
// boot sector was found there.
bool IsTableKnown(const TPartitionInfo& Info, uint32_t Sector);

// Item 0 stands; reads the MBR into the slot records and walks every used entry.
void WalkPartitionTables(TPartitionInfo& Info);
// One used MBR entry: its item, and for an extended entry the chain of its tables.
void WalkPrimaryEntry(TPartitionInfo& Info, int32_t Slot);

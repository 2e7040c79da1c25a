// Saved partition configurations: the tables of a disk written to a file (a 40-byte header and
// one 68-byte record per table sector), read back to be looked at in place of the disk's
// tables, and written back to the disk.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

#pragma pack(push, 1)
struct TSavedTablesHeader {
  uint8_t Zero[32];
  uint8_t Count[4];  // n, the number of records
  uint8_t Check[4];  // n + check + every 32-bit word of the records is 0 modulo 2^32
};
struct TSavedTable {
  uint8_t Sector[4];    // the table's sector, 0 for the MBR
  uint8_t Entries[64];  // bytes 446-509 of that sector
};
#pragma pack(pop)
static_assert(sizeof(TSavedTablesHeader) == 40);
static_assert(sizeof(TSavedTable) == 68);

// Writes the tables the walk read (the MBR and the records of the chains) to a file the user
// names. A table that cannot be read is not saved as an empty one: the save fails. Sets the
// configuration-saved flag on success; any failure is told.
bool SaveTablesToFile(TPartitionInfo& Info);
// Loads a file the user names; on success it is the source of the items (slSavedTables) and
// the items are scanned from it. A file that is not a saved configuration is refused without
// a word.
bool OpenSavedTables(TPartitionInfo& Info);
// Writes the loaded configuration to the disk after asking; true when sectors were written.
// Afterwards the disk's own tables are the source again.
bool ApplySavedTables(TPartitionInfo& Info);

// The number of records a file of FileSize bytes that begins with Header holds: 0 when it is
// no saved configuration (a non-zero byte in the first 32, no record, or fewer bytes than
// the records need). The check is SavedTablesCheckHolds's.
uint32_t SavedTableCountOf(const TSavedTablesHeader& Header, uint32_t FileSize);
bool SavedTablesCheckHolds(const TSavedTablesHeader& Header, const TSavedTable* Tables, uint32_t Count);
// Tables (a sized block of Count records, taken over) become the source of Info's items,
// which are scanned from them.
void UseSavedTables(TPartitionInfo& Info, TSavedTable* Tables, uint32_t Count);

// The 64 entry bytes of the loaded record for Sector; false when there is none.
bool FindSavedTable(const TPartitionInfo& Info, uint32_t Sector, uint8_t* Entries);
// The sum that makes a file's check: n + every 32-bit word of the n records.
uint32_t SumSavedTables(const TSavedTable* Tables, uint32_t Count);

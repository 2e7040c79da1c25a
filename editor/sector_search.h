// The special-sector searches: the next sector of the disk behind a start sector that has the
// shape of a boot sector, a partition table, an MFT or index record, a FAT table sector or a
// FAT folder sector. The disk is read in chunks of its buffer setting; progress and Esc go
// through the disk's reports, and the caller says "Completed" (the end says why it stopped).
#pragma once

#include <cstdint>

struct TDisk;

// How a search ended.
enum TSearchEnd : int32_t {
  seFound,      // a hit
  seCompleted,  // the end of the object or disk was reached without one
  seBroken,     // the user broke off
  seNoMemory,   // no work buffer (also: nothing to search)
};

// The kinds FindNextBootSector and FindNextFatSector take (CurrentSearchKind's values).
constexpr int32_t kSearchBootSignature = 2;
constexpr int32_t kSearchPartTable = 3;
constexpr int32_t kSearchBootSector = 4;
constexpr int32_t kSearchFat16Table = 7;
constexpr int32_t kSearchFat32Table = 8;
constexpr int32_t kSearchFatDir = 9;

// The first sector after Start that begins a "FILE" (IndexRecord false) or "INDX" record whose
// update sequence is sound; -1 otherwise.
int64_t FindNextRecordSector(bool IndexRecord, TDisk& Disk, uint32_t Start, TSearchEnd& End);
// The first sector after Start that is a FAT16 or FAT32 table sector or a FAT folder sector
// (Kind 7, 8, 9); -1 otherwise. TablePosition gets the sector's index inside its FAT (0 for
// a folder sector).
int64_t FindNextFatSector(int32_t Kind, TDisk& Disk, uint32_t Start, uint32_t& TablePosition, TSearchEnd& End);
// The first sector after Start with the boot signature at byte 510 that is any such sector, a
// partition table without active entries or a boot sector of the disk's sector size (Kind 2,
// 3, 4); -1 otherwise.
int64_t FindNextBootSector(int32_t Kind, TDisk& Disk, uint32_t Start, TSearchEnd& End);

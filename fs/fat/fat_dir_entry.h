// FAT directory entries: the 32-byte record, its classification and the test of a whole folder
// sector, on which the folder walk and the volume scan decide where folders begin and end.
#pragma once

#include <cstdint>

constexpr int32_t FatDirEntrySize = 32;

// Offsets inside an entry.
enum TFatDirOffset : int32_t {
  deName = 0x00,  // 8 + 3 bytes
  deAttributes = 0x0B,
  deReserved = 0x0C,
  deClusterHigh = 0x14,  // FAT32
  deClusterLow = 0x1A,
  deSize = 0x1C,
  // Long-name entries.
  deOrder = 0x00,
  deLongChecksum = 0x0D,
};

// First bytes of the name.
enum TFatNameMark : uint8_t {
  deEndOfFolder = 0x00,
  deStandsForE5 = 0x05,
  deDeleted = 0xE5,
};

// Attribute bits.
constexpr uint8_t daReadOnly = 0x01;
constexpr uint8_t daHidden = 0x02;
constexpr uint8_t daSystem = 0x04;
constexpr uint8_t daLabel = 0x08;
constexpr uint8_t daFolder = 0x10;
constexpr uint8_t daArchive = 0x20;

// Order byte of a long-name entry: the entry that carries the end of the name.
constexpr uint8_t loLastPart = 0x40;
constexpr int32_t LongNameUnitsPerEntry = 13;
constexpr int32_t LongNameMax = 255;

// The dot and dot-dot names, compared as 11 bytes.
extern const char FatDotName[12];
extern const char FatDotDotName[12];

// The 16-bit value 000Fh at +0Bh: attribute 0Fh with a zero reserved byte.
bool IsLongNameEntry(const uint8_t* Entry);
// First byte E5h (05h is a live name beginning with the byte E5h).
bool IsDeletedEntry(const uint8_t* Entry);
// High word x 10000h + low word.
uint32_t EntryCluster(const uint8_t* Entry);
uint32_t EntrySize(const uint8_t* Entry);
// Whether the 11 name bytes equal Name (FatDotName, FatDotDotName).
bool EntryNameIs(const uint8_t* Entry, const char* Name);

// -1 invalid; 0 a long-name part, an empty file or a label; 1 an entry with data.
int32_t ClassifyDirEntry(const uint8_t* Entry, int32_t HighestCluster);

// Tests one folder sector of BytesPerSector bytes. StartsFolder: it begins with the dot and
// dot-dot entries; HasEnd: an entry begins with 00h; Invalid: the entries that cannot be
// directory entries. True when the sector holds an entry with data, or when nothing is invalid
// and it holds empty files, long-name parts or a label.
bool CheckDirSector(uint32_t BytesPerSector, const uint8_t* Sector, int32_t HighestCluster, bool& StartsFolder,
                    bool& HasEnd, int32_t& Invalid);

// True when CheckDirSector surely answers false for the sector, whatever the highest cluster: a
// look at a few bytes of each entry that settles nearly every sector of a disk that holds no
// folder, for the scans that test every sector. False says nothing.
bool IsSurelyNoDirSector(uint32_t BytesPerSector, const uint8_t* Sector);

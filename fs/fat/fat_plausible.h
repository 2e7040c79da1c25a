// Tests of FAT sectors: whether a FAT16 or FAT32 sector of a known volume looks like table data
// (a damaged one is then read as free), and, for the volume scan, whether a sector of unknown
// origin is a FAT16 or FAT32 table sector and where it lies inside its table.
#pragma once

#include <cstdint>

struct TFatFs;

// The plausibility score of FAT sector SectorIndex: the links and end marks it holds when
// nothing is wrong with it, otherwise minus the number of bad entries. Links counts entries of
// contiguous runs, ForeignLinks links elsewhere.
int32_t RateFatSector(bool IsFat32, const uint8_t* Sector, uint32_t SectorIndex, int32_t HighestCluster,
                      uint32_t BytesPerSector, int32_t& Links, int32_t& ForeignLinks);

// True for FAT12 or without the check flag; otherwise the sector must score and must not be
// made of foreign links alone.
bool IsPlausibleFatSector(const TFatFs& Fs, uint32_t SectorIndex, uint32_t BytesPerSector, const uint8_t* Sector);

// Table-sector tests without a geometry; SectorIndex is the sector's position inside its FAT
// (0 when the test fails).
bool IsFat32TableSector(uint32_t BytesPerSector, const uint8_t* Sector, uint32_t& SectorIndex);
bool IsFat16TableSector(uint32_t BytesPerSector, const uint8_t* Sector, uint32_t& SectorIndex);

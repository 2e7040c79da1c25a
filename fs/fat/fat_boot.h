// FAT boot parameters: what a boot sector (or the "Open FAT volume" dialog) says about a volume.
#pragma once

#include <cstdint>

enum TFatType : int32_t {
  ftFat12 = 0,
  ftFat16 = 1,
  ftFat32 = 2,
};

// The cluster counts at which the FAT type changes.
constexpr uint32_t Fat16MinClusters = 4085;
constexpr uint32_t Fat32MinClusters = 65525;

// FatCopyOption.
constexpr int32_t fcFirstFat = 0;
constexpr int32_t fcSecondFat = 1;
constexpr int32_t fcNoFat = 2;

struct TFatGeometry {
  TFatType FatType;
  uint16_t BytesPerSector;
  uint16_t SectorsPerCluster;
  uint16_t ReservedSectors;
  uint16_t FatCount;
  uint16_t RootEntries;   // the fixed root folder of FAT12/16
  uint32_t TotalSectors;  // volume sectors
  uint32_t SectorsPerFat;
  uint32_t RootCluster;     // FAT32 only, else 0
  uint32_t StartSector;     // device sector of the boot sector
  int32_t FatCopyOption;    // fcFirstFat, fcSecondFat, fcNoFat
  int32_t CheckFatSectors;  // nonzero: test FAT16/32 sectors before use
  int32_t SearchAllFolders;
  uint8_t Primary;  // the parameters come from the boot sector itself, not its backup
  uint8_t Backup;
};

// Fills Geometry from a 512-byte boot sector; never fails. A sector size that is not a power of
// two from 32 to 32768 becomes 512, sectors per cluster 0 becomes 1; the FAT type follows the
// cluster count.
void ParseFatBoot(uint32_t StartSector, const uint8_t* Boot, bool Primary, TFatGeometry& Geometry);

// True when both describe the same volume (the options and flags are not compared).
bool SameFatGeometry(const TFatGeometry& A, const TFatGeometry& B);

// Sectors of the fixed root folder for RootEntries entries.
uint32_t FatRootSectors(uint32_t RootEntries, uint32_t BytesPerSector);

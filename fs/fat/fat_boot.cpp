/*
 * Turns the raw bytes of a boot sector into a TFatGeometry and tells whether two geometries mean
 * the same volume. The parser replaces unusable sizes first, then subtracts the reserved sectors,
 * FATs and root folder from the total, and the cluster count that remains decides the FAT type.
 * The root folder's size in sectors serves both the parser and the comparison.
 */
#include "fs/fat/fat_boot.h"

#include <cstring>

#include "fs/fat/fat_bytes.h"

uint32_t FatRootSectors(uint32_t RootEntries, uint32_t BytesPerSector) {
  if (BytesPerSector == 0) return 0;
  // Rounds up to whole sectors: 500 entries take 16000 bytes, which is 32 sectors of 512, the same
  // as 512 entries.
  return (RootEntries * 32 + BytesPerSector - 1) / BytesPerSector;
}

void ParseFatBoot(uint32_t StartSector, const uint8_t* Boot, bool Primary, TFatGeometry& Geometry) {
  Geometry = TFatGeometry{};
  uint32_t Bps = Load16(Boot + 0x0B);
  // Bps & (Bps - 1) clears the lowest set bit, so it is zero only for a power of two; 3000
  // therefore becomes 512.
  if (Bps < 32 || Bps > 32768 || (Bps & (Bps - 1)) != 0) Bps = 512;
  uint32_t Spc = Boot[0x0D];
  if (Spc == 0) Spc = 1;
  const uint32_t Reserved = Load16(Boot + 0x0E);
  const uint32_t Fats = Boot[0x10];
  const uint32_t RootEntries = Load16(Boot + 0x11);
  uint32_t Total = Load16(Boot + 0x13);
  if (Total == 0) Total = Load32(Boot + 0x20);
  uint32_t Spf = Load16(Boot + 0x16);
  if (Spf == 0) Spf = Load32(Boot + 0x24);

  // The FAT area is below the total here, so the sum below fits; a data area that would start
  // past the end has no clusters (the difference must not wrap into a huge count).
  uint32_t Clusters = 0;
  // Fats is tested for zero before it is used as the divisor.
  if (Reserved < Total && (Fats == 0 || Spf < Total / Fats)) {
    const int64_t Meta = int64_t{FatRootSectors(RootEntries, Bps)} + Reserved + int64_t{Spf} * Fats;
    if (Meta < Total) Clusters = uint32_t((Total - Meta) / Spc);
  }

  Geometry.FatType = Clusters < Fat16MinClusters ? ftFat12 : Clusters < Fat32MinClusters ? ftFat16 : ftFat32;
  Geometry.BytesPerSector = uint16_t(Bps);
  Geometry.SectorsPerCluster = uint16_t(Spc);
  Geometry.ReservedSectors = uint16_t(Reserved);
  Geometry.FatCount = uint16_t(Fats);
  Geometry.RootEntries = uint16_t(RootEntries);
  Geometry.TotalSectors = Total;
  Geometry.SectorsPerFat = Spf;
  Geometry.RootCluster = Geometry.FatType == ftFat32 ? Load32(Boot + 0x2C) : 0;
  Geometry.StartSector = StartSector;
  Geometry.Primary = Primary ? 1 : 0;
  Geometry.Backup = Primary ? 0 : 1;
}

bool SameFatGeometry(const TFatGeometry& A, const TFatGeometry& B) {
  // A sector size of 0 never matches, not even an identical geometry.
  if (A.FatType != B.FatType || A.BytesPerSector != B.BytesPerSector || A.BytesPerSector == 0 ||
      A.SectorsPerCluster != B.SectorsPerCluster || A.ReservedSectors != B.ReservedSectors || A.FatCount != B.FatCount)
    return false;
  if (A.FatType != ftFat32 &&
      FatRootSectors(A.RootEntries, A.BytesPerSector) != FatRootSectors(B.RootEntries, A.BytesPerSector))
    return false;
  return A.TotalSectors == B.TotalSectors && A.SectorsPerFat == B.SectorsPerFat && A.RootCluster == B.RootCluster &&
         A.StartSector == B.StartSector;
}

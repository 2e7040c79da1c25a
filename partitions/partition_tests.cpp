/*
 * Decides from the raw bytes of one sector whether it is a FAT or NTFS boot sector or a partition
 * table. The boot sector tests build on one shape check; the table tests go through the four
 * entries and skip those of type 0. None of these keeps state or touches a disk. GetBootSectorKind
 * alone reads a sector, then tries FAT before NTFS and last a looser parameter block check.
 */
#include "partitions/partition_tests.h"

#include <initializer_list>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"

namespace {

uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32; }

bool ClusterSizeValid(uint8_t SectorsPerCluster) {
  // n & (n - 1) clears the lowest set bit, so only a power of two leaves 0: 8 & 7 is 0, 6 & 5 is
  // 4. Zero would pass as well, hence its own test.
  return SectorsPerCluster != 0 && (SectorsPerCluster & (SectorsPerCluster - 1)) == 0;
}

bool ValidBootIndicator(uint8_t Indicator, bool AllowActive) {
  return Indicator == 0x00 || (AllowActive && Indicator == 0x80);
}

// The packed CHS fields of LBA under Heads/63, as partitioners write them: past cylinder 1023
// the field holds the largest address instead.
struct TChs {
  uint32_t Cylinder, Head, Sector;
};

TChs ChsOf(uint64_t Lba, uint32_t Heads) {
  const uint64_t Cylinder = Lba / (uint64_t(Heads) * 63);
  return {uint32_t(Cylinder), uint32_t(Lba / 63 % Heads), uint32_t(Lba % 63 + 1)};
}

TChs ChsField(const uint8_t* p) {  // head, sector/cylinder-high, cylinder-low
  // The top two bits of the middle byte are cylinder bits 8 and 9: the bytes FE FF FF give
  // 1023/254/63.
  return {uint32_t(p[2]) | uint32_t(p[1] & 0xC0) << 2, p[0], uint32_t(p[1] & 0x3F)};
}

bool ChsMatches(const uint8_t* Field, uint64_t Lba, uint32_t Heads) {
  const TChs Want = ChsOf(Lba, Heads), Got = ChsField(Field);
  // Under 255/63 this begins at LBA 16450560 (1024 * 16065), where ten cylinder bits no longer
  // suffice.
  if (Want.Cylinder > 1023) return Got.Cylinder == 1023 && Got.Sector == 63 && (Got.Head == 254 || Got.Head == 255);
  return Want.Cylinder == Got.Cylinder && Want.Head == Got.Head && Want.Sector == Got.Sector;
}

}  // namespace

bool HasBootSignature(const uint8_t* Sector) { return Load16(Sector + 510) == 0xAA55; }

bool IsBootSectorShape(const uint8_t* Sector, uint32_t BytesPerSector) {
  return HasBootSignature(Sector) && Load16(Sector + 11) == BytesPerSector && ClusterSizeValid(Sector[13]);
}

bool IsNtfsBootSector(const uint8_t* Sector, uint32_t BytesPerSector) {
  return IsBootSectorShape(Sector, BytesPerSector) && Sector[16] == 0 && Load16(Sector + 22) == 0 &&
         Load16(Sector + 17) == 0 && Load32(Sector + 64) != 0 && Load32(Sector + 68) != 0 && Load64(Sector + 40) != 0;
}

bool IsFatBootSector(const uint8_t* Sector, uint32_t BytesPerSector, bool& Fat32) {
  if (!IsBootSectorShape(Sector, BytesPerSector)) return false;
  // 38 is tested first, so a sector with 29h at both places counts as FAT12/16. Fat32 is written
  // only when the result is true.
  if (Sector[38] == 0x29) {
    Fat32 = false;
    return true;
  }
  if (Sector[66] == 0x29) {
    Fat32 = true;
    return true;
  }
  return false;
}

bool IsPartitionTableSector(bool AllowActive, const uint8_t* Sector) {
  if (!HasBootSignature(Sector)) return false;
  bool Used = false;
  for (uint32_t i = 0; i < 4; i++) {
    const uint8_t* Entry = Sector + kTableOffset + kTableEntrySize * i;
    if (Entry[4] == 0) continue;
    // The mask drops the cylinder bits. An entry at LBA 2048 starts at CHS sector 33 and fails
    // here; IsLbaConsistentTable covers such tables.
    if ((Entry[2] & 0x3F) != 1 || !ValidBootIndicator(Entry[0], AllowActive)) return false;
    Used = true;
  }
  return Used;
}

bool IsLbaConsistentTable(const uint8_t* Sector, uint32_t DiskSectors) {
  if (!HasBootSignature(Sector)) return false;
  // One translation has to fit all used entries; a mix of both is refused.
  for (const uint32_t Heads : {255u, 16u}) {
    bool Used = false, Fits = true;
    for (uint32_t i = 0; i < 4 && Fits; i++) {
      const uint8_t* Entry = Sector + kTableOffset + kTableEntrySize * i;
      if (Entry[4] == 0) continue;
      const uint32_t Start = Load32(Entry + 8), Count = Load32(Entry + 12);
      Used = true;
      // The order matters: Start < DiskSectors keeps the subtraction from wrapping, and Count != 0
      // gives the entry a last sector to compare.
      Fits = ValidBootIndicator(Entry[0], true) && Count != 0 && Start < DiskSectors && Count <= DiskSectors - Start &&
             ChsMatches(Entry + 1, Start, Heads) && ChsMatches(Entry + 5, uint64_t(Start) + Count - 1, Heads);
    }
    if (Used && Fits) return true;
  }
  return false;
}

bool IsProtectiveMbr(const uint8_t* Sector) {
  if (!HasBootSignature(Sector)) return false;
  int32_t Protective = 0;
  for (uint32_t i = 0; i < 4; i++) {
    const uint8_t* Entry = Sector + kTableOffset + kTableEntrySize * i;
    if (Entry[4] == 0) continue;
    if (Entry[4] != 0xEE || Load32(Entry + 8) != 1 || !ValidBootIndicator(Entry[0], true)) return false;
    Protective++;
  }
  return Protective == 1;
}

int32_t GetBootSectorKind(TDisk& Disk, uint32_t Sector) {
  uint8_t Buffer[512];
  ReadSectors(Disk, Sector, 0, Buffer, sizeof Buffer);  // a failed read leaves zeros, which fail every test
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  bool Fat32 = false;
  if (IsFatBootSector(Buffer, Size, Fat32)) return Fat32 ? 1 : 0;
  if (IsNtfsBootSector(Buffer, Size)) return 2;
  const uint32_t Bps = Load16(Buffer + 11);
  // Parameter blocks without 29h get here. No boot signature is asked for, but the 16-bit total
  // must be non-zero.
  if ((Bps == Size || Bps == 512) && ClusterSizeValid(Buffer[13]) && Load16(Buffer + 17) != 0 &&
      Load16(Buffer + 19) != 0 && Load16(Buffer + 22) != 0)
    return 0;
  return -1;
}

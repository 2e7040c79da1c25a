/*
 * Tests whether a run of sectors is a FAT root folder before any boot parameters are trusted for
 * it. The walk goes sector by sector and entry by entry, counting entries seen and signs of
 * damage. A folder entry whose target starts with a dot entry naming itself and a dot-dot entry
 * naming cluster 0 settles the matter at once, whatever damage was counted before. Without such
 * proof the answer is true only with at least one entry and no damage.
 */
#include "fs/fat/fat_folder_start.h"

#include "disk/disk.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_volume_io.h"

bool FindFatFolderStart(TDisk& Disk, uint32_t StartSector, uint32_t BytesPerSector, uint32_t FirstSector,
                        uint32_t SectorCount, uint32_t DataStart, int32_t HighestCluster, uint32_t SectorsPerCluster,
                        uint8_t* Buffer) {
  TFatFs Fs{};
  // Only the fields for reading sectors are filled. The layout fields stay zero, so
  // FatClusterToSector would give -1 here and the sector of a cluster is worked out by hand below.
  Fs.Disk = &Disk;
  Fs.StartSector = StartSector;
  Fs.BytesPerSector = BytesPerSector;
  Fs.DeviceSectorSize = Disk.Geometry.BytesPerSector;
  if (BytesPerSector < FatDirEntrySize || Fs.DeviceSectorSize == 0) return false;
  const uint32_t Entries = BytesPerSector / FatDirEntrySize;
  int32_t Bad = 0, Seen = 0;
  for (uint32_t s = 0; s < SectorCount; s++) {
    // An unreadable sector is passed over and does not count as damage.
    if (!ReadVolumeBytes(Fs, int64_t{FirstSector} + s, 0, Buffer, BytesPerSector)) continue;
    bool StartsFolder, HasEnd;
    int32_t Invalid;
    if (!CheckDirSector(BytesPerSector, Buffer, HighestCluster, StartsFolder, HasEnd, Invalid) || StartsFolder) {
      // The first sector has to pass as the beginning of a root folder; damage in a later one is
      // only counted, and an end mark at its start ends the walk.
      if (s == 0) return false;
      if (Buffer[0] == deEndOfFolder) break;
      Bad++;
      continue;
    }
    Bad += Invalid;
    for (uint32_t i = 0; i < Entries; i++) {
      const uint8_t* e = Buffer + i * FatDirEntrySize;
      if (e[0] == deEndOfFolder) return Bad == 0 && Seen > 0;
      Seen++;
      if (IsDeletedEntry(e) || IsLongNameEntry(e) || (e[deAttributes] & (daFolder | daLabel)) != daFolder) continue;
      const int64_t Cluster = int64_t{Load16(e + deClusterHigh) & 0x0FFF} << 16 | Load16(e + deClusterLow);
      if (Cluster < 2 || Cluster > HighestCluster) {
        Bad++;
        continue;
      }
      // The entry is read into a buffer of its own: the sector is still being walked.
      uint8_t Dots[64];
      // With DataStart 100 and 4 sectors per cluster, cluster 9 starts at 100 + 7 * 4 = 128.
      const int64_t Sector = int64_t{DataStart} + (Cluster - 2) * SectorsPerCluster;
      if (ReadVolumeBytes(Fs, Sector, 0, Dots, sizeof Dots) && EntryNameIs(Dots, FatDotName) &&
          EntryNameIs(Dots + 32, FatDotDotName) && EntryCluster(Dots) == uint32_t(Cluster) &&
          Load16(Dots + 32 + deClusterLow) == 0)
        return true;
      Bad++;
    }
  }
  return Bad == 0 && Seen > 0;
}

/*
 * Finds the volume label by walking the root folder's entries straight from the disk, without
 * following the FAT. The layout comes from a temporary file system set up by InitFatFs, and the
 * first fitting label entry wins.
 */
#include "fs/fat/fat_label.h"

#include <cstring>

#include "disk/disk.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_volume_io.h"

bool ReadFatVolumeLabel(TDisk& Disk, const TFatGeometry& Geometry, char* Text) {
  Text[0] = 0;
  TFatFs Fs{};
  Fs.Disk = &Disk;
  InitFatFs(Fs, Geometry, Disk.Geometry.BytesPerSector);
  int64_t Start = int64_t{Fs.ReservedSectors} + int64_t{Fs.SectorsPerFat} * Fs.FatCount;
  int64_t Entries = Fs.RootEntries;
  if (Fs.FatType == ftFat32) {
    if (Fs.RootCluster < 2) return false;
    // Of a FAT32 root only the first cluster is searched, as its chain is not followed.
    Start += int64_t{Fs.SectorsPerCluster} * (Fs.RootCluster - 2);
    Entries = int64_t{Fs.BytesPerCluster} / FatDirEntrySize;
  }
  if (Start == 0) return false;
  // Bounds the walk when the boot parameters claim a huge root.
  if (Entries > 2048) Entries = 2048;
  const uint32_t PerSector = Fs.BytesPerSector / FatDirEntrySize;
  for (int64_t i = 0; i < Entries; i++) {
    uint8_t e[FatDirEntrySize];
    ReadVolumeBytes(Fs, Start + i / PerSector, uint32_t(i % PerSector) * FatDirEntrySize, e, sizeof e);
    if (e[0] < 0x20) break;
    // Long-name entries carry the label bit and a zero cluster too. Their size field holds name
    // units, which are not both zero in a well-formed entry, so the size test keeps them out.
    if ((e[deAttributes] & daLabel) != 0 && Load16(e + deClusterLow) == 0 && EntrySize(e) == 0) {
      int32_t n = 11;
      while (n > 0 && e[n - 1] == ' ') n--;
      std::memcpy(Text, e, size_t(n));
      Text[n] = 0;
      return true;
    }
  }
  return false;
}

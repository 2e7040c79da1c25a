/*
 * Creates and disposes the file system object; FreeFatFs takes its cluster map with it.
 */
#include <new>

#include "disk/disk.h"
#include "fs/fat/fat_folder_map.h"
#include "fs/fat/fat_fs.h"

TFatFs* OpenFatFs(TDisk& Disk, const TFatGeometry& Geometry) {
  TFatFs* Fs = new (std::nothrow) TFatFs{};
  if (Fs == nullptr) return nullptr;
  Fs->Disk = &Disk;
  InitFatFs(*Fs, Geometry, Disk.Geometry.BytesPerSector);
  // Set after InitFatFs, which clears the whole structure except the map and the disk.
  Fs->SectorsPerTrack = Disk.Geometry.SectorsPerTrack;
  Fs->Heads = Disk.Geometry.Heads;
  return Fs;
}

void FreeFatFs(TFatFs* Fs) {
  if (Fs == nullptr) return;
  // The map is reached through Fs, so it goes first.
  DisposeFatExtentMap(*Fs);
  delete Fs;
}

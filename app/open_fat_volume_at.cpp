// A FAT volume opened from its boot sector: the sector queued after opening a disk or image
// without a partition table (a floppy, a bare volume), or one chosen in the editor.
#include <cstdint>

#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/fat_volume_commands.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_fs.h"

namespace {

// The copy of a FAT32 boot sector lies six sectors after the volume's first.
constexpr uint32_t Fat32BootCopyOffset = 6;
constexpr uint32_t BootBytes = 512;

}  // namespace

void OpenFatVolumeAt(TMainWindow& Main, uint32_t Sector, bool Copy) {
  if (Main.Disk == nullptr) return;
  TDisk& Disk = *Main.Disk;
  if (Copy && Sector < Fat32BootCopyOffset) return;
  uint8_t Boot[BootBytes];
  if (ReadSectors(Disk, Sector, 0, Boot, BootBytes) != 0) return;
  TFatGeometry Geometry{};
  ParseFatBoot(Copy ? Sector - Fat32BootCopyOffset : Sector, Boot, !Copy, Geometry);
  // Parameters that place no reserved sectors or no table describe no FAT volume.
  if (Geometry.ReservedSectors == 0 || Geometry.FatCount == 0 || Geometry.SectorsPerFat == 0) return;
  OpenFatVolume(Main, OpenFatFs(Disk, Geometry));
}

// A FAT volume opened from its boot sector: the sector queued after opening a disk or image
// without a partition table (a floppy, a bare volume), one chosen in the editor, or a listed
// partition. Its layout is shown in "Open FAT volume" first; when the user asks for automatic
// detection instead, the volume's sectors are scanned for it.
#include "app/open_fat_volume_at.h"

#include <cstdint>

#include "app/dialogs/fat_params.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/fat_volume_commands.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_fs.h"

namespace {

// The copy of a FAT32 boot sector lies six sectors after the volume's first.
constexpr uint32_t Fat32BootCopyOffset = 6;
constexpr uint32_t BootBytes = 512;

}  // namespace

TFatFs* OpenFatAtBootSector(TDisk& Disk, uint32_t Sector, bool IsMain, int64_t& First, int64_t& Last,
                            TFatParamsUi& Ui) {
  First = Last = -1;
  // No volume starts before the disk.
  if (!IsMain && Sector < Fat32BootCopyOffset) return nullptr;
  // An unreadable sector still reaches the dialog, whose checks refuse what it cannot use.
  uint8_t Boot[BootBytes] = {};
  ReadSectors(Disk, Sector, 0, Boot, BootBytes);
  TFatGeometry Geometry{};
  ParseFatBoot(IsMain ? Sector : Sector - Fat32BootCopyOffset, Boot, IsMain, Geometry);
  bool Offer = true;
  TFatFs* Fs = ConfirmFatParams(Disk, Geometry, Offer, Ui);
  if (Fs != nullptr || !Offer) return Fs;
  // The scan stays on the disk: a total of 0, or one running past the disk's end, scans to its end.
  const int64_t End = int64_t(Disk.Geometry.TotalSectors) - 1;
  First = Geometry.StartSector;
  Last = int64_t(Geometry.StartSector) + Geometry.TotalSectors - 1;
  if (Geometry.TotalSectors == 0 || Last > End) Last = End;
  return nullptr;
}

void OpenFatVolumeAt(TMainWindow& Main, uint32_t Sector, bool Copy) {
  if (Main.Disk == nullptr) return;
  int64_t First = -1, Last = -1;
  TFatFs* Fs = nullptr;
  {
    TScreenFatParamsUi Ui;
    if (!Ui.Init()) return;
    Fs = OpenFatAtBootSector(*Main.Disk, Sector, !Copy, First, Last, Ui);
  }
  if (Fs != nullptr) {
    OpenFatVolume(Main, Fs);
  } else if (First >= 0 && First <= Last) {
    ScanForFatVolumes(Main, First, Last);
  }
}

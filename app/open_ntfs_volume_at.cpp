// An NTFS volume opened from its boot sector: the sector queued after opening a disk or image
// without a partition table (a bare volume), one chosen in the editor, or a listed partition
// (OpenListedVolume). The user confirms the parameters first; when they cannot be made to work
// and the user asks for detection, the volume's sectors are scanned for it.
#include <cstdint>

#include "app/dialogs/ntfs_params.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/ntfs_volume_commands.h"
#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"

namespace {

constexpr uint32_t BootBytes = 512;

}  // namespace

void OpenNtfsVolumeFrom(TMainWindow& Main, const TNtfsBootParams& Params, bool FromScan) {
  if (Main.Disk == nullptr) return;
  bool AutoDetect = true;
  TNtfsFs* Fs = EditNtfsParams(*Main.Disk, Params, AutoDetect);
  if (Fs != nullptr) {
    OpenNtfsVolume(Main, Fs, FromScan);
    return;
  }
  if (!AutoDetect) return;
  // The sectors the parameters claim, up to the one the boot sector's copy would be on.
  const int64_t First = Params.StartSector;
  const int64_t Last = First + (Params.TotalSectors != 0 ? Params.TotalSectors - 1 : 0);
  if (First > INT32_MAX) return;
  ScanForNtfsVolumes(Main, int32_t(First), int32_t(Last > INT32_MAX ? INT32_MAX : Last), true);
}

void OpenNtfsVolumeAt(TMainWindow& Main, uint32_t Sector, bool Copy) {
  if (Main.Disk == nullptr) return;
  // A boot sector that cannot be read still goes to the dialog, whose checks refuse what it
  // cannot use.
  uint8_t Boot[BootBytes]{};
  ReadSectors(*Main.Disk, Sector, 0, Boot, BootBytes);
  // The copy lies on the volume's last sector: the boot sector's count of sectors before it.
  const uint32_t Behind = NtLoad32(Boot + 0x28);
  if (Copy && Sector < Behind) return;
  TNtfsBootParams Params{};
  ParseNtfsBoot(Copy ? Sector - Behind : Sector, Boot, !Copy, Params);
  OpenNtfsVolumeFrom(Main, Params, false);
}

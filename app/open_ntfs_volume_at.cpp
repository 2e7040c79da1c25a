// An NTFS volume opened from its boot sector: the sector queued after opening a disk or image
// without a partition table (a bare volume), one chosen in the editor, or a listed partition
// (OpenListedVolume).
#include <cstdint>

#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/ntfs_volume_commands.h"
#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

constexpr uint32_t BootBytes = 512;

}  // namespace

void OpenNtfsVolumeAt(TMainWindow& Main, uint32_t Sector, bool Copy) {
  if (Main.Disk == nullptr) return;
  TDisk& Disk = *Main.Disk;
  uint8_t Boot[BootBytes];
  if (ReadSectors(Disk, Sector, 0, Boot, BootBytes) != 0) return;
  // The copy lies on the volume's last sector: the boot sector's count of sectors after it.
  const uint32_t Behind = NtLoad32(Boot + 0x28);
  if (Copy && Sector < Behind) return;
  TNtfsBootParams Params{};
  ParseNtfsBoot(Copy ? Sector - Behind : Sector, Boot, !Copy, Params);
  // A layout without sector or cluster size describes no volume.
  if (Params.BytesPerSector == 0 || Params.SectorsPerCluster == 0 || Params.BytesPerMftRecord == 0) return;
  OpenNtfsVolume(Main, OpenNtfsFs(Disk, Params, false));
}

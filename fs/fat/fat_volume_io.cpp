#include "fs/fat/fat_volume_io.h"

#include <cstring>

#include "disk/sector_io.h"
#include "disk/volume_sectors.h"
#include "fs/fat/fat_fs.h"

bool ReadVolumeBytes(const TFatFs& Fs, int64_t VolumeSector, uint32_t Offset, void* Buffer, uint32_t Bytes) {
  uint32_t Sector = 0, SectorOffset = 0;
  if (Fs.Disk == nullptr || VolumeSector < 0 || VolumeSector > UINT32_MAX ||
      !MapVolumeSector(Fs.DeviceSectorSize, Fs.StartSector, Fs.BytesPerSector, uint32_t(VolumeSector), Offset, Sector,
                       SectorOffset)) {
    std::memset(Buffer, 0, Bytes);
    return false;
  }
  return ReadSectors(*Fs.Disk, Sector, SectorOffset, Buffer, Bytes) == 0;
}

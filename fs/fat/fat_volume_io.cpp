/*
 * Reads volume bytes through the disk layer, whose result 0 means success.
 */
#include "fs/fat/fat_volume_io.h"

#include <cstring>

#include "disk/volume_sectors.h"
#include "fs/fat/fat_fs.h"

bool ReadVolumeBytes(const TFatFs& Fs, int64_t VolumeSector, uint32_t Offset, void* Buffer, uint32_t Bytes) {
  // Checked before the cast below, which would wrap sector 2^32 to 0.
  if (Fs.Disk == nullptr || VolumeSector < 0 || VolumeSector > UINT32_MAX) {
    std::memset(Buffer, 0, Bytes);
    return false;
  }
  return ReadVolumeSectors(*Fs.Disk, Fs.StartSector, Fs.BytesPerSector, uint32_t(VolumeSector), Offset, Buffer,
                           Bytes) == 0;
}

/*
 * Turns a sector range into a byte range of the image file, checks it against the 32-bit offset
 * reach, then seeks and moves the data from that position.
 */
#include "disk/image_method.h"

#include "disk/disk_errors.h"
#include "disk/sector_io.h"
#include "platform/dos/dosfiles.h"

namespace {

constexpr uint64_t kDosFileReach = 0x100000000ull;  // bytes a 32-bit file offset reaches

}  // namespace

uint32_t ImageTransfer(uint8_t Operation, TDisk& Disk, uint32_t Sector, uint32_t Count, void* Buffer) {
  const uint32_t Size = Disk.Geometry.BytesPerSector;
  const uint64_t Start = uint64_t(Sector) * Size;
  const uint64_t Bytes = uint64_t(Count) * Size;
  // The 64-bit sums cannot wrap here. Sector 8388607 of 512 bytes ends exactly at 4 GiB and
  // passes; the next one is refused.
  if (Start + Bytes > kDosFileReach) return deInvalidSector;
  if (SeekFileHandle(Disk.ImageHandle, uint32_t(Start), 0) == kNoDosPosition) return deDosError + LastDosError;
  if (Operation == xoWrite) {
    if (!WriteFileWhole(Disk.ImageHandle, Buffer, uint32_t(Bytes))) return deDosError + LastDosError;
    return 0;
  }
  uint32_t Got = 0;
  if (!ReadFileHandle(Disk.ImageHandle, Buffer, uint32_t(Bytes), Got)) return deDosError + LastDosError;
  return 0;
}

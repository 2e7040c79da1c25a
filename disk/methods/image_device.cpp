/*
 * Turns sector ranges into byte ranges of one DOS file and moves them by seek, read and write.
 * Position links the transfers: a sequential run needs no further seeks, and it is set to unknown
 * before each step that can fail, so the next transfer seeks afresh.
 */
#include "disk/methods/image_device.h"

#include <cstring>

#include "disk/disk_errors.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"

namespace {

constexpr uint64_t kDosFileReach = 0x100000000ull;  // bytes a 32-bit file offset reaches

}  // namespace

TImageDevice::~TImageDevice() { CloseFileHandle(Handle); }

TDiskError TImageDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  const uint64_t Start = uint64_t(Sector) * BytesPerSector;
  const uint64_t Bytes = uint64_t(Count) * BytesPerSector;
  if (Start + Bytes > kDosFileReach) return deInvalidSector;
  if (Position != Start) {
    Position = kUnknownPosition;
    if (SeekFileHandle(Handle, uint32_t(Start), 0) == kNoDosPosition) return DosDiskError(LastDosError);
  }
  Position = kUnknownPosition;  // until the transfer is known to have gone through
  if (Operation == xoWrite) {
    if (!WriteFileWhole(Handle, Buffer, uint32_t(Bytes))) return DosDiskError(LastDosError);
    Position = Start + Bytes;
    return deOk;
  }
  uint32_t Got = 0;
  if (!ReadFileHandle(Handle, Buffer, uint32_t(Bytes), Got)) return DosDiskError(LastDosError);
  if (Got < Bytes) std::memset(static_cast<uint8_t*>(Buffer) + Got, 0, size_t(Bytes - Got));
  // After a short read the file stands Got bytes on, not at the end of the request.
  Position = Start + Got;
  return deOk;
}

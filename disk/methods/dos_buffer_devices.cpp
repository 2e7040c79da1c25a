// The devices reached through real-mode services, whose data goes through the DOS buffer.
#include "disk/access_methods.h"
#include "disk/dos_buffer.h"
#include "disk/methods/method_devices.h"

// Forwards device transfers to the BIOS, DOS or CD driver functions, adding the drive number,
// sector size and geometry that the device holds. TBiosDevice chooses between CHS and extended
// calls here for both of its entry points. Counts are cut to 16 bits on the way down, so callers
// have to keep a run within MaxTransferBytes, the size of the DOS data area.
TDiskError TBiosDevice::Call(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer, bool KeepBytes) {
  const uint32_t Bytes = Count * BytesPerSector;
  if (!Extended) return BiosChsTransfer(Operation, Drive, Chs, Sector, uint16_t(Count), Buffer, Bytes, KeepBytes);
  return BiosExtTransfer(Operation, Drive, Sector, uint16_t(Count), Buffer, Bytes, KeepBytes);
}

TDiskError TBiosDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  return Call(Operation, Sector, Count, Buffer, true);
}

// After a failure Buffer may hold neither the sectors nor its old bytes, so this suits a caller
// that drops it then.
TDiskError TBiosDevice::ReadDiscardable(uint32_t Sector, uint32_t Count, void* Buffer) {
  return Call(xoRead, Sector, Count, Buffer, false);
}

uint32_t TBiosDevice::MaxTransferBytes() const { return DiskDosBuffer.DataSize; }

TDiskError TDosDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  if (Win9x) return Win9xAbsoluteIo(Operation, Drive, BytesPerSector, Sector, uint16_t(Count), Buffer);
  return DosAbsoluteIo(Operation, Drive, BytesPerSector, Sector, uint16_t(Count), Buffer);
}

uint32_t TDosDevice::MaxTransferBytes() const { return DiskDosBuffer.DataSize; }
void TDosDevice::Lock() { LockLogicalDrive(Drive); }
void TDosDevice::Unlock() { UnlockLogicalDrive(Drive); }

TDiskError TCdDriverDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  return CdromTransfer(Operation, Drive, BytesPerSector, Sector, uint16_t(Count), Buffer);
}

uint32_t TCdDriverDevice::MaxTransferBytes() const { return DiskDosBuffer.DataSize; }
bool TCdDriverDevice::ReadToc(TCdToc& Toc, TEngineReports& Reports) { return CdromReadToc(Drive, Toc, Reports); }

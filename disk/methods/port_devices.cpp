// The devices reached through the ATA controller ports.
#include "disk/access_methods.h"
#include "disk/disk_errors.h"
#include "disk/methods/method_devices.h"

TDiskError TAtaDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  // Every transfer comes from a cache fill or a write chunk no larger than MaxTransferBytes:
  // the counts that the commands take as 16-bit values stay below 65536.
  const uint32_t Bytes = Count * BytesPerSector;
  if (!Lba48) return AtaTransfer(Operation, Position, Sector, nullptr, uint16_t(Count), Buffer, Bytes);
  const uint32_t High = 0;
  return AtaTransfer(Operation, Position, Sector, &High, uint16_t(Count), Buffer, Bytes);
}

uint32_t TAtaDevice::MaxTransferBytes() const { return Lba48 ? 0x40000000u : 255u * BytesPerSector; }

TDiskError TAtapiDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  if (Operation == xoWrite) return deBadCommand;
  return AtapiRead(Operation, Position, Raw, Sector, uint16_t(Count), Buffer, Count * BytesPerSector);
}

bool TAtapiDevice::ReadToc(TCdToc& Toc, TEngineReports&) { return AtapiReadToc(Position, Toc); }

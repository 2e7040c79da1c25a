// The image-file access method: sectors of an image through the DOS file layer.
#pragma once

#include <cstdint>

#include "disk/disk_device.h"

class TImageDevice : public TDiskDevice {
 public:
  // Takes over Handle: it is closed with the device.
  TImageDevice(uint16_t File, uint16_t SectorSize) : Handle(File), BytesPerSector(SectorSize) {}
  ~TImageDevice() override;
  // A read that ends early at the end of the file is no error (the rest of Buffer reads as
  // zeros); a write must write every byte. DOS file offsets are 32-bit: a transfer reaching past
  // 4 GiB - 1 would wrap onto the start of the file and is refused with deInvalidSector. A
  // failed seek, read or write gives 400h + the DOS error.
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override { return 0x40000000; }
  TMediaClass MediaClass() const override { return mcImage; }
  bool ReadsAheadFreely() const override { return true; }

 private:
  uint16_t Handle;
  uint16_t BytesPerSector;
  // Where the file stands after the last transfer, when known: a transfer that starts there
  // needs no seek.
  uint64_t Position = kUnknownPosition;
  static constexpr uint64_t kUnknownPosition = ~uint64_t(0);
};

// The device classes of the access methods, and the one place that picks a class for a
// described device. Each moves data through its method's primitives (disk/access_methods.h).
#pragma once

#include <cstdint>

#include "disk/disk.h"
#include "disk/disk_device.h"
#include "disk/disk_settings.h"

// ATA by ports, 28-bit or 48-bit addressing; Position 0..7 is 2 x channel + device.
class TAtaDevice : public TDiskDevice {
 public:
  TAtaDevice(int32_t AtaPosition, bool Wide, uint16_t SectorSize)
      : Position(AtaPosition), Lba48(Wide), BytesPerSector(SectorSize) {}
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override;
  TMediaClass MediaClass() const override { return mcHardDisk; }

 private:
  int32_t Position;
  bool Lba48;
  uint16_t BytesPerSector;
};

// ATAPI packet commands: reads only, cooked or raw CD sectors.
class TAtapiDevice : public TDiskDevice {
 public:
  TAtapiDevice(int32_t AtaPosition, bool RawSectors, uint16_t SectorSize)
      : Position(AtaPosition), Raw(RawSectors), BytesPerSector(SectorSize) {}
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override { return 255u * BytesPerSector; }
  TMediaClass MediaClass() const override { return mcOptical; }
  bool ReadToc(TCdToc& Toc, TEngineReports& Reports) override;

 private:
  int32_t Position;
  bool Raw;
  uint16_t BytesPerSector;
};

// The BIOS disk services: CHS addressing through the BIOS geometry, or the extensions.
class TBiosDevice : public TDiskDevice {
 public:
  TBiosDevice(uint8_t BiosDrive, bool Extensions, const TBiosChsParams& Params, uint16_t SectorSize)
      : Drive(BiosDrive), Extended(Extensions), Chs(Params), BytesPerSector(SectorSize) {}
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  TDiskError ReadDiscardable(uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override;
  TMediaClass MediaClass() const override { return Drive >= 0x80 ? mcHardDisk : mcFloppy; }

 private:
  TDiskError Call(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer, bool KeepBytes);

  uint8_t Drive;
  bool Extended;
  TBiosChsParams Chs;
  uint16_t BytesPerSector;
};

// DOS absolute disk access (int 25h/26h), or the FAT32 calls of Windows 95 and later; the
// drive is locked while the disk is open.
class TDosDevice : public TDiskDevice {
 public:
  TDosDevice(uint8_t DosDrive, bool Fat32Calls, uint16_t SectorSize)
      : Drive(DosDrive), Win9x(Fat32Calls), BytesPerSector(SectorSize) {}
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override;
  TMediaClass MediaClass() const override { return Drive >= 2 ? mcHardDisk : mcFloppy; }
  void Lock() override;
  void Unlock() override;

 private:
  uint8_t Drive;
  bool Win9x;
  uint16_t BytesPerSector;
};

// The CD-ROM extension driver.
class TCdDriverDevice : public TDiskDevice {
 public:
  TCdDriverDevice(uint8_t DosDrive, uint16_t SectorSize) : Drive(DosDrive), BytesPerSector(SectorSize) {}
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override;
  TMediaClass MediaClass() const override { return mcOptical; }
  bool ReadToc(TCdToc& Toc, TEngineReports& Reports) override;

 private:
  uint8_t Drive;
  uint16_t BytesPerSector;
};

// The device of the described access method, taking over what the description opened (an image's
// file); nullptr when the method needs a DOS buffer that cannot be had, when memory runs out,
// or for an unknown method. Nothing stays open then.
TDiskDevice* NewMethodDevice(const TDeviceSpec& Spec, const TDiskSettings& Settings);

// The access methods' primitives: what DescribeDevice, EnumDevices and the device classes
// (disk/methods/) call for the ATA, ATAPI, BIOS, DOS and CD-ROM driver interfaces. The image
// method is disk/methods/image_device.h. Transfers take xoRead or xoWrite (disk/sector_io.h) and give
// 0 or a disk error (disk/disk_errors.h).
#pragma once

#include <cstdint>

#include "disk/disk.h"

// ATA and ATAPI by ports; Position 0..7 is 2 x channel + device.
bool AtaIdentifyDevice(int32_t Position, TDriveIdentity& Identity);
// High: the high 32 bits of the sector for 48-bit addressing, nullptr for 28-bit.
TDiskError AtaTransfer(uint8_t Operation, int32_t Position, uint32_t Sector, const uint32_t* High, uint16_t Count,
                       void* Buffer, uint32_t Bytes);
TDiskError AtapiRead(uint8_t Operation, int32_t Position, bool Raw, uint32_t Sector, uint16_t Count, void* Buffer,
                     uint32_t Bytes);
bool AtapiReadToc(int32_t Position, TCdToc& Toc);

// BIOS disk services (int 13h).
bool BiosGetDriveParams(uint8_t Drive, TBiosChsParams& Params);
bool BiosGetExtDriveParams(uint8_t Drive, TDriveIdentity& Identity);
// Sectors past cylinder 1023 of Chs give deInvalidSector with no BIOS call. A failed read
// leaves the caller's bytes wherever the BIOS wrote none, unless KeepBytes is false (the
// caller drops the buffer when the read fails): the copy that keeps them is then saved.
TDiskError BiosChsTransfer(uint8_t Operation, uint8_t Drive, const TBiosChsParams& Chs, uint32_t Sector, uint16_t Count,
                           void* Buffer, uint32_t Bytes, bool KeepBytes = true);
TDiskError BiosExtTransfer(uint8_t Operation, uint8_t Drive, uint32_t Sector, uint16_t Count, void* Buffer,
                           uint32_t Bytes, bool KeepBytes = true);

// DOS logical drives; Drive 0 = A:.
bool DosGetDriveParams(uint8_t Drive, TDosDriveParams& Params);
bool Win9xGetDriveParams(uint8_t Drive, TDriveIdentity& Identity);
TDiskError DosAbsoluteIo(uint8_t Operation, uint8_t Drive, uint16_t BytesPerSector, uint32_t Sector, uint16_t Count,
                         void* Buffer);
TDiskError Win9xAbsoluteIo(uint8_t Operation, uint8_t Drive, uint16_t BytesPerSector, uint32_t Sector, uint16_t Count,
                           void* Buffer);
bool LockLogicalDrive(uint8_t Drive);
bool UnlockLogicalDrive(uint8_t Drive);

// The CD-ROM extension driver (int 2Fh 15xxh); Drive 0 = A:. A sector 40000000h + k is
// volume descriptor k.
// A request the driver refuses shows its flags on Reports' status line.
bool CdromGetDriveParams(uint8_t Drive, TDriveIdentity& Identity, TEngineReports& Reports);
bool CdromReadToc(uint8_t Drive, TCdToc& Toc, TEngineReports& Reports);
TDiskError CdromTransfer(uint8_t Operation, uint8_t Drive, uint16_t BytesPerSector, uint32_t Sector, uint16_t Count,
                         void* Buffer);

// Disk error codes (0 is success) and their texts. The BIOS status codes 01h-FFh are also the
// codes into which the ATA, ATAPI and CD-ROM driver errors are mapped.
#pragma once

#include <cstdint>

enum TDiskError : uint32_t {
  deOk = 0x00,
  deBadCommand = 0x01,
  deBadAddressMark = 0x02,
  deWriteProtected = 0x03,
  deSectorNotFound = 0x04,
  deResetFailed = 0x05,
  deMediaChanged = 0x06,
  deDmaFailure = 0x08,
  deDmaOverrun = 0x09,
  deBadTrack = 0x0B,
  deBadCrc = 0x10,
  deEccCorrected = 0x11,
  deControllerFailure = 0x20,
  deSeekFailed = 0x40,
  deTimeout = 0x80,
  // BIOS status AAh. Not "deNotReady": that name is DOS error 21 (platform/dos/dos_errors.h).
  deDriveNotReady = 0xAA,
  deUndefined = 0xBB,
  deSenseFailed = 0xFF,
  deInvalidSector = 0x100,
  deDataProtection = 0x101,
  deBlankMedium = 0x102,
  deAborted = 0x103,
  deDataMismatch = 0x104,
  deInternal = 0x7F00,
  deDpmiFailed = 0x200,  // a flag: the real-mode call itself failed
  deDosError = 0x400,    // plus the DOS error code
};

// The disk error of DOS error DosError.
constexpr TDiskError DosDiskError(uint32_t DosError) { return TDiskError(deDosError + DosError); }

// The English text of Code; "unknown disk error" for a code of no meaning.
const char* DiskErrorText(TDiskError Code);

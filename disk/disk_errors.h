// Disk error codes (0 is success) and their texts. The BIOS status codes 01h-FFh are also the
// codes into which the ATA, ATAPI and CD-ROM driver errors are mapped.
#pragma once

#include <cstdint>

constexpr uint32_t deOk = 0x00;
constexpr uint32_t deBadCommand = 0x01;
constexpr uint32_t deBadAddressMark = 0x02;
constexpr uint32_t deWriteProtected = 0x03;
constexpr uint32_t deSectorNotFound = 0x04;
constexpr uint32_t deResetFailed = 0x05;
constexpr uint32_t deMediaChanged = 0x06;
constexpr uint32_t deDmaFailure = 0x08;
constexpr uint32_t deDmaOverrun = 0x09;
constexpr uint32_t deBadTrack = 0x0B;
constexpr uint32_t deBadCrc = 0x10;
constexpr uint32_t deEccCorrected = 0x11;
constexpr uint32_t deControllerFailure = 0x20;
constexpr uint32_t deSeekFailed = 0x40;
constexpr uint32_t deTimeout = 0x80;
// BIOS status AAh. Not "deNotReady": that name is DOS error 21 (platform/dos/dosfiles.h).
constexpr uint32_t deDriveNotReady = 0xAA;
constexpr uint32_t deUndefined = 0xBB;
constexpr uint32_t deSenseFailed = 0xFF;
constexpr uint32_t deInvalidSector = 0x100;
constexpr uint32_t deDataProtection = 0x101;
constexpr uint32_t deBlankMedium = 0x102;
constexpr uint32_t deAborted = 0x103;
constexpr uint32_t deDataMismatch = 0x104;
constexpr uint32_t deInternal = 0x7F00;
constexpr uint32_t deDpmiFailed = 0x200;  // a flag: the real-mode call itself failed
constexpr uint32_t deDosError = 0x400;    // plus the DOS error code

// The English text of Code; "unknown disk error" for a code of no meaning.
const char* DiskErrorText(uint32_t Code);

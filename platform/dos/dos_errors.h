// The DOS error codes the layer leaves in LastDosError, and their texts.
#pragma once

#include <cstdint>

// Codes in LastDosError. Besides these, any AX value DOS returns with the carry set.
constexpr uint16_t deNone = 0;
constexpr uint16_t deInvalidFunction = 1;
constexpr uint16_t deFileNotFound = 2;
constexpr uint16_t dePathNotFound = 3;
constexpr uint16_t deTooManyFiles = 4;
constexpr uint16_t deAccessDenied = 5;
constexpr uint16_t deInvalidHandle = 6;
constexpr uint16_t deInvalidFormat = 11;
constexpr uint16_t deInvalidDrive = 15;
constexpr uint16_t deNoMoreFiles = 18;
constexpr uint16_t deWriteProtect = 19;  // as DOS gives it
constexpr uint16_t deNotReady = 21;      // as DOS gives it
constexpr uint16_t deWriteFault = 29;
constexpr uint16_t deReadFault = 30;
constexpr uint16_t deSharingViolation = 32;
constexpr uint16_t deUnknownError = 37;
constexpr uint16_t deLongNames = 38;       // the long-name volume query failed
constexpr uint16_t deDpmiCallFailed = 39;  // the real-mode call itself failed
constexpr uint16_t deFileExists = 0x50;
// A whole write that stopped short: the disk is full (WriteFileWhole). 112 is the code later
// DOS versions give a full disk; its text is that of a write fault.
constexpr uint16_t deDiskFull = 112;
// A failed transfer's extended error 19 and 21 are reported as these.
constexpr uint16_t deTransferWriteProtect = 150;
constexpr uint16_t deTransferNotReady = 152;
// A DOS without long names answers every 71xxh call so, with the carry still set.
constexpr uint16_t deNoLongNameCalls = 0x7100;
constexpr uint16_t deNoFat32FreeSpace = 0x7300;

constexpr int kDosErrorTextCount = 40;
// English texts of the DOS error codes 0 to 39.
extern const char* const DosErrorTexts[kDosErrorTextCount];
// The text for any LastDosError value: 150 and 152 read as 19 and 21, deDiskFull as 29,
// every other code above 39 as 37.
const char* DosErrorText(uint16_t Code);

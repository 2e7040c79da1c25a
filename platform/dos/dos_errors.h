// The DOS error codes the layer leaves in LastDosError, and their texts.
#pragma once

#include <cstdint>

// Codes in LastDosError. Besides these, any AX value DOS returns with the carry set,
// taken over as it stands where a call fails.
enum TDosError : uint16_t {
  deNone = 0,
  deInvalidFunction = 1,
  deFileNotFound = 2,
  dePathNotFound = 3,
  deTooManyFiles = 4,
  deAccessDenied = 5,
  deInvalidHandle = 6,
  deInvalidFormat = 11,
  deInvalidDrive = 15,
  deNoMoreFiles = 18,
  deWriteProtect = 19,  // as DOS gives it
  deNotReady = 21,      // as DOS gives it
  deWriteFault = 29,
  deReadFault = 30,
  deSharingViolation = 32,
  deUnknownError = 37,
  deLongNames = 38,       // the long-name volume query failed
  deDpmiCallFailed = 39,  // the real-mode call itself failed
  deFileExists = 0x50,
  // A whole write that stopped short: the disk is full (WriteFileWhole). 112 is the code later
  // DOS versions give a full disk; its text is that of a write fault.
  deDiskFull = 112,
  // A failed transfer's extended error 19 and 21 are reported as these.
  deTransferWriteProtect = 150,
  deTransferNotReady = 152,
  // A DOS without long names answers every 71xxh call so, with the carry still set.
  deNoLongNameCalls = 0x7100,
  deNoFat32FreeSpace = 0x7300,
};

constexpr int kDosErrorTextCount = 40;
// English texts of the DOS error codes 0 to 39.
extern const char* const DosErrorTexts[kDosErrorTextCount];
// The text for any LastDosError value: 150 and 152 read as 19 and 21, deDiskFull as 29,
// every other code above 39 as 37.
const char* DosErrorText(TDosError Code);
// The same for a number that holds a DOS code: LastDosError, which takes any AX value, and the
// low byte of a disk error.
inline const char* DosErrorText(uint16_t Code) { return DosErrorText(TDosError(Code)); }

/*
 * Maps a DOS error code to an English text by direct table lookup, after folding a few codes from
 * beyond the table onto entries that describe them.
 */
#include "platform/dos/dos_errors.h"

// The index is the error code itself, so an entry inserted or dropped shifts the text of every
// later code.
const char* const DosErrorTexts[kDosErrorTextCount] = {
    "No DOS error",
    "Invalid function number",
    "File not found",
    "Path not found",
    "Too many open files",
    "File access denied",
    "Invalid handle",
    "Memory ctrl blocks destroyed",
    "Insufficient memory",
    "Invalid memory block address",
    "Invalid environment",
    "Invalid format",
    "Invalid /file/ access code",
    "Invalid data",
    "DOS Error 14 (must not be used)",
    "Invalid drive number",
    "Cannot remove current directory",
    "Not same device",
    "No more matching files",
    "Attempted write on write-protected disk",
    "Unknown unit ID",
    "Disk drive not ready",
    "Unknown command",
    "Disk data error (CRC error)",
    "Bad request structure length",
    "Disk seek error",
    "Unknown disk media type",
    "Disk sector not found",
    "Printer out of paper",
    "Write fault error",
    "Read fault error",
    "General failure",
    "File sharing violation",
    "File locking violation",
    "Invalid disk change",
    "FCB unavailable (too many FCBs)",
    "Sharing buffer overflow",
    "Unknown DOS error",
    "Long names error",
    "DPMI DOS call failed",
};

const char* DosErrorText(TDosError Code) {
  // The transfer routines move 19 and 21 out of the table's range; a write-protected or
  // absent medium must still say so.
  switch (Code) {
    case deTransferWriteProtect: Code = deWriteProtect; break;
    case deTransferNotReady: Code = deNotReady; break;
    case deDiskFull: Code = deWriteFault; break;
    default: break;
  }
  // Codes still past the table fall to 37, which keeps the index in range: 112 has become 29
  // above, while 50h is still 80 here and reads as unknown. The enum is unsigned, so there is no
  // lower bound to check.
  return DosErrorTexts[Code < kDosErrorTextCount ? Code : deUnknownError];
}

/*
 * Turns a disk error code into English text. The internal error is matched whole, then the DOS and
 * DPMI flag bits are tested, and the remaining codes are looked up in a table. The text of a DOS
 * error comes from the DOS layer.
 */
#include "disk/disk_errors.h"

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"

namespace {

struct TErrorText {
  uint32_t Code;
  const char* Text;
};

constexpr TErrorText kErrorTexts[] = {
    {deOk, "no error on last operation"},
    {deBadCommand, "bad command: invalid request to controller"},
    {deBadAddressMark, "bad address mark"},
    {deWriteProtected, "write protect: attempted to write on write-protected diskette"},
    {deSectorNotFound, "sector ID bad or not found."},
    {deResetFailed, "reset failed"},
    {deMediaChanged, "door opened"},
    {deDmaFailure, "DMA failure"},
    {deDmaOverrun, "DMA overrun: attempted to write across a 64K-byte boundary."},
    {deBadTrack, "bad track flag encountered"},
    {deBadCrc, "bad CRC: invalid CRC when data checked."},
    {deEccCorrected, "data corrected: recoverable error found/corrected by ECC algorithm"},
    {deControllerFailure, "controller failure"},
    {deSeekFailed, "bad seek. requested track not found"},
    {deTimeout, "time out. drive did not respond"},
    {deDriveNotReady, "drive not ready"},
    {deUndefined, "undefined error"},
    {deSenseFailed, "sense operation failed"},
    {deInvalidSector, "Invalid sector number"},
    {deDataProtection, "Data protection"},
    {deBlankMedium, "Blank Medium"},
    {deAborted, "Aborted. Try again."},
    {deDataMismatch, "Data not match"},
};

}  // namespace

const char* DiskErrorText(TDiskError Code) {
  // 7F00h carries the DOS and DPMI flag bits too: it is tested first.
  if (Code == deInternal) return "Internal (programm) error";
  // The low byte is the DOS code: 415h asks for the text of DOS error 21. A code with both flags
  // set is reported as a DOS error.
  if (Code & deDosError) return DosErrorText(uint16_t(Code & 0xFF));
  if (Code & deDpmiFailed) return "DPMI error";
  // Only an exact match counts: 07h has no entry and ends as unknown.
  for (const TErrorText& Entry : kErrorTexts)
    if (Entry.Code == Code) return Entry.Text;
  return "unknown disk error";
}

#include "host/dos/dos_errors.h"

#include <cerrno>

namespace host {
namespace {

uint16_t LastError = 0;

}  // namespace

uint16_t DosErrorFromErrno(int error, TDosOp op) {
  switch (error) {
    case ENOENT: return deFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dePathNotFound;
    case EMFILE:
    case ENFILE: return deTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
      // EEXIST here is a folder that exists; create-new of a file answers 50h itself.
      return deAccessDenied;
    case EBADF: return deInvalidHandle;
    case ENOMEM: return deNoMemory;
    case EROFS: return deWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return deNotReady;
    case EBUSY:
    case ETXTBSY: return deSharing;
    case EXDEV: return deNotSameDevice;
    case ENOSPC:
    case EDQUOT:
      // A full disk outside a write (a folder, a new file's entry): DOS says access denied.
      return op == TDosOp::Write ? deWriteFault : deAccessDenied;
    case EIO: return op == TDosOp::Read ? deReadFault : op == TDosOp::Write ? deWriteFault : deGeneralFailure;
    case EINVAL: return op == TDosOp::Other ? deInvalidData : deGeneralFailure;
    default: return deGeneralFailure;
  }
}

void SetExtendedError(uint16_t code) { LastError = code; }
uint16_t ExtendedError() { return LastError; }

void ServeExtendedError(TRmRegs& regs) {
  // Class, action and locus as DOS documents them for each code.
  uint8_t errorClass = 13, action = 4, locus = 1;  // unknown, abort, unknown
  switch (LastError) {
    case 0: errorClass = 0, action = 0, locus = 0; break;
    case deFileNotFound:
    case dePathNotFound:
    case deInvalidDrive:
    case deNoMoreFiles:
      errorClass = 8, action = 3, locus = 2;  // not found, ask the user, block device
      break;
    case deTooManyFiles:
    case deNoMemory:
      errorClass = 1, action = 4, locus = 1;  // out of resource, abort
      break;
    case deAccessDenied:
      errorClass = 3, action = 3, locus = 2;  // authorisation
      break;
    case deFileExists:
      errorClass = 12, action = 3, locus = 2;  // already exists
      break;
    case deInvalidFunction:
    case deInvalidHandle:
    case deInvalidAccess:
    case deInvalidData:
      errorClass = 7, action = 4, locus = 1;  // application error
      break;
    case deWriteProtected:
    case deNotReady:
      errorClass = 11, action = 7, locus = 2;  // media, retry after the user acts
      break;
    case deSeek:
    case deWriteFault:
    case deReadFault:
    case deGeneralFailure:
      errorClass = 11, action = 1, locus = 2;  // media, retry
      break;
    case deSharing:
      errorClass = 10, action = 2, locus = 2;  // locked, retry after a delay
      break;
    default: break;
  }
  regs.SetAX(LastError);
  regs.SetBH(errorClass);
  regs.SetBL(action);
  regs.SetCH(locus);
  regs.SetCarry(false);
}

void DosSucceed(TRmRegs& regs) { regs.SetCarry(false); }

void DosFail(TRmRegs& regs, uint16_t code) {
  LastError = code;
  regs.SetAX(code);
  regs.SetCarry(true);
}

}  // namespace host

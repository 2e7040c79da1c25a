/*
 * Turns a status code into a string literal that the caller must not free; a code without a case
 * gives "unknown error", so the result is never null.
 */
#include "fs/fs_errors.h"

const char* FsErrorText(int32_t Code) {
  switch (Code) {
    case fseOk: return "no error";
    case fseNoMemory: return "not enough memory";
    case fseNotSupported: return "not supported";
    case fseIoError: return "read or write error";
    case fseNotFound: return "not found";
    case fseBadStructure: return "damaged structure";
    case fseNoSpace: return "no free record or cluster";
    case fseNoRoom: return "no room in the MFT record";
    case fseExists: return "the name exists";
    case fseNoEntry: return "no such index entry";
    default: return "unknown error";
  }
}

/*
 * Serves int 21h: ServeDos picks a handler by AH and passes it the caller's registers, in which
 * the results go back. Calls with AH=71h go on to ServeLongName, which picks by AL and shares
 * several handlers with the older calls, so a change to one of those shows in both families.
 * InstallDos takes from the machine's description whether long names exist, which decides the
 * answers of 71h, 73h and one form of 43h; it also resets the state behind the handlers and hooks
 * the interrupt. A function that neither switch lists fails as invalid.
 */
#include "host/dos/dos.h"

#include "host/cpu/memory.h"
#include "host/cpu/services.h"
#include "host/dos/dos_call.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_files.h"
#include "host/dos/dos_find.h"
#include "host/dos/dos_folder_cache.h"
#include "host/dos/dos_folders.h"
#include "host/dos/dos_paths.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_times.h"
#include "host/dos/dos_volumes.h"
#include "host/dos/mux.h"
#include "host/machine.h"

namespace host {
namespace {

bool LongNames = true;

void ServeVector(TRmRegs& regs, bool set) {
  // An entry is four bytes, the offset and then the segment: vector 21h lies 84h bytes past the
  // start of the table. This changes the table in the machine's memory directly, and neither
  // direction sets a carry or an error.
  const uint32_t entry = kIvtAddress + regs.AL() * 4u;
  if (set) {
    WriteWord(entry, regs.DX());
    WriteWord(entry + 2, regs.DS);
  } else {
    regs.SetBX(ReadWord(entry));
    regs.ES = ReadWord(entry + 2);
  }
}

void ServeDosTimeToFileTime(TRmRegs& regs) {
  // BL selects the direction of the conversion, and only 1, from DOS time to file time, is served.
  // The memory at ES:DI is written only after the conversion has succeeded.
  if (regs.BL() != 1) return DosFail(regs, deInvalidFunction);
  uint64_t fileTime;
  if (!FileTimeOfDosDateTime(regs.DX(), regs.CX(), regs.BH(), fileTime)) return DosFail(regs, deInvalidData);
  uint8_t bytes[8];
  // Lowest byte first, as the caller expects a 64-bit value in memory: 0123h becomes 23h, 01h and
  // six zero bytes.
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(fileTime >> (8 * i));
  if (!WriteDosBytes(Physical(regs.ES, regs.DI()), bytes, sizeof bytes)) return DosFail(regs, deGeneralFailure);
  DosSucceed(regs);
}

void ServeLongName(TRmRegs& regs) {
  if (!LongNames) {
    // A DOS without long names leaves 7100h in AX and the carry as the caller set it.
    regs.SetAX(deNoLongNames);
    return;
  }
  switch (regs.AL()) {
    case 0x39: return ServeMakeFolder(regs);
    case 0x3A: return ServeRemoveFolder(regs);
    case 0x3B: return ServeChangeFolder(regs);
    case 0x41:
      if (regs.SI() != 0) return DosFail(regs, deInvalidFunction);  // wildcard deletes have no caller
      return ServeRemoveFile(regs);
    // The flag tells a handler shared with the older calls that it was reached through 71h;
    // ServeDos passes false for the same work under 43h and 47h.
    case 0x43: return ServeAttributes(regs, true);
    case 0x47: return ServeCurrentFolder(regs, true);
    case 0x4E: return ServeFindFirstLong(regs);
    case 0x4F: return ServeFindNextLong(regs);
    case 0x56: return ServeRename(regs);
    case 0x60: return ServePathForm(regs);
    // The same registers as 6C00h (mode in BX, attributes CX, action DX, path DS:SI).
    case 0x6C: return ServeExtendedOpen(regs);
    case 0xA0: return ServeVolumeInfo(regs);
    case 0xA1: return ServeFindCloseLong(regs);
    case 0xA7: return ServeDosTimeToFileTime(regs);
    default: return DosFail(regs, deInvalidFunction);
  }
}

void ServeDos(TRmRegs& regs, uint8_t*) {
  const uint8_t ah = regs.AH(), al = regs.AL();
  switch (ah) {
    case 0x0E: return ServeSelectDrive(regs);
    case 0x19: return ServeCurrentDrive(regs);
    case 0x1A: return ServeSetDta(regs);
    case 0x25: return ServeVector(regs, true);
    case 0x35: return ServeVector(regs, false);
    case 0x36: return ServeDiskFree(regs);
    // Where a case tests AL for 0, AL counts as part of the function number: 3901h is refused
    // before the handler runs.
    case 0x39: return al == 0 ? ServeMakeFolder(regs) : DosFail(regs, deInvalidFunction);
    case 0x3A: return al == 0 ? ServeRemoveFolder(regs) : DosFail(regs, deInvalidFunction);
    case 0x3B: return al == 0 ? ServeChangeFolder(regs) : DosFail(regs, deInvalidFunction);
    case 0x3D: return ServeOpenFile(regs);
    case 0x3E: return ServeCloseFile(regs);
    case 0x3F: return ServeReadFile(regs);
    case 0x40: return ServeWriteFile(regs);
    case 0x41: return al == 0 ? ServeRemoveFile(regs) : DosFail(regs, deInvalidFunction);
    case 0x42: return ServeSeekFile(regs);
    // Subfunctions 00h and 01h go to the attribute handler. FFh is served only with BP = 5053h and
    // CL = 39h together, and ends in the same handler as 3900h and 7139h.
    case 0x43:
      if (al <= 1) return ServeAttributes(regs, false);
      // The long-path folder creation of DOS 7.10, which a DOS without long names lacks.
      if (al == 0xFF && regs.BP() == 0x5053 && regs.CL() == 0x39 && LongNames) return ServeMakeFolder(regs);
      return DosFail(regs, deInvalidFunction);
    case 0x44:
      if (al == 0x06 || al == 0x07) return ServeFileStatus(regs);
      if (al == 0x09) return ServeDriveRemote(regs);
      if (al == 0x0E) return ServeLogicalDrive(regs);
      return DosFail(regs, deInvalidFunction);
    case 0x45: return ServeDuplicate(regs);
    case 0x46: return ServeForceDuplicate(regs);
    case 0x47: return al == 0 ? ServeCurrentFolder(regs, false) : DosFail(regs, deInvalidFunction);
    case 0x4A: return ServeResizeBlock(regs);
    case 0x4B: return al == 0 ? ServeExec(regs) : DosFail(regs, deInvalidFunction);
    case 0x4E: return al == 0 ? ServeFindFirst(regs) : DosFail(regs, deInvalidFunction);
    case 0x4F: return al == 0 ? ServeFindNext(regs) : DosFail(regs, deInvalidFunction);
    case 0x50: return ServeSetPsp(regs);
    case 0x51: return ServeGetPsp(regs);
    case 0x56: return al == 0 ? ServeRename(regs) : DosFail(regs, deInvalidFunction);
    case 0x57: return ServeFileTimes(regs);
    case 0x59: return regs.BX() == 0 ? ServeExtendedError(regs) : DosFail(regs, deInvalidFunction);
    case 0x60: return al == 0 ? ServeTrueName(regs) : DosFail(regs, deInvalidFunction);
    case 0x67: return ServeHandleCount(regs);
    case 0x68: return ServeCommit(regs);
    case 0x6C: return al == 0 ? ServeExtendedOpen(regs) : DosFail(regs, deInvalidFunction);
    case 0x71: return ServeLongName(regs);
    // Without long names the answer is 7300h in AX and no call to DosFail, much as ServeLongName
    // answers 7100h; with them, every subfunction but 03h is invalid.
    case 0x73:
      // The FAT32 calls came with the long names (DOS 7.10): a DOS without them answers 7300h.
      if (!LongNames) return regs.SetAX(0x7300);
      return al == 0x03 ? ServeFat32DiskFree(regs) : DosFail(regs, deInvalidFunction);
    default:
      // Everything else has no caller in the program: "invalid function".
      return DosFail(regs, deInvalidFunction);
  }
}

}  // namespace

// Each part is reset before the interrupt is pointed at ServeDos, so installing again with another
// description does not build on the drives, files and searches of the one before.
void InstallDos(const TDosDescription& dos, bool devicesWritable) {
  LongNames = dos.LongNames;
  SetExtendedError(0);
  ResetDosDrives(dos);
  ResetDosFiles(dos.Handles, devicesWritable);
  ResetDosFind();
  ResetDosProcess();
  ResetFolderViews();
  SetDosFaults(dos.Faults);
  SetRealModeService(0x21, ServeDos);
  InstallMultiplex(dos.WindowsVersion);
}

}  // namespace host

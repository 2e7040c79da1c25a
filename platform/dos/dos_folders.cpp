/*
 * Works on paths, folders and drives through DOS calls. A path is first copied into a transfer
 * buffer area, then a register set pointing at it is sent as a long call, a short one, or one
 * after the other. LongNamesAvailable and LongNameFlags steer that choice for attributes and for
 * making or changing folders, while removing and renaming obey their ShortCall argument. The
 * buffer areas are shared, so a path must be placed right before its call and a result copied out
 * before the next one.
 */
#include <cstring>

#include "platform/dos/dos_folders.h"

namespace {

// Both are needed: the system must offer long calls and the flags must prefer them.
bool LongCallFirst() { return LongNamesAvailable && (LongNameFlags & lnfLongFirst); }

// The long/short rule: the long call first when allowed, and the short one again when the
// long one fails and the retry is on. Regs holds the long call and comes back with the last
// call's results; ShortAX is the short call's function.
bool CallLongShort(TRealModeRegs& Regs, uint16_t ShortAX) {
  // A failed call leaves its results in the registers, so the retry starts from this copy. For
  // example, 7143h fails, the copy comes back, and only AX changes to 4300h.
  const TRealModeRegs request = Regs;
  if (LongCallFirst()) {
    if (CallDos(Regs)) return true;
    if (!(LongNameFlags & lnfShortRetry)) return false;
    Regs = request;
  }
  Regs.SetAX(ShortAX);
  return CallDos(Regs);
}

// One call and no fallback: the caller has decided the form. Expects the path in tbResult already.
// SI 0 tells 7141h to take the name literally, without wildcards.
bool CallOnce(uint16_t LongAX, uint16_t ShortAX, bool ShortCall, uint32_t SI) {
  TRealModeRegs regs = PathCall(ShortCall ? ShortAX : LongAX);
  if (!ShortCall) regs.ESI = SI;
  return CallDos(regs);
}

}  // namespace

bool GetFileAttr(const char* Path, TDosAttr& Attr) {
  // Cleared first, so a failure never leaves an old attribute behind.
  Attr = TDosAttr{};
  if (!PutDosPath(tbResult, Path)) return false;
  TRealModeRegs regs = PathCall(0x7143);
  // BX 0 asks the long call to read; the short call has that choice in AL, as 4300h. SetFileAttr
  // uses 1 in both places.
  regs.EBX = 0;
  if (!CallLongShort(regs, 0x4300)) return false;
  Attr = TDosAttr(regs.CX());
  return true;
}

bool SetFileAttr(const char* Path, TDosAttr Attr) {
  if (!PutDosPath(tbResult, Path)) return false;
  TRealModeRegs regs = PathCall(0x7143);
  regs.EBX = 1;
  // Folder and label bits describe the entry and can't be set, so attributes read from a folder
  // can be passed back in.
  regs.ECX = Attr & (faReadOnly | faHidden | faSystem | faArchive);
  return CallLongShort(regs, 0x4301);
}

bool RemoveFile(const char* Path, bool ShortCall) {
  if (!PutDosPath(tbResult, Path)) return false;
  return CallOnce(0x7141, 0x4100, ShortCall, 0);
}

bool RemoveDosFolder(const char* Path, bool ShortCall) {
  if (!PutDosPath(tbResult, Path)) return false;
  return CallOnce(0x713A, 0x3A00, ShortCall, 0);
}

bool RenameFile(const char* OldPath, const char* NewPath, bool ShortCall) {
  // The two names are needed at once, so the new one goes into its own area; sharing tbResult
  // would overwrite the old name.
  if (!PutDosPath(tbResult, OldPath) || !PutDosPath(tbSecondPath, NewPath)) return false;
  TRealModeRegs regs = PathCall(ShortCall ? 0x5600 : 0x7156);
  SetBufferAddress(regs.ES, regs.EDI, tbSecondPath);
  return CallDos(regs);
}

bool ChangeFolder(const char* Path) {
  if (!PutDosPath(tbResult, Path)) return false;
  TRealModeRegs regs = PathCall(0x713B);
  return CallLongShort(regs, 0x3B00);
}

// True for files and folders alike. A failure for whatever reason counts as absent, with the cause
// in LastDosError.
bool PathExists(const char* Path) {
  TDosAttr attr{};
  return GetFileAttr(Path, attr);
}

bool MakeDosFolder(const char* Path) {
  if (!PutDosPath(tbResult, Path)) return false;
  TRealModeRegs mkdir = PathCall(0x7139);
  if (CallLongShort(mkdir, 0x3900)) return true;
  if (!(LongNameFlags & lnfLastResort)) return false;
  // DOS 7.10 makes long-named folders through 43FFh even where 7139h is missing.
  const uint16_t earlier = LastDosError;
  // The path is still in tbResult. CX names the operation, 39h as in the short call 3900h.
  TRealModeRegs regs = PathCall(0x43FF);
  regs.EBP = 0x5053;
  regs.ECX = 0x39;
  if (CallDos(regs)) return true;
  // Where 43FFh is no such call, the earlier answer says more about the failure.
  if (LastDosError == deInvalidFunction || LastDosError == deNoLongNameCalls) LastDosError = earlier;
  return false;
}

// Gives the folder without drive or leading backslash, empty for the root. Buffer needs Max + 1
// bytes, as the terminator may land at Buffer[Max]. A failed long call falls back to 4700h
// whatever LongNameFlags says.
bool GetDriveFolder(uint8_t Drive, char* Buffer, int32_t Max, bool Long) {
  if (Buffer == nullptr || Max < 0) {
    LastDosError = deInvalidFunction;
    return false;
  }
  Buffer[0] = 0;
  TRealModeRegs request{};
  request.EDX = Drive;
  SetBufferAddress(request.DS, request.ESI, tbResult);
  TRealModeRegs regs = request;
  regs.EAX = Long ? 0x7147 : 0x4700;
  bool ok = CallDos(regs);
  if (!ok && Long) {
    regs = request;
    regs.EAX = 0x4700;
    ok = CallDos(regs);
  }
  if (!ok) return false;
  const uint32_t room = uint32_t(Max) < TransferBufferSize ? uint32_t(Max) : TransferBufferSize;
  if (!CopyFromDosBuffer(tbResult, Buffer, room)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  Buffer[strnlen(Buffer, room)] = 0;
  return true;
}

// The result ends in a backslash, as "C:\" or "C:\WORK\". Buffer needs up to 260 bytes with long
// names: 3 for the root, 255 for the folder, then the backslash and the terminator.
bool GetCurrentFolder(uint8_t Drive, char* Buffer) {
  if (Buffer == nullptr || Drive > 26) {
    LastDosError = deInvalidDrive;
    return false;
  }
  uint8_t letter = Drive;
  if (letter == 0) {
    TDosDirectRegs regs{};
    regs.AX = 0x1900;
    if (!CallDosDirect(regs)) return false;
    // DOS counts from 0 for A here, while Drive counts from 1, so an answer of 2 becomes 3 and
    // then the letter C.
    letter = uint8_t((regs.AX & 0xFF) + 1);
  }
  Buffer[0] = char('A' + letter - 1);
  Buffer[1] = ':';
  Buffer[2] = '\\';
  Buffer[3] = 0;
  if (!LongNamesAvailable) {
    if (!GetDriveFolder(Drive, Buffer + 3, 75, false)) return false;
  } else {
    if (!GetDriveFolder(Drive, Buffer + 3, 255, true)) return false;
    if (Buffer[3] != 0) {
      // The long form of every component; SUBST drives keep their own letter.
      char full[259];
      TRealModeRegs regs{};
      regs.EAX = 0x7160;
      regs.ECX = 0x8002;
      // The question and the answer use separate areas, and the conversion is optional: when it
      // fails, Buffer keeps the valid path it has.
      if (PutDosPath(tbSecondPath, Buffer)) {
        SetBufferAddress(regs.DS, regs.ESI, tbSecondPath);
        SetBufferAddress(regs.ES, regs.EDI, tbResult);
        if (CallDos(regs) && CopyFromDosBuffer(tbResult, full, 258)) {
          full[strnlen(full, 258)] = 0;
          // Only a drive-rooted answer replaces what 7147h gave.
          if (strlen(full) > 3 && full[1] == ':' && full[2] == '\\') strcpy(Buffer, full);
        }
      }
      LastDosError = 0;
    }
  }
  // A root already ends in its backslash and gets no second one.
  if (Buffer[3] != 0) {
    const size_t length = strlen(Buffer);
    Buffer[length] = '\\';
    Buffer[length + 1] = 0;
  }
  LastDosError = 0;
  return true;
}

// Bit 0 is A. Two letters can share one floppy drive; then only the letter now in use is reported.
// With A active, 440Eh gives 1, so B, which would need 2, is left out.
uint32_t GetDriveMap() {
  uint32_t map = 0;
  for (uint16_t i = 0; i < 26; ++i) {
    TDosDirectRegs regs{};
    regs.AX = 0x4409;
    regs.BX = uint16_t(i + 1);
    // An error here means there is no such drive, which is why LastDosError is cleared after the
    // loop.
    if (!CallDosDirect(regs)) continue;
    uint8_t active = 0;
    const uint16_t attributes = regs.DX;
    if ((attributes & 0x0800) && !(attributes & 0x1000)) {
      TDosDirectRegs owner{};
      owner.AX = 0x440E;
      owner.BX = uint16_t(i + 1);
      if (CallDosDirect(owner)) active = uint8_t(owner.AX);
    }
    // 0 means that the drive has a single letter, or that the owner was not asked for or not
    // given.
    if (active == 0 || active == i + 1) map |= 1u << i;
  }
  LastDosError = 0;
  return map;
}

/*
 * Issues int 21h by two routes and turns each outcome into a bool plus LastDosError. A call with a
 * path first places it in the transfer buffer, points a segment and offset at it and goes through
 * CallDos; a call with plain register values can use CallDosDirect, which needs no buffer. Both
 * routes preset the flags and read the carry as failure.
 */
#include <cstring>

#include "host/cpu/extender.h"
#include "platform/dos/dos_call.h"

uint16_t LastDosError = 0;
uint8_t LongNamesAvailable = 1;
uint8_t LongNameFlags = lnfLongFirst | lnfShortRetry | lnfLastResort;

namespace {

// A DOS without long-name support returns from 71xxh with the carry untouched: preset, it
// makes such a call fail instead of looking like a success.
uint16_t PresetFlags(uint32_t EAX) { return (EAX >> 8 & 0xFF) == 0x71 ? rmfCarry : 0; }

}  // namespace

bool CallDos(TRealModeRegs& Regs) {
  Regs.Flags = PresetFlags(Regs.EAX);
  if (!CallRealModeInt(0x21, Regs)) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  // The call was made, so the carry now gives DOS's own verdict and AX its error code.
  if (Regs.Flags & rmfCarry) {
    LastDosError = Regs.AX();
    return false;
  }
  LastDosError = 0;
  return true;
}

bool CallDosDirect(TDosDirectRegs& Regs) {
  host::TRmRegs work{};
  work.EAX = Regs.AX;
  work.EBX = Regs.BX;
  work.ECX = Regs.CX;
  work.EDX = Regs.DX;
  work.ESI = Regs.SI;
  work.EDI = Regs.DI;
  work.Flags = PresetFlags(work.EAX);
  if (!host::PassThroughInt(0x21, work).Ok) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  // Copied back before the carry is tested, so the caller sees the registers of a refused call
  // too.
  Regs.AX = work.AX();
  Regs.BX = work.BX();
  Regs.CX = work.CX();
  Regs.DX = work.DX();
  Regs.SI = work.SI();
  Regs.DI = work.DI();
  if (work.Carry()) {
    LastDosError = Regs.AX;
    return false;
  }
  LastDosError = 0;
  return true;
}

bool PutDosPath(TTransferPlace Offset, const char* Path) {
  if (Path == nullptr) {
    LastDosError = dePathNotFound;
    return false;
  }
  // A path cut to fit would name another file: refuse it instead.
  const size_t length = strnlen(Path, 260);
  if (length > 259) {
    LastDosError = dePathNotFound;
    return false;
  }
  // The longest path, 259 characters, takes 260 bytes with its NUL: placed at tbResult it ends at
  // 103h, below tbLongMask but over tbShortMask.
  if (!CopyToDosBuffer(Offset, Path, uint32_t(length + 1))) {
    LastDosError = deDpmiCallFailed;
    return false;
  }
  return true;
}

void SetBufferAddress(uint16_t& Segment, uint32_t& Offset, TTransferPlace BufferOffset) {
  Segment = TransferBufferSegment;
  Offset = uint32_t(TransferBufferRmOffset) + BufferOffset;
}

TRealModeRegs PathCall(uint16_t AX) {
  TRealModeRegs regs{};
  regs.EAX = AX;
  SetBufferAddress(regs.DS, regs.EDX, tbResult);
  return regs;
}

uint8_t GetWindowsVersion() {
  TRealModeRegs regs{};
  regs.EAX = 0x1600;
  if (!CallRealModeInt(0x2F, regs)) {
    LastDosError = deDpmiCallFailed;
    return 0;
  }
  LastDosError = 0;
  // For example, 84h gives 4, and 80h gives 0, the same as no Windows.
  return regs.AL() & 0x7F;
}

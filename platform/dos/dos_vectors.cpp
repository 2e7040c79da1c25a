/*
 * Reads and sets interrupt vectors: real-mode ones through DPMI or through DOS functions 35h and
 * 25h, protected-mode ones through DPMI. Real-mode addresses travel as one dword with the segment
 * in the high word, and are split or joined around each call.
 */
#include "host/cpu/dpmi.h"
#include "host/cpu/selectors.h"
#include "platform/dos/dos_vectors.h"

namespace {

// Vector calls may come from start-up and exit paths: one record of their own.
TRealModeRegs VectorRegs;

}  // namespace

uint32_t GetRealModeVector(uint8_t IntNo) {
  uint16_t segment = 0, offset = 0;
  // A vector that really is 0000:0000 gives the same 0 as a failure.
  if (!host::GetRealModeVector(IntNo, segment, offset).Ok) return 0;
  return uint32_t(segment) << 16 | offset;
}

bool SetRealModeVector(uint8_t IntNo, uint32_t SegOfs) {
  return host::SetRealModeVector(IntNo, uint16_t(SegOfs >> 16), uint16_t(SegOfs)).Ok;
}

bool GetInterruptHandler(uint8_t IntNo, TFarPointer48& Handler) {
  host::TPmVector vector{};
  if (!host::GetProtModeVector(IntNo, vector).Ok) return false;
  Handler.Offset = vector.Offset;
  Handler.Selector = vector.Selector;
  return true;
}

bool SetProtModeVector(uint8_t IntNo, const TFarPointer48& Handler) {
  // The field orders differ: TPmVector takes the selector first, TFarPointer48 the offset.
  return host::SetProtModeVector(IntNo, host::TPmVector{Handler.Selector, Handler.Offset}).Ok;
}

bool SetInterruptHandler(uint8_t IntNo, uintptr_t CodeOffset) {
  return SetProtModeVector(IntNo, TFarPointer48{CodeOffset, host::kCodeSelector});
}

uint32_t GetDosVector(uint8_t IntNo) {
  VectorRegs = TRealModeRegs{};
  // AH is the function and AL the interrupt, so 21h gives AX 3521h; the address comes back in
  // ES:BX.
  VectorRegs.EAX = 0x3500u | IntNo;
  if (!CallDos(VectorRegs)) return 0;
  return uint32_t(VectorRegs.ES) << 16 | VectorRegs.BX();
}

bool SetDosVector(uint8_t IntNo, uint32_t SegOfs) {
  VectorRegs = TRealModeRegs{};
  VectorRegs.EAX = 0x2500u | IntNo;
  VectorRegs.DS = uint16_t(SegOfs >> 16);
  VectorRegs.EDX = SegOfs & 0xFFFF;
  return CallDos(VectorRegs);
}

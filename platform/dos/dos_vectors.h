// Interrupt vectors: real-mode ones through DPMI or DOS, protected-mode ones through DPMI.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

// Real-mode addresses are segment shl 16 + offset, 0 on failure.
struct TFarPointer48 {
  uintptr_t Offset;
  uint16_t Selector;
};
uint32_t GetRealModeVector(uint8_t IntNo);
bool SetRealModeVector(uint8_t IntNo, uint32_t SegOfs);
bool GetInterruptHandler(uint8_t IntNo, TFarPointer48& Handler);
bool SetProtModeVector(uint8_t IntNo, const TFarPointer48& Handler);
// Offset in the program's own code selector.
bool SetInterruptHandler(uint8_t IntNo, uintptr_t CodeOffset);
uint32_t GetDosVector(uint8_t IntNo);
bool SetDosVector(uint8_t IntNo, uint32_t SegOfs);

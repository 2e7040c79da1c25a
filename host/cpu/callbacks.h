#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

namespace host {

// Real-mode callbacks (DPMI 0303h): a real-mode address that enters a protected-mode routine.
// The routine gets Record, the program's own 50-byte register structure, loaded with the
// real-mode registers; Context is handed back to it as given. As under DPMI, it runs with
// interrupts disabled, SS:SP in the record points at the real-mode caller's far return address,
// and the routine itself must complete that return (take CS:IP from the stack, SP += 4).
using TRmCallbackProc = void (*)(void* record, uintptr_t context);

constexpr int kMaxCallbacks = 16;

// Without the call counting and fault injection of 0303h.
TStatus CreateCallback(TRmCallbackProc proc, void* record, uintptr_t context, uint16_t& segment, uint16_t& offset);
bool IsCallbackAddress(uint16_t segment, uint16_t offset);

// Enters the callback at segment:offset as a real-mode caller's far call would, with Regs as
// the real-mode registers; afterwards Regs holds the record as the routine left it. Fails when
// the address is no callback, or when the routine did not complete the far return.
TStatus CallRealModeCallback(uint16_t segment, uint16_t offset, TRmRegs& regs);

void ResetCallbacks();

}  // namespace host

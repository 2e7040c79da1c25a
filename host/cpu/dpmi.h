#pragma once

#include <cstdint>

#include "host/cpu/callbacks.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/regs.h"

namespace host {

// The DPMI 0.9 subset the program uses, as typed calls. Each is a host call (an interrupt
// point), counts itself for fault injection, and on failure changes nothing it was given.

// 0300h: real-mode interrupt IntNo with Regs. No stack words are copied; the host supplies the
// real-mode stack whatever SS:SP holds.
TStatus SimulateRealModeInt(uint8_t intNo, TRmRegs& regs);
// 0301h: far call of the real-mode procedure at Regs' CS:IP. Only code the host can stand in
// for runs (a registered stub recognised by its bytes, a callback, a host entry point).
TStatus CallRealModeProcedure(TRmRegs& regs);
// 0303h: a real-mode address (segment high, offset low) that enters Proc; see callbacks.h.
TStatus AllocateRealModeCallback(TRmCallbackProc proc, void* record, uintptr_t context, uint32_t& address);

// 0100h: Paragraphs of DOS memory. On failure Code is 8 and Largest the largest free block
// (in paragraphs), as DOS says; or 7 when the chain is damaged; or 8011h without a selector.
struct TDosBlock {
  uint16_t Segment;
  uint16_t Selector;
};
TStatus AllocateDosMemory(uint16_t paragraphs, TDosBlock& block, uint16_t& largest);
TStatus FreeDosMemory(uint16_t selector);                                            // 0101h
TStatus ResizeDosMemory(uint16_t selector, uint16_t paragraphs, uint16_t& largest);  // 0102h

TStatus GetSegmentBase(uint16_t selector, uintptr_t& base);  // 0006h

TStatus GetRealModeVector(uint8_t intNo, uint16_t& segment, uint16_t& offset);  // 0200h
TStatus SetRealModeVector(uint8_t intNo, uint16_t segment, uint16_t offset);    // 0201h
TStatus GetProtModeVector(uint8_t intNo, TPmVector& vector);                    // 0204h
TStatus SetProtModeVector(uint8_t intNo, TPmVector vector);                     // 0205h

// 0600h/0601h: nothing is paged here, so these only count.
TStatus LockLinearRegion(uintptr_t linear, uint32_t size);
TStatus UnlockLinearRegion(uintptr_t linear, uint32_t size);
// Ranges locked more often than unlocked.
int LockedRegionCount();

// Profile switches of the DPMI host.
void ResetDpmi(bool callbacksAvailable);

}  // namespace host

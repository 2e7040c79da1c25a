#pragma once

#include <cstdint>
#include <functional>

#include "host/cpu/regs.h"

namespace host {

// The interrupt flag. Interrupts are delivered only at interrupt points: on entry to every
// host call while the flag is set, and when it goes from clear to set. Nothing is delivered
// while it is clear; what arrives meanwhile stays pending.
void Cli();
void Sti();
bool InterruptsEnabled();
// Sets the flag to a saved state (a POPF); setting it from clear is an interrupt point.
void RestoreInterrupts(bool enabled);

namespace detail {
// The flag, and whether an interrupt point is running. Every port access is an interrupt
// point, mostly with interrupts disabled: the test is inline, so that it costs no call.
extern bool InterruptFlag;
extern bool InPoint;
void RunInterruptPoint();
}  // namespace detail

// Runs the pending work when the flag is set: the BIOS tick count, a termination request,
// pending IRQs, then every interrupt source. Not re-entered from within itself.
inline void InterruptPoint() {
  if (detail::InterruptFlag && !detail::InPoint) detail::RunInterruptPoint();
}

// An interrupt source (keyboard, mouse, signals) is pumped at every interrupt point; it may
// call DeliverIrq or a real-mode callback from there.
int AddInterruptSource(std::function<void()> pump);
void RemoveInterruptSource(int id);

// The protected-mode vector of an interrupt (DPMI 0204h/0205h). The program's handlers are
// code offsets in its code selector, that is host addresses of `void ()` functions; the
// defaults are the host's own, selector kHostCodeSelector with the interrupt number as offset.
struct TPmVector {
  uint16_t Selector;
  uintptr_t Offset;
};
TPmVector GetPmVectorEntry(uint8_t intNo);
// False for a selector that is no code selector, or a nil program offset.
bool SetPmVectorEntry(uint8_t intNo, TPmVector vector);

// What runs for an interrupt whose vector is still the host's default (the BIOS's handler).
void SetHostInterruptHandler(uint8_t intNo, std::function<void()> handler);

// IRQ n is interrupt 8+n (n < 8) or 70h+n-8. RaiseIrq makes it pending for the next point;
// DeliverIrq runs its handler now when the flag is set (else it stays pending) and says whether
// it ran. The handler runs with the flag clear, as after a hardware interrupt.
void RaiseIrq(int irq);
bool DeliverIrq(int irq);
uint8_t IrqVector(int irq);

// Clears the flag state, pending IRQs, sources, host handlers and resets every vector.
void ResetInterrupts();

}  // namespace host

/*
 * Models the interrupt flag and runs interrupt handlers at defined points of the program. RaiseIrq
 * only sets a pending bit; an interrupt point with the flag set runs the handlers of the pending
 * bits, then pumps the sources, which may deliver IRQs themselves. Both ways end in RunHandler,
 * where the vector table chooses between the program's code and a host function.
 */
#include "host/cpu/interrupts.h"

#include <map>

#include "host/cpu/clock.h"
#include "host/cpu/exit.h"
#include "host/cpu/selectors.h"

namespace host {

namespace detail {
bool InterruptFlag = true;
bool InPoint = false;
}  // namespace detail

using detail::InPoint;
using detail::InterruptFlag;

namespace {

uint16_t PendingIrqs = 0;
int NextSourceId = 1;
std::map<int, std::function<void()>> Sources;
TPmVector PmVectors[256];
std::function<void()> HostHandlers[256];

void RunHandler(uint8_t intNo) {
  const TPmVector v = PmVectors[intNo];
  // Whatever the handler does to the flag with Cli or Sti is undone when it returns.
  const bool saved = InterruptFlag;
  InterruptFlag = false;
  if (v.Selector == kCodeSelector) {
    reinterpret_cast<void (*)()>(v.Offset)();
  } else if (HostHandlers[intNo]) {
    HostHandlers[intNo]();
  }
  InterruptFlag = saved;  // the IRET restores the flags image
}

void DeliverPending() {
  for (int irq = 0; irq < 16 && InterruptFlag; ++irq) {
    if (PendingIrqs & (1u << irq)) {
      // The bit is cleared before the handler runs, so the same IRQ raised from inside it stays
      // pending instead of being lost.
      PendingIrqs = uint16_t(PendingIrqs & ~(1u << irq));
      RunHandler(IrqVector(irq));
    }
  }
}

}  // namespace

void Cli() {
  InterruptPoint();
  InterruptFlag = false;
}

void Sti() { RestoreInterrupts(true); }

bool InterruptsEnabled() { return InterruptFlag; }

void RestoreInterrupts(bool enabled) {
  InterruptFlag = enabled;
  if (enabled) InterruptPoint();
}

void detail::RunInterruptPoint() {
  if (!InterruptFlag || InPoint) return;
  // Handlers and sources make host calls, which are interrupt points too; while this is set those
  // do nothing.
  InPoint = true;
  RefreshBiosTicks();
  ActOnTerminationRequest();
  DeliverPending();
  // A source may remove itself or others while it runs: walk by id.
  for (auto it = Sources.begin(); it != Sources.end() && InterruptFlag;) {
    const int id = it->first;
    // The copy keeps the function alive when a source removes itself while running.
    std::function<void()> pump = it->second;
    pump();
    // If source 1 removes source 2, the walk goes on at 3; an iterator kept across the call could
    // point to an erased node.
    it = Sources.upper_bound(id);
  }
  // IRQs that the sources raised are delivered now, not at the next point.
  DeliverPending();
  InPoint = false;
}

int AddInterruptSource(std::function<void()> pump) {
  const int id = NextSourceId++;
  Sources[id] = std::move(pump);
  return id;
}

void RemoveInterruptSource(int id) { Sources.erase(id); }

TPmVector GetPmVectorEntry(uint8_t intNo) { return PmVectors[intNo]; }

bool SetPmVectorEntry(uint8_t intNo, TPmVector vector) {
  if (vector.Selector == kHostCodeSelector) {
    if (vector.Offset > 0xFF) return false;
  } else if (vector.Selector != kCodeSelector || vector.Offset == 0) {
    return false;
  }
  PmVectors[intNo] = vector;
  return true;
}

void SetHostInterruptHandler(uint8_t intNo, std::function<void()> handler) { HostHandlers[intNo] = std::move(handler); }

// IRQ 1 gives 9, and IRQ 12 gives 70h + 12 - 8 = 74h.
uint8_t IrqVector(int irq) { return uint8_t(irq < 8 ? 8 + irq : 0x70 + irq - 8); }

void RaiseIrq(int irq) {
  // There is one bit per IRQ, so two raises before delivery run the handler once.
  if (irq >= 0 && irq < 16) PendingIrqs = uint16_t(PendingIrqs | 1u << irq);
}

bool DeliverIrq(int irq) {
  if (irq < 0 || irq >= 16) return false;
  if (!InterruptFlag) {
    RaiseIrq(irq);
    return false;
  }
  RunHandler(IrqVector(irq));
  return true;
}

void ResetInterrupts() {
  InterruptFlag = true;
  InPoint = false;
  PendingIrqs = 0;
  Sources.clear();
  for (int n = 0; n < 256; ++n) {
    PmVectors[n] = {kHostCodeSelector, uintptr_t(n)};
    HostHandlers[n] = nullptr;
  }
}

}  // namespace host

/*
 * Passes interrupt-flag, port and time-stamp operations straight to the host layer, adding only a
 * flag save that pairs with its restore and a record of why a protected-mode interrupt failed.
 */
#include "platform/cpu.h"

#include "host/cpu/clock.h"
#include "host/cpu/extender.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/ports.h"

void DisableInterrupts() { host::Cli(); }

void EnableInterrupts() { host::Sti(); }

bool SaveInterruptState() {
  // Read before Cli clears the flag: afterwards the answer would be false for every caller, and no
  // restore would enable interrupts again.
  const bool enabled = host::InterruptsEnabled();
  host::Cli();
  return enabled;
}

void RestoreInterruptState(bool State) { host::RestoreInterrupts(State); }

uint8_t InPort8(uint16_t Port) { return host::In8(Port); }

uint16_t InPort16(uint16_t Port) { return host::In16(Port); }

void OutPort8(uint16_t Port, uint8_t Value) { host::Out8(Port, Value); }

void OutPort16(uint16_t Port, uint16_t Value) { host::Out16(Port, Value); }

void InPortString16(uint16_t Port, uint16_t* Words, uint32_t Count) { host::In16String(Port, Words, Count); }
void OutPortString16(uint16_t Port, const uint16_t* Words, uint32_t Count) { host::Out16String(Port, Words, Count); }
uint64_t ReadTimeStampCounter() { return host::ReadTsc(); }

bool ProtModeInt(uint8_t IntNo, TRealModeRegs& Regs) {
  const host::TStatus s = host::PassThroughInt(IntNo, Regs);
  // Set here on failure only, so test the return value first: a success does not clear an older
  // code here.
  if (!s.Ok) LastDpmiError = s.Code;
  return s.Ok;
}

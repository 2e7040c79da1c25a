#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/cpu/regs.h"

namespace host {

// The real-mode service dispatcher. A real-mode interrupt goes where its IVT entry points:
// - to the BIOS ROM entry of interrupt m (the default vectors): the service registered for m,
//   or nothing at all when none is (the IRET there), the record coming back unchanged;
// - to a real-mode callback (0303h): that callback;
// - to a host far entry point, or to a stub the program wrote that a later module recognises
//   by its bytes: that handler;
// - anywhere else (code we cannot run, or vector 0): refused with dpmiUnsupported.
// A service starts from the caller's flags image and changes only the bits it means to.
using TRealModeService = std::function<void(TRmRegs& regs, uint8_t* memory)>;
void SetRealModeService(uint8_t intNo, TRealModeService service);  // an empty one removes it
// The service of IntNo, so that a later module can serve some calls and pass on the rest.
TRealModeService RealModeService(uint8_t intNo);

// Real-mode code the host can stand in for. Mask, when not empty, is as long as Bytes: a 00h
// mask byte leaves its byte free (a far-call operand, say), FFh requires it.
struct TStubPattern {
  std::vector<uint8_t> Bytes;
  std::vector<uint8_t> Mask;
};
using TStubHandler = std::function<TStatus(TRmRegs& regs, uint8_t* memory, uint32_t address)>;
int RegisterRealModeStub(TStubPattern pattern, TStubHandler handler);
void UnregisterRealModeStub(int id);
// A host far procedure at a fixed address (a driver entry point).
void SetRealModeEntry(uint16_t segment, uint16_t offset, TStubHandler handler);

// Runs what is at segment:offset (a far call, or the target of a vector).
TStatus RunRealModeCode(uint16_t segment, uint16_t offset, TRmRegs& regs);
// Runs real-mode interrupt IntNo through the IVT.
TStatus DispatchRealModeInt(uint8_t intNo, TRmRegs& regs);

// The physical address of the last code that was refused, for diagnostics.
uint32_t LastRefusedAddress();

void ResetServices();

}  // namespace host

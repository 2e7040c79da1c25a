#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

namespace host {

// What the DOS extender adds to DPMI: its transfer buffer in conventional memory (Size 0
// when the profile gives it none) and plain protected-mode interrupts for calls without
// pointers, which it passes down to real mode.
struct TTransferBuffer {
  uint16_t Segment;
  uint16_t RmOffset;
  uint32_t FlatOffset;  // through the DOS-memory selector
  uint32_t Size;
};
TTransferBuffer ExtenderTransferBuffer();

// A protected-mode int IntNo for a call without pointers: reaches the same service as 0300h
// and gives back the flags image. Segment registers in Regs are not used.
TStatus PassThroughInt(uint8_t intNo, TRmRegs& regs);

void ResetExtender(uint32_t transferBufferSize);

}  // namespace host

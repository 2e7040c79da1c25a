/*
 * Keeps one transfer buffer description, set by the reset and handed out by value, and forwards
 * interrupts to the real-mode dispatcher.
 */
#include "host/cpu/extender.h"

#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/services.h"

namespace host {
namespace {

TTransferBuffer Buffer;

}  // namespace

TTransferBuffer ExtenderTransferBuffer() {
  InterruptPoint();
  return Buffer;
}

TStatus PassThroughInt(uint8_t intNo, TRmRegs& regs) {
  InterruptPoint();
  // The dispatch works on a copy, so a failed call leaves the caller's registers as they were.
  TRmRegs work = regs;
  const TStatus s = DispatchRealModeInt(intNo, work);
  if (s.Ok) regs = work;
  return s;
}

void ResetExtender(uint32_t transferBufferSize) {
  if (transferBufferSize == 0) {
    Buffer = {};
    return;
  }
  // With segment 07F0h and offset 0100h the flat offset is 7F00h + 100h = 8000h.
  Buffer = {kExtenderBufferSegment, kExtenderBufferOffset, Physical(kExtenderBufferSegment, kExtenderBufferOffset),
            transferBufferSize};
}

}  // namespace host

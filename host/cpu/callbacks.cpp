/*
 * Keeps a fixed table of real-mode callbacks and gives each slot an address in the ROM segment, 16
 * bytes apart. CreateCallback fills a slot, and CallRealModeCallback turns the address back into
 * the slot and runs its routine on a register record, as if a far call had been made.
 */
#include "host/cpu/callbacks.h"

#include <cstring>

#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"

namespace host {
namespace {

struct TCallback {
  TRmCallbackProc Proc;
  void* Record;
  uintptr_t Context;
};

TCallback Callbacks[kMaxCallbacks];

// Only the exact start of a slot in use counts: kRomCallbackBase + 32 is slot 2, + 33 is nothing.
// Gives -1 otherwise.
int CallbackIndex(uint16_t segment, uint16_t offset) {
  if (segment != kRomSegment || offset < kRomCallbackBase) return -1;
  const int delta = offset - kRomCallbackBase;
  if (delta % 16 != 0 || delta / 16 >= kMaxCallbacks) return -1;
  const int index = delta / 16;
  return Callbacks[index].Proc ? index : -1;
}

}  // namespace

TStatus CreateCallback(TRmCallbackProc proc, void* record, uintptr_t context, uint16_t& segment, uint16_t& offset) {
  if (proc == nullptr || record == nullptr) return TStatus::Failure(dpmiInvalidValue);
  for (int i = 0; i < kMaxCallbacks; ++i) {
    // A null Proc marks a free slot, which is why a null routine is refused above.
    if (Callbacks[i].Proc) continue;
    Callbacks[i] = {proc, record, context};
    segment = kRomSegment;
    offset = uint16_t(kRomCallbackBase + i * 16);
    return TStatus::Success();
  }
  return TStatus::Failure(dpmiCallbackUnavailable);
}

bool IsCallbackAddress(uint16_t segment, uint16_t offset) { return CallbackIndex(segment, offset) >= 0; }

TStatus CallRealModeCallback(uint16_t segment, uint16_t offset, TRmRegs& regs) {
  const int index = CallbackIndex(segment, offset);
  if (index < 0) return TStatus::Failure(dpmiInvalidValue);
  // A copy, so that Record stays valid below even if the routine changes the table.
  const TCallback cb = Callbacks[index];

  // The caller's far call: its return address on the host's real-mode stack.
  TRmRegs entry = regs;
  entry.SS = kHostStackSegment;
  // Room for the return address, offset below segment. The routine's far return adds 4, which
  // brings SP back to kHostStackTop, as checked below.
  entry.SP = uint16_t(kHostStackTop - 4);
  entry.CS = segment;
  entry.IP = offset;
  WriteWord(Physical(entry.SS, entry.SP), kRomReturnOffset);
  WriteWord(Physical(entry.SS, uint16_t(entry.SP + 2)), kRomSegment);

  std::memcpy(cb.Record, &entry, sizeof entry);
  const bool saved = InterruptsEnabled();
  RestoreInterrupts(false);
  cb.Proc(cb.Record, cb.Context);
  std::memcpy(&entry, cb.Record, sizeof entry);
  RestoreInterrupts(saved);

  // Real mode resumes at the record's CS:IP and SS:SP: anything but our return address would
  // run off into the callback again.
  if (entry.CS != kRomSegment || entry.IP != kRomReturnOffset || entry.SS != kHostStackSegment ||
      entry.SP != kHostStackTop)
    return TStatus::Failure(dpmiInvalidValue);
  // Reached only after a completed return; on failure the caller's registers stay as they were,
  // though the record has been overwritten.
  regs = entry;
  return TStatus::Success();
}

void ResetCallbacks() {
  for (TCallback& c : Callbacks) c = {};
}

}  // namespace host

/*
 * Carries out the DPMI calls by checking the arguments and handing the work to the arena,
 * selector, callback, vector and real-mode services. Every call that returns a TStatus first goes
 * through Enter, where a planned fault can end it before anything is changed. Results are gathered
 * in locals and copied out on success, which is how a failed call leaves the caller's data alone,
 * save for the largest block size reported with dosNoMemory. The only state kept here is the
 * callback switch and the lock counts, both set by ResetDpmi.
 */
#include "host/cpu/dpmi.h"

#include <map>
#include <utility>

#include "host/cpu/dosmem.h"
#include "host/cpu/faults.h"
#include "host/cpu/memory.h"
#include "host/cpu/selectors.h"
#include "host/cpu/services.h"

namespace host {
namespace {

bool CallbacksAvailable = true;
// Lock count by exact address and size: overlapping ranges, or the same start with another size,
// are separate entries.
std::map<std::pair<uintptr_t, uint32_t>, int> Locks;

// The entry of every call: an interrupt point, then the fault plan.
bool Enter(uint16_t function, uint16_t& code) {
  // Comes first, so pending work at an interrupt point is handled even when the call is then made
  // to fail. The code is meaningful only when this returns true.
  InterruptPoint();
  return TakeDpmiFault(function, code);
}

TStatus RunOnCopy(TRmRegs& regs, TStatus (*run)(TRmRegs&, uint8_t), uint8_t intNo) {
  // The callee may change registers before it fails, so it gets a copy that replaces the caller's
  // record only on success.
  TRmRegs work = regs;
  const TStatus s = run(work, intNo);
  if (s.Ok) regs = work;
  return s;
}

}  // namespace

TStatus SimulateRealModeInt(uint8_t intNo, TRmRegs& regs) {
  uint16_t code;
  if (Enter(0x0300, code)) return TStatus::Failure(code);
  return RunOnCopy(
      regs, [](TRmRegs& r, uint8_t n) { return DispatchRealModeInt(n, r); }, intNo);
}

TStatus CallRealModeProcedure(TRmRegs& regs) {
  uint16_t code;
  if (Enter(0x0301, code)) return TStatus::Failure(code);
  return RunOnCopy(
      regs, [](TRmRegs& r, uint8_t) { return RunRealModeCode(r.CS, r.IP, r); }, 0);
}

TStatus AllocateRealModeCallback(TRmCallbackProc proc, void* record, uintptr_t context, uint32_t& address) {
  uint16_t code;
  if (Enter(0x0303, code)) return TStatus::Failure(code);
  if (!CallbacksAvailable) return TStatus::Failure(dpmiCallbackUnavailable);
  uint16_t segment, offset;
  const TStatus s = CreateCallback(proc, record, context, segment, offset);
  // F000h:0100h, for instance, is returned as F0000100h.
  if (s.Ok) address = uint32_t(segment) << 16 | offset;
  return s;
}

TStatus AllocateDosMemory(uint16_t paragraphs, TDosBlock& block, uint16_t& largest) {
  uint16_t code;
  if (Enter(0x0100, code)) {
    // A made-up shortage still answers as DOS would: the largest block it could give, which
    // is smaller than what was asked for.
    if (code == dosNoMemory) {
      const uint16_t free = LargestFreeDosBlock();
      // With plenty free, a request for 400h answers 3FFh; with only 100h free it answers 100h.
      // Zero is handled apart because 0 - 1 would wrap to FFFFh.
      largest = paragraphs == 0 ? 0 : (free < paragraphs ? free : uint16_t(paragraphs - 1));
    }
    return TStatus::Failure(code);
  }
  // Refused after the fault check, so a zero request still counts as a call.
  if (paragraphs == 0) return TStatus::Failure(dpmiInvalidValue);
  uint16_t segment, most;
  const TStatus s = AllocateDosBlock(paragraphs, segment, most);
  if (!s.Ok) {
    // Other failures carry no size, so the caller's value stays as it was.
    if (s.Code == dosNoMemory) largest = most;
    return s;
  }
  const uint16_t selector = AllocateBlockSelector(Physical(segment, 0), uint32_t(paragraphs) * 16);
  if (selector == 0) {
    // The block is already taken from the arena; without giving it back it would be lost, as the
    // caller gets no selector to free it by.
    FreeDosBlock(segment);
    return TStatus::Failure(0x8011);  // descriptor unavailable
  }
  block = {segment, selector};
  return TStatus::Success();
}

TStatus FreeDosMemory(uint16_t selector) {
  uint16_t code;
  if (Enter(0x0101, code)) return TStatus::Failure(code);
  const uint16_t segment = BlockSelectorSegment(selector);
  if (segment == 0) return TStatus::Failure(dpmiInvalidSelector);
  const TStatus s = FreeDosBlock(segment);
  // Only after the arena has let the block go: if that fails, the selector remains valid for the
  // block that is still there.
  if (s.Ok) FreeBlockSelector(selector);
  return s;
}

TStatus ResizeDosMemory(uint16_t selector, uint16_t paragraphs, uint16_t& largest) {
  uint16_t code;
  if (Enter(0x0102, code)) return TStatus::Failure(code);
  const uint16_t segment = BlockSelectorSegment(selector);
  if (segment == 0) return TStatus::Failure(dpmiInvalidSelector);
  if (paragraphs == 0) return TStatus::Failure(dpmiInvalidValue);
  uint16_t most;
  const TStatus s = ResizeDosBlock(segment, paragraphs, most);
  // The selector value stays the same and only its limit moves. The product needs 32 bits, as
  // 1000h paragraphs are already 10000h bytes.
  if (s.Ok) SetBlockSelectorSize(selector, uint32_t(paragraphs) * 16);
  else if (s.Code == dosNoMemory) largest = most;
  return s;
}

TStatus GetSegmentBase(uint16_t selector, uintptr_t& base) {
  uint16_t code;
  if (Enter(0x0006, code)) return TStatus::Failure(code);
  uintptr_t b;
  if (!LookUpSegmentBase(selector, b)) return TStatus::Failure(dpmiInvalidSelector);
  base = b;
  return TStatus::Success();
}

TStatus GetRealModeVector(uint8_t intNo, uint16_t& segment, uint16_t& offset) {
  uint16_t code;
  if (Enter(0x0200, code)) return TStatus::Failure(code);
  // Each vector takes four bytes, offset word first: interrupt 2Fh has its offset at BCh and its
  // segment at BEh from the table's start.
  offset = ReadWord(kIvtAddress + intNo * 4u);
  segment = ReadWord(kIvtAddress + intNo * 4u + 2);
  return TStatus::Success();
}

TStatus SetRealModeVector(uint8_t intNo, uint16_t segment, uint16_t offset) {
  uint16_t code;
  if (Enter(0x0201, code)) return TStatus::Failure(code);
  WriteWord(kIvtAddress + intNo * 4u, offset);
  WriteWord(kIvtAddress + intNo * 4u + 2, segment);
  return TStatus::Success();
}

TStatus GetProtModeVector(uint8_t intNo, TPmVector& vector) {
  uint16_t code;
  if (Enter(0x0204, code)) return TStatus::Failure(code);
  vector = GetPmVectorEntry(intNo);
  return TStatus::Success();
}

TStatus SetProtModeVector(uint8_t intNo, TPmVector vector) {
  uint16_t code;
  if (Enter(0x0205, code)) return TStatus::Failure(code);
  if (!SetPmVectorEntry(intNo, vector)) return TStatus::Failure(dpmiInvalidSelector);
  return TStatus::Success();
}

TStatus LockLinearRegion(uintptr_t linear, uint32_t size) {
  uint16_t code;
  if (Enter(0x0600, code)) return TStatus::Failure(code);
  ++Locks[{linear, size}];
  return TStatus::Success();
}

TStatus UnlockLinearRegion(uintptr_t linear, uint32_t size) {
  uint16_t code;
  if (Enter(0x0601, code)) return TStatus::Failure(code);
  const auto it = Locks.find({linear, size});
  // Unlocking a range that was not locked succeeds and changes nothing. An entry goes when its
  // count reaches 0, so the map's size is the number of ranges still locked.
  if (it != Locks.end() && --it->second <= 0) Locks.erase(it);
  return TStatus::Success();
}

int LockedRegionCount() { return int(Locks.size()); }

void ResetDpmi(bool callbacksAvailable) {
  // Vectors, the arena and the fault plan are not touched here.
  CallbacksAvailable = callbacksAvailable;
  Locks.clear();
}

}  // namespace host

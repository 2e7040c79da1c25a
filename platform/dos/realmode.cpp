/*
 * Gives program code its DPMI services on top of the host layer: real-mode interrupts and far
 * calls, callbacks, DOS memory, region locks, and copies between program and conventional memory.
 * InitRealModeUnit has to run first, because it sets the selectors and the transfer buffer that
 * the copy and lock functions read. Host requests that return a status pass through Report, which
 * keeps the outcome in LastDpmiError. The copies end in FarMove, which resolves both ranges before
 * it writes and leaves LastDpmiError alone.
 */
#include "platform/dos/realmode.h"

#include <cstring>
#include <type_traits>

#include "host/cpu/dpmi.h"
#include "host/cpu/extender.h"
#include "host/cpu/selectors.h"

uint16_t DosMemorySelector = 0;
uint16_t DataSelector = 0;
uint16_t TransferBufferSegment = 0;
uint16_t TransferBufferRmOffset = 0;
uint16_t TransferBufferSelector = 0;
uintptr_t TransferBufferOffset = 0;
uint32_t TransferBufferSize = 0;
uint16_t LastDpmiError = 0;

namespace {

constexpr int kMaxCallbacks = 16;
// The index of a routine here is the context value given to the host. Slots are emptied only by
// InitRealModeUnit.
TRealModeCallback CallbackRoutines[kMaxCallbacks];

bool Report(host::TStatus s) {
  // A success clears the code, so a caller must read LastDpmiError before its next request.
  LastDpmiError = s.Ok ? 0 : s.Code;
  return s.Ok;
}

bool CallHost(TRealModeRegs& Regs, host::TStatus (*call)(host::TRmRegs&, uint16_t), uint16_t IntNo) {
  // The host supplies the real-mode stack: no stack words are passed.
  Regs.SS = 0;
  Regs.SP = 0;
  Regs.Reserved = 0;
  // The service works on a copy, so a failed call leaves the caller's record as it was.
  TRealModeRegs work = Regs;
  const host::TStatus s = call(work, IntNo);
  if (s.Ok) Regs = work;
  return Report(s);
}

// The host hands back the slot number as context, which selects the routine to run on the record.
void EnterCallback(void* record, uintptr_t context) { CallbackRoutines[context](*static_cast<TRealModeRegs*>(record)); }

bool Lock(uint16_t Selector, uintptr_t Offset, uint32_t Size, bool lock) {
  const intptr_t base = GetSegmentBase(Selector);
  // GetSegmentBase has already set LastDpmiError for the bad selector.
  if (base == -1) return false;
  const uintptr_t linear = uintptr_t(base) + Offset;
  return Report(lock ? host::LockLinearRegion(linear, Size) : host::UnlockLinearRegion(linear, Size));
}

}  // namespace

void InitRealModeUnit() {
  DataSelector = host::kDataSelector;
  DosMemorySelector = host::kDosMemorySelector;
  TransferBufferSegment = 0;
  TransferBufferRmOffset = 0;
  TransferBufferSelector = 0;
  TransferBufferOffset = 0;
  TransferBufferSize = 0;
  // A new machine starts with no callbacks.
  for (TRealModeCallback& routine : CallbackRoutines) routine = nullptr;

  const host::TTransferBuffer tb = host::ExtenderTransferBuffer();
  // A smaller extender buffer is passed over for a DOS block of 100h paragraphs, 100h * 16 = 4096
  // bytes, so a buffer that exists has at least that size.
  if (tb.Size >= 4096) {
    TransferBufferSegment = tb.Segment;
    TransferBufferRmOffset = tb.RmOffset;
    TransferBufferSelector = DosMemorySelector;
    TransferBufferOffset = tb.FlatOffset;
    TransferBufferSize = tb.Size;
    return;
  }
  const uint32_t block = AllocDosMemory(0x100);
  if (block == 0) return;  // no transfer buffer: its users fail
  // The cast keeps the segment and drops the block's own selector; the buffer is reached through
  // DosMemorySelector at segment * 16.
  TransferBufferSegment = uint16_t(block);
  TransferBufferSelector = DosMemorySelector;
  TransferBufferOffset = uintptr_t(TransferBufferSegment) * 16;
  TransferBufferSize = 4096;
}

bool CallRealModeInt(uint16_t IntNo, TRealModeRegs& Regs) {
  return CallHost(
      Regs, [](host::TRmRegs& r, uint16_t n) { return host::SimulateRealModeInt(uint8_t(n), r); }, IntNo);
}

bool CallRealModeProc(TRealModeRegs& Regs) {
  return CallHost(
      Regs, [](host::TRmRegs& r, uint16_t) { return host::CallRealModeProcedure(r); }, 0);
}

uint32_t AllocRealModeCallback(TRealModeCallback Routine, TRealModeRegs& Regs) {
  int slot = 0;
  while (slot < kMaxCallbacks && CallbackRoutines[slot] != nullptr) ++slot;
  if (Routine == nullptr || slot == kMaxCallbacks) {
    LastDpmiError = host::dpmiCallbackUnavailable;
    return 0;
  }
  uint32_t address = 0;
  // The host receives the address of Regs and the callback is never freed, so the record must
  // outlive this call. The slot is filled only after success, which leaves it free when the host
  // refuses.
  if (!Report(host::AllocateRealModeCallback(EnterCallback, &Regs, uintptr_t(slot), address))) return 0;
  CallbackRoutines[slot] = Routine;  // callbacks are never freed
  return address;
}

uint32_t AllocDosMemory(uint32_t Paragraphs) {
  if (Paragraphs > 0xFFFF) {
    LastDpmiError = host::dosNoMemory;
    return 0;
  }
  host::TDosBlock block{};
  uint16_t largest = 0;
  if (!Report(host::AllocateDosMemory(uint16_t(Paragraphs), block, largest))) return 0;
  // Selector 00A7h and segment 2000h would give 00A72000h.
  return uint32_t(block.Selector) << 16 | block.Segment;
}

bool FarMove(uint16_t SrcSelector, uintptr_t SrcOffset, uint16_t DstSelector, uintptr_t DstOffset, uint32_t Count) {
  // An empty move succeeds before any address is resolved, so its pointers may be null.
  if (Count == 0) return true;
  const uint8_t* src = host::ResolveFar(SrcSelector, SrcOffset, Count);
  uint8_t* dst = host::ResolveFar(DstSelector, DstOffset, Count);
  if (src == nullptr || dst == nullptr) return false;
  const uint32_t bytes = Count % 4, dwords = Count / 4;
  // Counted before the path is chosen, so the block copy and the loops give the same trace.
  host::TraceFarMove(bytes, dwords);
  // Apart, the moves below give what one block copy gives, and that is far quicker.
  if (dst + Count <= src || src + Count <= dst) {
    std::memcpy(dst, src, Count);
    return true;
  }
  // When the target overlaps just above the source, each byte written is read again by the next
  // step, so order and unit size shape the result.
  for (uint32_t i = 0; i < bytes; ++i) dst[i] = src[i];
  for (uint32_t i = 0; i < dwords; ++i) {
    // One dword at a time, read whole before it is written, as MOVSD does.
    uint32_t d;
    std::memcpy(&d, src + bytes + i * 4, 4);
    std::memcpy(dst + bytes + i * 4, &d, 4);
  }
  return true;
}

bool CopyToDosBuffer(uint32_t Offset, const void* Source, uint32_t Count) {
  // Subtracting avoids a wrapping sum. With a size of 4096, offset 4090 takes 6 bytes but not 7;
  // without a buffer, any nonzero count fails.
  if (Offset > TransferBufferSize || Count > TransferBufferSize - Offset) return false;
  return FarMove(DataSelector, reinterpret_cast<uintptr_t>(Source), TransferBufferSelector,
                 TransferBufferOffset + Offset, Count);
}

bool CopyFromDosBuffer(uint32_t Offset, void* Dest, uint32_t Count) {
  if (Offset > TransferBufferSize || Count > TransferBufferSize - Offset) return false;
  return FarMove(TransferBufferSelector, TransferBufferOffset + Offset, DataSelector, reinterpret_cast<uintptr_t>(Dest),
                 Count);
}

bool CopyToRealMode(const void* Source, uint32_t SegOfs, uint32_t Count) {
  // B800:0010 becomes B8000h + 10h = B8010h. The sum is not wrapped at one megabyte, so FFFF:FFFF
  // gives 10FFEFh.
  const uintptr_t flat = uintptr_t(SegOfs >> 16) * 16 + (SegOfs & 0xFFFF);
  return FarMove(DataSelector, reinterpret_cast<uintptr_t>(Source), DosMemorySelector, flat, Count);
}

bool CopyFromRealMode(uint32_t SegOfs, void* Dest, uint32_t Count) {
  const uintptr_t flat = uintptr_t(SegOfs >> 16) * 16 + (SegOfs & 0xFFFF);
  return FarMove(DosMemorySelector, flat, DataSelector, reinterpret_cast<uintptr_t>(Dest), Count);
}

intptr_t GetSegmentBase(uint16_t Selector) {
  uintptr_t base = 0;
  if (!Report(host::GetSegmentBase(Selector, base))) return -1;
  return intptr_t(base);
}

bool LockDataRegion(uintptr_t Offset, uint32_t Size) { return Lock(DataSelector, Offset, Size, true); }
bool LockCodeRegion(uintptr_t Offset, uint32_t Size) { return Lock(host::kCodeSelector, Offset, Size, true); }
bool UnlockDataRegion(uintptr_t Offset, uint32_t Size) { return Lock(DataSelector, Offset, Size, false); }
bool UnlockCodeRegion(uintptr_t Offset, uint32_t Size) { return Lock(host::kCodeSelector, Offset, Size, false); }

uint8_t* RealModePointer(uint16_t Segment, uint16_t Offset) {
  return host::ResolveFar(host::kDosMemorySelector, uintptr_t(Segment) * 16 + Offset, 1);
}

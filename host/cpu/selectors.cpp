/*
 * Keeps a fixed table of conventional-memory blocks and turns selector:offset pairs into host
 * pointers. A block selector's value encodes its table slot: AllocateBlockSelector computes it
 * from the index and FindBlock reverses that for the other functions. ResetSelectors clears both
 * the table and the copy counters.
 */
#include "host/cpu/selectors.h"

#include "host/cpu/clock.h"
#include "host/cpu/memory.h"

namespace host {
namespace {

struct TBlockDescriptor {
  bool Used;
  uint32_t Base;
  uint32_t Size;
};

// Slots are 8 apart, following the fixed selectors 87h to 9Fh; slot 511 gets 109Fh.
constexpr uint16_t kFirstBlockSelector = 0x00A7;
constexpr int kBlockSelectors = 512;

TBlockDescriptor Blocks[kBlockSelectors];
TCopyTrace Trace;

// B7h gives (B7h - A7h) / 8 = slot 2, while B8h leaves a remainder and is rejected, as is a free
// slot.
TBlockDescriptor* FindBlock(uint16_t selector) {
  if (selector < kFirstBlockSelector || (selector - kFirstBlockSelector) % 8 != 0) return nullptr;
  const int index = (selector - kFirstBlockSelector) / 8;
  if (index >= kBlockSelectors || !Blocks[index].Used) return nullptr;
  return &Blocks[index];
}

}  // namespace

void ResetSelectors() {
  for (TBlockDescriptor& b : Blocks) b = {};
  Trace = {};
}

// The lowest free slot wins, so the value of a freed selector can soon stand for another block.
uint16_t AllocateBlockSelector(uint32_t base, uint32_t size) {
  for (int i = 0; i < kBlockSelectors; ++i) {
    if (!Blocks[i].Used) {
      Blocks[i] = {true, base, size};
      return uint16_t(kFirstBlockSelector + i * 8);
    }
  }
  return 0;
}

void SetBlockSelectorSize(uint16_t selector, uint32_t size) {
  if (TBlockDescriptor* b = FindBlock(selector)) b->Size = size;
}

void FreeBlockSelector(uint16_t selector) {
  if (TBlockDescriptor* b = FindBlock(selector)) *b = {};
}

uint16_t BlockSelectorSegment(uint16_t selector) {
  const TBlockDescriptor* b = FindBlock(selector);
  return b ? uint16_t(b->Base / 16) : 0;
}

bool LookUpSegmentBase(uint16_t selector, uintptr_t& base) {
  switch (selector) {
    case kCodeSelector:
    case kDataSelector:
    case kDosMemorySelector:
    case kHostCodeSelector: base = 0; return true;
    default:
      if (const TBlockDescriptor* b = FindBlock(selector)) {
        base = b->Base;
        return true;
      }
      return false;
  }
}

uint8_t* ResolveFar(uint16_t selector, uintptr_t offset, uint32_t count) {
  uint32_t base, size;
  if (selector == kCodeSelector || selector == kDataSelector) {
    // No limit applies here, so count goes unchecked; only offset 0 is turned away.
    return offset == 0 ? nullptr : reinterpret_cast<uint8_t*>(offset);
  } else if (selector == kDosMemorySelector) {
    base = 0;
    size = kConventionalSize;
  } else if (const TBlockDescriptor* b = FindBlock(selector)) {
    base = b->Base;
    size = b->Size;
  } else {
    return nullptr;
  }
  // Testing offset first keeps size - offset from wrapping. With size 100h and offset F0h, a count
  // of 10h passes and 11h fails. The last test stops a block whose size runs past the end of the
  // array.
  if (offset > size || count > size - offset || base + offset + count > kConventionalSize) return nullptr;
  // The program may be about to read the tick count: keep it current.
  RefreshBiosTicks();
  return ConventionalMemory() + base + offset;
}

void TraceFarMove(uint32_t byteMoves, uint32_t dwordMoves) {
  Trace.ByteMoves += byteMoves;
  Trace.DwordMoves += dwordMoves;
}

TCopyTrace CopyTrace() { return Trace; }

}  // namespace host

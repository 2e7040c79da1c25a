#pragma once

#include <cstdint>

namespace host {

// How a (selector, offset) pair becomes a host address:
// - the program's code and data selectors have base 0 and no limit: the program runs in the
//   host's address space, so its offsets are host pointers (uintptr_t) and are taken as they
//   stand;
// - the DOS-memory selector and each DOS block's selector address conventional memory: their
//   base is a physical address (segment * 16) and base + offset indexes the conventional-memory
//   array, checked against the selector's limit and the array's end;
// - the host's code selector (the default protected-mode vectors) addresses nothing.
// GetSegmentBase reports these bases as linear addresses: 0 for the program's selectors and
// the physical address for the conventional ones, as on a PC where the first megabyte is
// mapped one to one.
constexpr uint16_t kCodeSelector = 0x0087;
constexpr uint16_t kDataSelector = 0x008F;
constexpr uint16_t kDosMemorySelector = 0x0097;
constexpr uint16_t kHostCodeSelector = 0x009F;

// Clears the DOS block selectors.
void ResetSelectors();

// A selector for conventional memory from Base (physical) of Size bytes; 0 when the table is full.
uint16_t AllocateBlockSelector(uint32_t base, uint32_t size);
void SetBlockSelectorSize(uint16_t selector, uint32_t size);
void FreeBlockSelector(uint16_t selector);
// The DOS block a selector stands for: its segment, or 0 when it is not a block selector.
uint16_t BlockSelectorSegment(uint16_t selector);

// DPMI 0006h without the call counting: false for an unknown selector.
bool LookUpSegmentBase(uint16_t selector, uintptr_t& base);

// The host address of Count bytes at selector:offset, or nullptr when the range lies outside
// what the selector addresses (a general-protection fault on a PC).
uint8_t* ResolveFar(uint16_t selector, uintptr_t offset, uint32_t count);

// Counters of single-byte and dword moves, fed by the far copy of the platform layer so that
// tests can see how a copy was split.
struct TCopyTrace {
  uint64_t ByteMoves;
  uint64_t DwordMoves;
};
void TraceFarMove(uint32_t byteMoves, uint32_t dwordMoves);
TCopyTrace CopyTrace();

}  // namespace host

#pragma once

#include <cstdint>

#include "host/cpu/regs.h"

namespace host {

// The DOS arena: a chain of 16-byte memory control blocks in conventional memory, as DOS keeps
// it ('M' or 'Z', owner word, size word in paragraphs), from kArenaFirstMcb to kArenaEnd.
// Allocation is first fit; the free part of a split block follows the taken part.

// Lays down the chain with FreeParagraphs free at the top (the rest is DOS's own).
void ResetDosArena(uint32_t freeParagraphs);

// On failure Code is 8 (with Largest the largest free block) or 7 (a damaged chain).
TStatus AllocateDosBlock(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
TStatus FreeDosBlock(uint16_t segment);
// Grows in place into a following free block, or shrinks; on failure Largest is the size
// the block could reach.
TStatus ResizeDosBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest);

uint16_t LargestFreeDosBlock();

// The owner word of blocks given to the program.
constexpr uint16_t kProgramOwner = 0x0FF0;

}  // namespace host

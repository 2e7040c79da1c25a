/*
 * Manages the DOS memory arena as a chain of memory control blocks held in the virtual PC's own
 * memory, where the program can also change them. Nothing is cached: the calls walk the chain from
 * kArenaFirstMcb and check each header through ReadMcb. Allocating and resizing first join
 * neighbouring free blocks, so that free space is seen in its largest pieces. ResetDosArena must
 * lay out the chain before anything else is called.
 */
#include "host/cpu/dosmem.h"

#include "host/cpu/memory.h"

namespace host {
namespace {

constexpr uint16_t kDosOwner = 0x0008;

struct TMcb {
  uint16_t Segment;  // of the MCB itself; the block starts one paragraph later
  bool Last;
  uint16_t Owner;
  uint16_t Size;
};

void WriteMcb(const TMcb& m) {
  const uint32_t a = Physical(m.Segment, 0);
  WriteByte(a, m.Last ? 'Z' : 'M');
  WriteWord(a + 1, m.Owner);
  WriteWord(a + 3, m.Size);
}

// Reads the MCB at Segment and checks that it and its block fit the arena.
bool ReadMcb(uint16_t segment, TMcb& m) {
  const uint32_t a = Physical(segment, 0);
  const uint8_t kind = ReadByte(a);
  if (kind != 'M' && kind != 'Z') return false;
  m = {segment, kind == 'Z', ReadWord(a + 1), ReadWord(a + 3)};
  // The last block must end exactly at kArenaEnd and others below it. As the next header is always
  // higher up, a walk over checked headers cannot loop.
  const uint32_t next = uint32_t(segment) + 1 + m.Size;
  return m.Last ? next == kArenaEnd : next < kArenaEnd;
}

// Joins each free block with the free blocks after it; false on a damaged chain.
bool MergeFree() {
  uint16_t seg = kArenaFirstMcb;
  for (;;) {
    TMcb m;
    if (!ReadMcb(seg, m)) return false;
    while (m.Owner == 0 && !m.Last) {
      TMcb next;
      if (!ReadMcb(uint16_t(seg + 1 + m.Size), next)) return false;
      if (next.Owner != 0) break;
      // The header of the swallowed block becomes usable space too, hence the + 1: free blocks of
      // 4 and 5 make one of 10.
      m.Size = uint16_t(m.Size + 1 + next.Size);
      m.Last = next.Last;
      WriteMcb(m);
    }
    if (m.Last) return true;
    seg = uint16_t(seg + 1 + m.Size);
  }
}

// Cuts block M to Paragraphs; the rest becomes a free block after it.
void Split(TMcb m, uint16_t paragraphs) {
  if (m.Size <= paragraphs) return;
  // The new header costs one paragraph: cutting 10 to 4 leaves a free block of 5. Cutting off a
  // single paragraph leaves a free block of size 0.
  const TMcb rest = {uint16_t(m.Segment + 1 + paragraphs), m.Last, 0, uint16_t(m.Size - paragraphs - 1)};
  m.Size = paragraphs;
  m.Last = false;
  WriteMcb(m);
  WriteMcb(rest);
}

bool FindBlock(uint16_t blockSegment, TMcb& found) {
  uint16_t seg = kArenaFirstMcb;
  for (;;) {
    TMcb m;
    if (!ReadMcb(seg, m)) return false;
    if (seg + 1 == blockSegment) return found = m, true;
    // The chain runs upwards, so once past the wanted segment the block cannot follow.
    if (m.Last || seg + 1 > blockSegment) return false;
    seg = uint16_t(seg + 1 + m.Size);
  }
}

}  // namespace

void ResetDosArena(uint32_t freeParagraphs) {
  const uint32_t whole = kArenaEnd - kArenaFirstMcb - 1;  // one MCB and everything above it
  if (freeParagraphs > whole) freeParagraphs = whole;
  if (freeParagraphs == whole) {
    WriteMcb({kArenaFirstMcb, true, 0, uint16_t(whole)});
    return;
  }
  // Two headers now share the space, so one more paragraph goes. The first block is owned by DOS
  // and fills what the caller does not want free.
  const uint16_t dos = uint16_t(whole - 1 - freeParagraphs);
  WriteMcb({kArenaFirstMcb, false, kDosOwner, dos});
  WriteMcb({uint16_t(kArenaFirstMcb + 1 + dos), true, 0, uint16_t(freeParagraphs)});
}

uint16_t LargestFreeDosBlock() {
  if (!MergeFree()) return 0;
  uint16_t largest = 0;
  uint16_t seg = kArenaFirstMcb;
  for (TMcb m; ReadMcb(seg, m); seg = uint16_t(seg + 1 + m.Size)) {
    if (m.Owner == 0 && m.Size > largest) largest = m.Size;
    if (m.Last) break;
  }
  return largest;
}

// First fit: the lowest free block that is large enough. When none is, largest tells the caller
// what could be had.
TStatus AllocateDosBlock(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
  largest = 0;
  if (!MergeFree()) return TStatus::Failure(dosArenaTrashed);
  uint16_t seg = kArenaFirstMcb;
  for (;;) {
    TMcb m;
    if (!ReadMcb(seg, m)) return TStatus::Failure(dosArenaTrashed);
    if (m.Owner == 0) {
      if (m.Size >= paragraphs) {
        Split(m, paragraphs);
        // Split worked on a copy, so the shortened size and Last flag must be read back before the
        // owner is written.
        ReadMcb(seg, m);
        m.Owner = kProgramOwner;
        WriteMcb(m);
        segment = uint16_t(seg + 1);
        return TStatus::Success();
      }
      if (m.Size > largest) largest = m.Size;
    }
    if (m.Last) return TStatus::Failure(dosNoMemory);
    seg = uint16_t(seg + 1 + m.Size);
  }
}

// A block that is already free counts as a bad one, so freeing twice fails.
TStatus FreeDosBlock(uint16_t segment) {
  TMcb m;
  if (!FindBlock(segment, m) || m.Owner == 0) return TStatus::Failure(dosBadBlock);
  m.Owner = 0;
  WriteMcb(m);
  MergeFree();
  return TStatus::Success();
}

TStatus ResizeDosBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  largest = 0;
  if (!MergeFree()) return TStatus::Failure(dosArenaTrashed);
  TMcb m;
  if (!FindBlock(segment, m) || m.Owner == 0) return TStatus::Failure(dosBadBlock);
  if (paragraphs <= m.Size) {
    Split(m, paragraphs);
    // The cut-off rest may now lie next to another free block.
    MergeFree();
    return TStatus::Success();
  }
  // The block can grow only upwards in place. Reach is its size plus a free neighbour with its
  // header: 10 and a free 5 reach 16.
  uint32_t reach = m.Size;
  TMcb next{};
  if (!m.Last && ReadMcb(uint16_t(m.Segment + 1 + m.Size), next) && next.Owner == 0) {
    reach += 1 + next.Size;
  }
  if (paragraphs > reach) {
    largest = uint16_t(reach);
    return TStatus::Failure(dosNoMemory);
  }
  // Swallow the free neighbour, then give back what is not needed.
  m.Size = uint16_t(reach);
  // Getting here means growth, which is possible only if next was read and is free; its Last flag
  // therefore applies to the joined block.
  m.Last = next.Last;
  WriteMcb(m);
  Split(m, paragraphs);
  return TStatus::Success();
}

}  // namespace host

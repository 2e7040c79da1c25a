/*
 * Keeps runs of clusters, each with a start, a length and a value, and answers which run holds a
 * cluster, where the next fragment lies and where a chain begins. Records are appended and keep
 * their entry numbers, while a second array lists those numbers in order of start for the halving
 * searches. Positions in that order and entry numbers are therefore different things, and
 * EntryAtPos turns the first into the second. The chain functions step by entry number, so the
 * fragments of a chain must be inserted one after another.
 */
#include "fs/extent_map.h"

#include <cstring>

#include "platform/memblock.h"

TExtentMap::~TExtentMap() {
  FreeBlock(Sorted);
  FreeBlock(Entries);
}

// Allocates 1572864 bytes for the index and 3538944 for the records. If only one of the two
// succeeds, it stays held until the destructor frees it.
bool TExtentMap::Init() {
  Count = 0;
  Sorted = static_cast<uint32_t*>(AllocBlock(ExtentMapCapacity * int32_t(sizeof(uint32_t))));
  Entries = static_cast<uint8_t*>(AllocBlock(ExtentMapCapacity * ExtentMapEntrySize));
  return Sorted != nullptr && Entries != nullptr;
}

int32_t TExtentMap::GetField(int32_t Entry, int32_t K) const {
  if (Entry < 0 || Entry >= Count || K < emStart || K > emValue) return 0;
  // Fields are stored low byte first: field emValue of entry 2 begins at byte 2 * 9 + 2 * 3 = 24.
  const uint8_t* p = Entries + Entry * ExtentMapEntrySize + K * 3;
  return int32_t(p[0]) | int32_t(p[1]) << 8 | int32_t(p[2]) << 16;
}

bool TExtentMap::SetField(int32_t Entry, int32_t K, int32_t Value) {
  if (Entry < 0 || Entry >= Count || K < emStart || K > emValue) return false;
  if (Value < 0 || Value > ExtentMapFieldLimit) return false;
  uint8_t* p = Entries + Entry * ExtentMapEntrySize + K * 3;
  p[0] = uint8_t(Value);
  p[1] = uint8_t(Value >> 8);
  p[2] = uint8_t(Value >> 16);
  return true;
}

int32_t TExtentMap::EntryAtPos(int32_t Position) const {
  if (Position < 0 || Position >= Count) return -1;
  return int32_t(Sorted[Position]);
}

// With starts 10, 20, 30, cluster 20 gives 1, 25 gives 2 and 40 gives 3, which is Count. Among
// equal starts it returns whichever the halving meets first.
int32_t TExtentMap::FindInsertPos(int32_t StartCluster) const {
  int32_t Low = 0, High = Count;
  while (Low < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    const int32_t s = StartAtPos(Mid);
    if (s == StartCluster) return Mid;
    if (s < StartCluster) Low = Mid + 1;
    else High = Mid;
  }
  return Low;
}

// Low moves only to positions whose start is not above Cluster. With starts 10, 20, 30, cluster 25
// gives 1. Position 0 itself is never compared, so cluster 5 gives 0 as well, and callers must
// check that the run really holds the cluster.
int32_t TExtentMap::Floor(int32_t Cluster, bool StopAtEqual) const {
  int32_t Low = 0, High = Count;
  while (Low + 1 < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    const int32_t s = StartAtPos(Mid);
    if (StopAtEqual && s == Cluster) return Mid;
    if (Cluster < s) High = Mid;
    else Low = Mid;
  }
  return Low;
}

int32_t TExtentMap::FindFloor(int32_t Cluster) const { return Floor(Cluster, false); }

// The search may stop at any of several equal starts; the walk to the right then reaches the last
// of them.
int32_t TExtentMap::FindFloorLast(int32_t Cluster) const {
  int32_t Position = Floor(Cluster, true);
  while (Position + 1 < Count && StartAtPos(Position + 1) <= Cluster) Position++;
  return Position;
}

int32_t TExtentMap::Insert(int32_t StartCluster, int32_t Length, int32_t Value) {
  if (Count >= ExtentMapCapacity) return -1;
  // The fields hold 24 bits: a run that does not fit is refused, never cut short.
  if (StartCluster < 0 || Length < 0 || Value < 0 || Value > ExtentMapFieldLimit) return -1;
  // A run may end exactly at cluster FFFFFFh: start FFFFFFh with length 1 fits, with length 2 it
  // does not. The 64-bit sum cannot overflow.
  if (int64_t{StartCluster} + Length > int64_t{ExtentMapFieldLimit} + 1 || Length > ExtentMapFieldLimit) return -1;
  const int32_t Position = FindInsertPos(StartCluster);
  // Only the index shifts; the records stay put, so entry numbers and hints already given out
  // remain valid.
  std::memmove(Sorted + Position + 1, Sorted + Position, size_t(Count - Position) * sizeof(uint32_t));
  Sorted[Position] = uint32_t(Count);
  // Count must grow before the fields are set, because SetField refuses an entry that is not below
  // Count.
  const int32_t Entry = Count++;
  SetField(Entry, emStart, StartCluster);
  SetField(Entry, emLength, Length);
  SetField(Entry, emValue, Value);
  return Position;
}

// A Hint within range is taken as the entry for Cluster without a search, so it must come from an
// earlier call for this cluster or be -1.
int32_t TExtentMap::NextRun(int32_t& Cluster, int32_t& Hint, int32_t Limit, int32_t Mode) const {
  if (Count == 0) {
    Hint = -1;
    if (Mode == emUsedRun) {
      Cluster = -1;
      return 0;
    }
    Cluster = 0;
    return Limit;
  }
  if (Hint < 0 || Hint >= Count) Hint = EntryAtPos(FindFloor(Cluster));
  // Below the first entry's start the floor search still lands on it: that is a gap.
  if (Cluster >= Start(Hint) && Cluster < End(Hint)) {
    if (Mode == emAnyRun) Mode = emUsedRun;
    if (Mode != emUsedRun) {
      Cluster = -1;
      return 0;
    }
    // Only the rest of the run counts: for clusters 100 to 109, starting at 103 gives 7.
    const int32_t Length = End(Hint) - Cluster;
    if ((GetField(Hint, emValue) & emLastFragment) != 0) {
      Cluster = emChainEnd;
      Hint = -1;
      return Length;
    }
    // The next fragment is the next entry by number, wherever its start sorts. Running out of
    // entries, or meeting the first fragment of another chain, ends this chain too.
    Hint++;
    if (Hint >= Count) {
      Cluster = emChainEnd;
      Hint = -1;
    } else if ((GetField(Hint, emValue) & emFirstFragment) != 0) {
      Cluster = emChainEnd;
    } else {
      Cluster = Start(Hint);
    }
    return Length;
  }
  Hint = -1;
  if (Mode == emAnyRun) Mode = emFreeRun;
  if (Mode != emFreeRun) {
    Cluster = -1;
    return 0;
  }
  int32_t Length = Limit;
  const int32_t Position = FindInsertPos(Cluster);
  if (Position < Count) {
    // The gap ends at the next start: from cluster 103 with a run at 110 it is 7, or 5 when Limit
    // is 5.
    const int32_t Gap = StartAtPos(Position) - Cluster;
    if (Gap < Length) Length = Gap;
  }
  Cluster = 0;
  return Length;
}

int32_t TExtentMap::ChainHead(int32_t Cluster, int32_t& Hint, int32_t& OwnerStart) const {
  Hint = Count == 0 ? -1 : Hint;
  OwnerStart = -1;
  if (Count == 0) return -1;
  if (Hint < 0 || Hint >= Count) Hint = EntryAtPos(FindFloorLast(Cluster));
  if (Cluster < Start(Hint) || Cluster >= End(Hint)) {
    Hint = -1;
    return -1;
  }
  const int32_t Value = GetField(Hint, emValue);
  // A later fragment's number is its distance from the head: entry 7 with number 2 leads back to
  // entry 5. A first fragment is the head already, and its low bits name the owner.
  if ((Value & emFirstFragment) == 0) Hint -= Value & emNumberMask;
  // A fragment number reaching before the first entry can only come from a damaged map.
  if (Hint < 0) {
    Hint = -1;
    return -1;
  }
  const int32_t Head = Start(Hint);
  Hint = GetField(Hint, emValue) & emNumberMask;
  // An owner number that is not below Count gives -1 here, while the head found is still returned.
  OwnerStart = Hint < Count ? Start(Hint) : -1;
  return Head;
}

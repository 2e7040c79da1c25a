/*
 * Keeps the two bounded tables behind the NTFS scan. Vote entries stay sorted by descending votes
 * because AddVotes moves the changed entry up, and CountStrongVotes and GetStrongVote rely on that
 * order to read strong values from the front. Index records are kept sorted for binary search:
 * FindIndxRecord gives the position that InsertIndxRecord then needs, with no change to the table
 * in between.
 */
#include "partitions/scan/ntfs_votes.h"

#include <cstring>

void InitVoteTable(TVoteTable& Table, int32_t Capacity) {
  std::memset(&Table, 0, sizeof Table);
  // The capacity is held to the array's size, which leaves one more slot for "other".
  Table.Capacity = Capacity < 0 ? 0 : Capacity > NtfsVoteCapacity ? NtfsVoteCapacity : Capacity;
}

int32_t FindVote(const TVoteTable* Table, int32_t Value) {
  if (Table == nullptr) return -1;
  for (int32_t i = 0; i < Table->Count; i++)
    if (Table->Entries[i].Value == Value) return i;
  return -1;
}

void AddVotes(TVoteTable& Table, int32_t Value, int32_t N, uint8_t Flag) {
  if (Table.Capacity <= 0) return;
  TVoteEntry* E = Table.Entries;
  TVoteEntry& Other = Table.Entries[Table.Capacity];
  int32_t i = FindVote(&Table, Value);
  if (i >= 0) {
    E[i].Votes += N;
  } else if (Table.Count < Table.Capacity) {
    i = Table.Count++;
    E[i] = {Value, N, Flag, 0};
  } else {
    if (N < E[Table.Count - 1].Votes) {
      Other.Votes += N;
      return;
    }
    // The entry replaced is the highest one with no more votes than N, not simply the last; its
    // votes move to "other".
    i = Table.Count - 1;
    while (i > 0 && E[i - 1].Votes <= N) i--;
    Other.Votes += E[i].Votes;
    E[i] = {Value, N, Flag, 0};
  }
  // Up past every entry with fewer or equal votes: the latest change comes first on a tie.
  const TVoteEntry Moved = E[i];
  while (i > 0 && E[i - 1].Votes <= Moved.Votes) {
    E[i] = E[i - 1];
    i--;
  }
  E[i] = Moved;
}

int32_t GetVotes(const TVoteTable* Table, int32_t Value) {
  const int32_t i = FindVote(Table, Value);
  return i < 0 ? 0 : Table->Entries[i].Votes;
}

uint8_t GetVoteFlag(const TVoteTable* Table, int32_t Value) {
  const int32_t i = FindVote(Table, Value);
  return i < 0 ? 0 : Table->Entries[i].Flag;
}

void SetVoteFlag(TVoteTable* Table, int32_t Value, uint8_t Flag) {
  const int32_t i = FindVote(Table, Value);
  if (i >= 0) Table->Entries[i].Flag = Flag;
}

int32_t CountStrongVotes(const TVoteTable* Table) {
  if (Table == nullptr) return 0;
  int32_t n = 0;
  while (n < Table->Count && Table->Entries[n].Votes >= 2) {
    // Only the entry directly before counts: 40, 2, 2 gives 1, but 33, 3, 2 gives 3.
    if (n > 0 && Table->Entries[n].Votes == 2 && Table->Entries[n - 1].Votes > 32) break;
    n++;
  }
  return n;
}

int32_t GetStrongVote(const TVoteTable* Table, int32_t I) {
  if (Table == nullptr || I < 0 || I >= Table->Count || Table->Entries[I].Votes < 2) return -1;
  return Table->Entries[I].Value;
}

namespace {

// Compares as unsigned, so folder -1 sorts behind the others.
int CompareIndx(const TIndxEntry& A, uint32_t Folder, uint32_t Sequence, uint32_t Sector) {
  if (uint32_t(A.Folder) != Folder) return uint32_t(A.Folder) < Folder ? -1 : 1;
  if (A.Sequence != Sequence) return A.Sequence < Sequence ? -1 : 1;
  if (uint32_t(A.Sector) != Sector) return uint32_t(A.Sector) < Sector ? -1 : 1;
  return 0;
}

}  // namespace

int32_t FindIndxRecord(const TIndxEntry* Table, int32_t Count, int32_t Folder, uint16_t Sequence, int32_t Sector,
                       int32_t& Insert) {
  int32_t Low = 0, High = Count;
  while (Low < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    const int c = CompareIndx(Table[Mid], uint32_t(Folder), Sequence, uint32_t(Sector));
    if (c == 0) {
      Insert = Mid;
      return Mid;
    }
    if (c < 0) Low = Mid + 1;
    else High = Mid;
  }
  Insert = Low;
  return -1;
}

void InsertIndxRecord(TIndxEntry* Table, int32_t& Count, int32_t Position, const TIndxEntry& Entry) {
  // An entry that belongs behind the end of a full table is not stored.
  if (Position < 0 || Position >= NtfsIndxTableSize || Position > Count) return;
  // In a full table the last entry is left out of the move and so overwritten.
  const int32_t Moved = (Count < NtfsIndxTableSize ? Count : NtfsIndxTableSize - 1) - Position;
  if (Moved > 0) std::memmove(Table + Position + 1, Table + Position, size_t(Moved) * sizeof(TIndxEntry));
  Table[Position] = Entry;
  if (Count < NtfsIndxTableSize) Count++;
}

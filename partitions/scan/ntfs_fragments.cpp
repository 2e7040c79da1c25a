/*
 * Keeps the table of MFT fragments and decides which of them belong to a volume. AddFragment
 * stores entries in order of discovery and keeps Order sorted beside them, so an index stays valid
 * while the table grows. MarkMatchingFragments then clears Selected on fragments that contradict a
 * candidate, and BuildVolumeFromFragments lists the remaining ones by first record number. The
 * table owns the votes and arrays its entries point to until FreeFragments releases them.
 */
#include "partitions/scan/ntfs_fragments.h"

#include <cstdlib>

// Where fragments overlap, the lowest index wins, not the nearest start.
int32_t FindFragmentAt(const TFragmentTable& Table, uint32_t Sector) {
  for (int32_t i = 0; i < Table.Count; i++) {
    const TMftFragment& F = Table.Items[i];
    if (Sector >= F.StartSector && Sector < FragmentEnd(F)) return i;
  }
  return -1;
}

// The votes come from new and the arrays from malloc, so each needs its own release. Clearing
// pointers and counts makes a second call harmless.
void FreeFragment(TMftFragment& Fragment) {
  delete Fragment.StartVotes;
  std::free(Fragment.FolderNumbers);
  std::free(Fragment.IndexRuns);
  Fragment.StartVotes = nullptr;
  Fragment.FolderNumbers = nullptr;
  Fragment.IndexRuns = nullptr;
  Fragment.FolderCount = Fragment.IndexRunCount = 0;
}

void FreeFragments(TFragmentTable& Table) {
  for (int32_t i = 0; i < Table.Count; i++) FreeFragment(Table.Items[i]);
  Table.Count = 0;
}

// Ownership leaves the caller on every path. After a successful add the caller's struct still
// holds the same pointers as the table's copy, so it must not be freed too.
int32_t AddFragment(TFragmentTable& Table, TMftFragment& Fragment) {
  for (int32_t i = 0; i < Table.Count; i++) {
    const TMftFragment& F = Table.Items[i];
    if (F.StartSector == Fragment.StartSector && F.RecordSectors == Fragment.RecordSectors &&
        F.Count == Fragment.Count) {
      FreeFragment(Fragment);
      return i;
    }
  }
  if (Table.Count >= NtfsMaxFragments) {
    FreeFragment(Fragment);
    return -1;
  }
  const int32_t Index = Table.Count++;
  Table.Items[Index] = Fragment;
  int32_t p = Index;
  // One insertion sort step; equal starts keep their order of arrival. Adding starts 2000, 1000,
  // 3000 leaves Order as 1, 0, 2.
  while (p > 0 && Table.Items[Table.Order[p - 1]].StartSector > Fragment.StartSector) {
    Table.Order[p] = Table.Order[p - 1];
    p--;
  }
  Table.Order[p] = Index;
  return Index;
}

namespace {

bool SameOrOpen(uint32_t A, uint32_t B) { return A == B || A == 0 || B == 0; }

}  // namespace

bool FragmentMatchesVolume(const TMftFragment& F, const TNtfsCandidate& P, bool Strict) {
  if (F.FirstMft == -1) return false;
  const int32_t Strong = CountStrongVotes(F.StartVotes);
  // With no record size to compare, only strong votes for a start can tie the fragment to a
  // volume.
  if (P.RecordSectors == 0 && Strong == 0) return false;
  if (!SameOrOpen(F.ClusterSectors, P.ClusterSectors) || !SameOrOpen(F.RecordSectors, P.RecordSectors) ||
      !SameOrOpen(F.IndexSectors, P.IndexSectors))
    return false;
  // A fragment with strong votes has an opinion on the start, so the candidate's start needs at
  // least two of its votes. One without strong votes is not held to this.
  if (Strong > 0 && P.StartSector != -1 && GetVotes(F.StartVotes, P.StartSector) < 2) return false;
  if (!Strict) return true;
  if (F.ClusterOffset != -1 && P.ClusterOffset != -1 && F.ClusterOffset != P.ClusterOffset) return false;
  return P.StartSector == -1 || uint32_t(P.StartSector) < F.StartSector;
}

// Only ever clears Selected, so a fragment dropped for one candidate stays out until the flag is
// set again elsewhere.
void MarkMatchingFragments(const TNtfsCandidate& P, TFragmentTable& Table) {
  for (int32_t i = 0; i < Table.Count; i++) {
    TMftFragment& F = Table.Items[i];
    if (F.FirstMft == -1 || (P.StartSector == -1 && CountStrongVotes(F.StartVotes) > 0) ||
        !FragmentMatchesVolume(F, P, false))
      F.Selected = 0;
  }
}

namespace {

void AddMatchedFragment(TMatchedFragments& List, const TFragmentTable& Table, int32_t Index, int32_t& RecordTotal) {
  const TMftFragment& F = Table.Items[Index];
  int32_t p = 0;
  while (p < List.Count && Table.Items[List.Items[p]].FirstMft <= F.FirstMft) p++;
  // The records of F that no listed fragment covers: walk the listed ones by first number.
  int64_t Low = F.FirstMft, High = int64_t(F.FirstMft) + F.Count, Fresh = 0;
  // Relies on the list being sorted by first number. With records 10 to 19 listed, adding 0 to 14
  // counts the gap 0 to 9, moves Low to 20 and ends with Fresh = 10.
  for (int32_t i = 0; i < List.Count && Low < High; i++) {
    const TMftFragment& G = Table.Items[List.Items[i]];
    const int64_t GLow = G.FirstMft, GHigh = int64_t(G.FirstMft) + G.Count;
    if (GHigh <= Low) continue;
    if (GLow >= High) break;
    if (GLow > Low) Fresh += GLow - Low;
    if (GHigh > Low) Low = GHigh;
  }
  if (Low < High) Fresh += High - Low;
  for (int32_t i = List.Count; i > p; i--) List.Items[i] = List.Items[i - 1];
  List.Items[p] = Index;
  List.Count++;
  List.Covered += int32_t(Fresh);
  const int64_t End = int64_t(F.FirstMft) + F.Count;
  if (End > List.HighestEnd) List.HighestEnd = int32_t(End);
  // A record count noted in the fragment can raise the end beyond the records found; one too large
  // for int32_t is ignored.
  if (int64_t(F.MftRecords) > List.HighestEnd && F.MftRecords <= INT32_MAX) List.HighestEnd = int32_t(F.MftRecords);
  RecordTotal += int32_t(F.Count);
}

}  // namespace

// Each table index is added at most once, so the list, which has the table's capacity, cannot
// overflow.
void BuildVolumeFromFragments(TMatchedFragments& List, TFragmentTable& Table, int32_t& RecordTotal) {
  List.Count = List.Covered = List.HighestEnd = 0;
  RecordTotal = 0;
  for (int32_t i = 0; i < Table.Count; i++) {
    TMftFragment& F = Table.Items[i];
    if (!F.Selected) continue;
    if (F.FirstMft == -1) {
      F.Selected = 0;
      continue;
    }
    AddMatchedFragment(List, Table, i, RecordTotal);
  }
}

/*
 * Manages the life of a device's scan state and works out what its window shows.
 * EnsureNtfsScanState makes the state and hangs it on the partition information, where later calls
 * find it; DisposeNtfsScanState takes down the window first, then the tables, then the state
 * itself. The counting functions only read the state, while AddStartCandidate and
 * CandidateSizeFromFragments change candidates.
 */
#include "partitions/scan/ntfs_scan_device.h"

#include <new>

#include "partitions/scan/ntfs_record_checks.h"
#include "partitions/scan/ntfs_scan_parts.h"

bool EnsureNtfsScanState(TPartitionInfo& Info) {
  if (Info.NtfsScan != nullptr) return true;
  if (Info.Disk == nullptr) return false;
  auto* State = new (std::nothrow) TNtfsScanState{};
  if (State == nullptr) return false;
  if (!PrepareNtfsScan(*State, *Info.Disk)) {
    delete State;
    return false;
  }
  // Stored only after PrepareNtfsScan succeeded, so a failed attempt leaves Info.NtfsScan null and
  // can be repeated.
  Info.NtfsScan = State;
  return true;
}

void DisposeNtfsScanState(TNtfsScanState* State) {
  if (State == nullptr) return;
  TNtfsScanWindow* Window = State->Window;
  // Cleared before Dispose(), so whatever the window runs while closing finds no window in the
  // state.
  State->Window = nullptr;
  if (Window != nullptr) Window->Dispose();
  FreeNtfsScanState(*State);
  delete State;
}

uint32_t NtfsScanBufferSectors(uint32_t BytesPerSector) {
  if (BytesPerSector == 0) return 0;
  return (NtfsScanRecordMax + BytesPerSector - 1) / BytesPerSector;
}

uint32_t CountNtfsScannedSectors(const TNtfsScanState& State) {
  const uint64_t First = State.RangeFirst, Last = State.RangeLast, Size = Last + 1 - First;
  // Must come before the divisions below: a finished scan may have a Step of 0.
  if (IsNtfsScanComplete(State)) return uint32_t(Size);
  const uint64_t s = State.Step, P = State.PassFirst, N = State.NextSector;
  // With First 0, Last 4095, Step 1024, PassFirst 0, NextSector 2048 and Block 128: 4096 / 1024 =
  // 4, less 1, plus 2 makes 5 positions of 64 sectors, 320.
  uint64_t v = P < First ? Size / s : P < Last ? (Last + 1 - P) / s : 0;
  if (v > 0) v--;
  if (N > P) v += (N - P) / s;
  v *= State.Block / 2;
  return uint32_t(v < Size ? v : Size);
}

void CountIndxFolders(const TNtfsScanState& State, uint32_t& Groups, uint32_t& Entries) {
  Groups = Entries = 0;
  const int32_t Count = State.Indx != nullptr ? State.IndxCount : 0;
  int32_t i = 0;
  while (i < Count) {
    const TIndxEntry& E = State.Indx[i];
    const bool InRange = uint32_t(E.Sector) >= State.RangeFirst && uint32_t(E.Sector) <= State.RangeLast;
    if (!InRange) {
      i++;
      continue;
    }
    Groups++;
    // Neighbours of the same folder count even outside the range; the grouping relies on a
    // folder's records lying together.
    while (i < Count && State.Indx[i].Folder == E.Folder && State.Indx[i].Sequence == E.Sequence) {
      Entries++;
      i++;
    }
  }
}

void CandidateSizeFromFragments(TNtfsCandidate& Candidate, const TFragmentTable& Table) {
  for (int32_t i = 0; i < Table.Count; i++) {
    const TMftFragment& F = Table.Items[i];
    if (!F.Selected) continue;
    // Computed in 64 bits and capped, because the product of two 32-bit values can exceed
    // SectorCount.
    const uint64_t Size = uint64_t(F.ClusterSectors) * (uint64_t(F.HighestCluster) + 1);
    const uint32_t Capped = Size > UINT32_MAX ? UINT32_MAX : uint32_t(Size);
    if (Candidate.SectorCount < Capped) Candidate.SectorCount = Capped;
  }
}

int32_t AddStartCandidate(TNtfsScanState& State, uint32_t Start, bool Evaluate) {
  if (Evaluate && GetVotes(&State.StartVotes, int32_t(Start)) == 0) EvaluateStartSector(State, Start, 0);
  int32_t i = 0;
  while (i < State.CandidateCount && State.Candidates[i].StartSector != int32_t(Start) &&
         State.Candidates[i].RecordSectors != 0)
    i++;
  if (i >= NtfsMaxCandidates) return -1;
  TNtfsCandidate& C = State.Candidates[i];
  // A reused start-only slot is rewritten whole but leaves the count alone; only the end slot
  // raises it.
  if (i == State.CandidateCount || C.RecordSectors == 0) {
    C = TNtfsCandidate{0, 0, 0, -1, int32_t(Start), 0};
    if (i == State.CandidateCount) State.CandidateCount++;
  }
  return i;
}

// How folders and index records vote for volume starts, and the candidates the votes give.
#include <cstring>

#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "partitions/scan/ntfs_record_checks.h"
#include "partitions/scan/ntfs_scan_parts.h"
#include "partitions/scan/ntfs_scan_progress.h"

// Tests Start as the volume's first sector by counting the folders whose first index record lies
// where their run would then put it. It returns 0 without reading anything when over half of the
// fragment's folders have passed already, or when the cluster size or first MFT number is unknown.
// The disk path overwrites State.Record.
int32_t CountFolderConfirmations(TNtfsScanState& State, TMftFragment& F, uint32_t Start) {
  if (F.FolderCount == 0 || F.Passed > F.FolderCount / 2 || F.ClusterSectors == 0 || F.FirstMft == -1) return 0;
  const uint32_t Folders = F.FolderCount < F.IndexRunCount ? F.FolderCount : F.IndexRunCount;
  int32_t Confirmed = 0;
  TEngineReports* Reports = State.Disk->Reports;
  // The fragment's place in the table names it in the progress text.
  const TFragmentTable* Table = State.Fragments;
  const uintptr_t At = uintptr_t(&F), First = Table != nullptr ? uintptr_t(Table->Items) : 0;
  // F need not be an element of the table; a fragment held elsewhere is reported as number 0.
  const bool Listed = Table != nullptr && At >= First && At < First + size_t(Table->Count) * sizeof(TMftFragment);
  const int32_t Index = Listed ? int32_t((At - First) / sizeof(TMftFragment)) : 0;
  for (uint32_t j = 0; j < Folders; j++) {
    if (Reports != nullptr) ReportStartCheck(*Reports, Index, j + 1, Folders);
    const TFolderRun Run = F.IndexRuns[j];
    // Start 2048, 8-sector clusters and LCN 100 give sector 2848. A negative LCN becomes a huge
    // offset here and is refused on the next line.
    const uint64_t Sector = Start + uint64_t(F.ClusterSectors) * uint32_t(Run.FirstLcn);
    if (Run.FirstLcn < 0 || Sector > State.LastSector) continue;
    int32_t Insert = 0;
    // A record already met at that sector confirms the folder without a disk read.
    if (FindIndxRecord(State.Indx, State.IndxCount, F.FolderNumbers[j], Run.Sequence, int32_t(Sector), Insert) >= 0) {
      Confirmed++;
      continue;
    }
    uint32_t Size = 0;
    uint16_t Sequence = 0;
    // A record read from disk counts when it is the index's first (VCN 0) and names the same
    // folder with the same sequence number; a reused folder number fails on the sequence.
    if (ReadIndxAt(*State.Disk, uint32_t(Sector), State.Record, Size) && IndxRecordVcn(State.Record) == 0 &&
        IndxParentReference(State.Record, Size, Sequence) == F.FolderNumbers[j] && Sequence == Run.Sequence)
      Confirmed++;
  }
  if (Reports != nullptr && Folders > 0) Reports->Progress(nullptr, nullptr);
  return Confirmed;
}

// Turns the records already met for one folder into votes: a record at y votes for y minus the
// folder's index offset, so 2848 with an offset of 800 votes for 2048. The caller supplies the
// table, and nothing is read from disk.
void VoteFromIndxTable(TNtfsScanState& State, uint32_t ClusterSectors, int32_t Folder, uint16_t Sequence, int32_t Lcn,
                       TVoteTable& Votes) {
  if (ClusterSectors == 0 || Lcn < 0) return;
  const uint64_t Offset = uint64_t(ClusterSectors) * uint32_t(Lcn);
  int32_t i = 0;
  // Sector 0 sorts before the folder's other entries, so whether or not it is found, i ends at the
  // first entry of this folder and sequence.
  FindIndxRecord(State.Indx, State.IndxCount, Folder, Sequence, 0, i);
  for (; i < State.IndxCount && State.Indx[i].Folder == Folder && State.Indx[i].Sequence == Sequence; i++) {
    const uint32_t y = uint32_t(State.Indx[i].Sector);
    // The range applies to the record's sector, not to the start it votes for, which may lie
    // before the range.
    if (Offset <= y && y >= State.RangeFirst && y <= State.RangeLast) AddVotes(Votes, int32_t(y - Offset), 1, 0);
  }
}

// Brings the scan-wide votes for Start up to the best support found in one fragment, or to Minimum
// if that is higher. The entry's flag records that the folder checks were made, so a later call
// can only raise the votes through its Minimum.
void EvaluateStartSector(TNtfsScanState& State, uint32_t Start, int32_t Minimum) {
  const int32_t Present = FindVote(&State.StartVotes, int32_t(Start));
  if (Present < 0 || State.StartVotes.Entries[Present].Flag == 0) {
    TFragmentTable& Table = *State.Fragments;
    for (int32_t i = 0; i < Table.Count; i++) {
      TMftFragment& F = Table.Items[i];
      if (F.StartVotes == nullptr) continue;
      const int32_t Had = GetVotes(F.StartVotes, int32_t(Start));
      // Fragments that already give this start 2 votes, or have more than half their folders
      // passed, are spared the disk reads.
      if (Had < 2 && F.Passed <= F.FolderCount / 2) {
        const int32_t n = CountFolderConfirmations(State, F, Start);
        if (n > Had) {
          AddVotes(*F.StartVotes, int32_t(Start), n - Had, 0);
          // A single confirmation earns a vote but does not count towards Passed.
          if (n > 1) F.Passed += uint32_t(n);
        }
        if (n > Minimum) Minimum = n;
      }
      if (Had > Minimum) Minimum = Had;
    }
  }
  const int32_t Votes = GetVotes(&State.StartVotes, int32_t(Start));
  // An absent start is entered even with 0 votes, so that there is an entry to carry the flag. A
  // full table may still turn it away, and the flag is then not kept.
  if (Votes < Minimum || Present < 0) AddVotes(State.StartVotes, int32_t(Start), Minimum - Votes, 1);
  // AddVotes leaves the flag of an existing entry alone, so it has to be set separately.
  SetVoteFlag(&State.StartVotes, int32_t(Start), 1);
}

namespace {

// Works out which volume start the index record at sector x implies for this fragment, or -1 if
// the folder's MFT number is outside the fragment, the sequence differs or the start makes no
// sense. May overwrite State.Record.
int32_t StartFromIndx(TNtfsScanState& State, TMftFragment& F, int32_t Folder, uint16_t Sequence, uint32_t x) {
  const uint32_t c = F.ClusterSectors;
  if (F.FolderNumbers == nullptr || F.StartVotes == nullptr || c == 0 || F.FirstMft == -1) return -1;
  if (Folder < F.FirstMft || int64_t(Folder) >= int64_t(F.FirstMft) + F.Count) return -1;
  int32_t Lcn = -1;
  uint16_t Own = 0;
  uint32_t j = 0;
  while (j < F.FolderCount && F.FolderNumbers[j] != Folder) j++;
  if (j < F.FolderCount && j < F.IndexRunCount) {
    Lcn = F.IndexRuns[j].FirstLcn;
    Own = F.IndexRuns[j].Sequence;
  } else {
    // With no stored run for the folder, its MFT record is read instead: folder 5 in a fragment at
    // 3000 that begins with record 0, at 2 sectors a record, is at 3010.
    const uint64_t At = F.StartSector + uint64_t(F.RecordSectors) * uint32_t(Folder - F.FirstMft);
    if (At > State.LastSector) return -1;
    Lcn = ReadFirstRunLcn(*State.Disk, uint32_t(At), State.Record, frnIndexAlloc, Own);
  }
  const uint64_t Offset = uint64_t(c) * uint32_t(Lcn);
  if (Lcn < 0 || Own != Sequence || Offset > x) return -1;
  const uint64_t Start = x - Offset;
  // The start must lie before the fragment, since the MFT is inside its volume: x 2848 less 800
  // gives 2048, which fits a fragment at 3000.
  return Start < F.StartSector && Start <= State.LastSector ? int32_t(Start) : -1;
}

// Uses a newly met first index record as evidence for a volume start, and stores it for later only
// if it settles nothing now.
void AddIndxRecord(TNtfsScanState& State, int32_t Folder, uint16_t Sequence, uint32_t Sector) {
  int32_t Insert = 0;
  if (FindIndxRecord(State.Indx, State.IndxCount, Folder, Sequence, int32_t(Sector), Insert) >= 0) return;
  State.IndxMet++;
  TFragmentTable& Table = *State.Fragments;
  // If the start it implies already has 2 votes in some fragment, the record brings nothing new:
  // it is counted in IndxMet but not stored.
  for (int32_t i = 0; i < Table.Count; i++) {
    const int32_t s = StartFromIndx(State, Table.Items[i], Folder, Sequence, Sector);
    if (s >= 0 && GetVotes(Table.Items[i].StartVotes, s) > 1) return;
  }
  for (int32_t i = 0; i < Table.Count; i++) {
    TMftFragment& F = Table.Items[i];
    if (FragmentEnd(F) <= State.RangeFirst || F.StartSector > State.RangeLast) continue;
    const int32_t s = StartFromIndx(State, F, Folder, Sequence, Sector);
    if (s < 0 || F.StartVotes == nullptr) continue;
    const int32_t Had = GetVotes(F.StartVotes, s);
    // The first hint for a start costs one vote and no check; a second record pointing to the same
    // start triggers the full folder count below.
    if (Had == 0) {
      AddVotes(*F.StartVotes, s, 1, 0);
      continue;
    }
    const int32_t n = CountFolderConfirmations(State, F, uint32_t(s));
    if (n > Had) {
      AddVotes(*F.StartVotes, s, n - Had, 0);
      if (n > 1) F.Passed += uint32_t(n - Had);
    }
    // Two confirmations settle the start, so it is passed on with n as its least votes, and the
    // record need not be stored.
    if (n > 1) {
      EvaluateStartSector(State, uint32_t(s), n);
      return;
    }
  }
  // Insert still holds, because nothing since the search has changed the Indx table.
  InsertIndxRecord(State.Indx, State.IndxCount, Insert, {Folder, Sequence, int32_t(Sector)});
}

// The INDX record at Sector read into the record buffer, with its VCN.
bool ReadIndxVcn(TNtfsScanState& State, uint32_t Sector, int32_t& Vcn, uint32_t& Size) {
  if (!ReadIndxAt(*State.Disk, Sector, State.Record, Size)) return false;
  Vcn = IndxRecordVcn(State.Record);
  return true;
}

}  // namespace

// Takes an index record at Sector back to the first record of its index, assuming the records lie
// one behind another on disk, and hands that one on. Gives up when the walk back would reach Step
// sectors or more.
void AnalyseIndxRecord(TNtfsScanState& State, uint32_t Sector, uint32_t RecordSectors) {
  uint32_t Size = 0;
  int32_t v = 0;
  uint32_t x = Sector;
  if (!ReadIndxVcn(State, x, v, Size)) return;
  if (v != 0) {
    // The VCN-0 record of this index: through the record before this one.
    if (x < RecordSectors) return;
    uint64_t p = x - RecordSectors;
    if (p + State.Step <= x) return;
    int32_t w = 0;
    if (!ReadIndxVcn(State, uint32_t(p), w, Size)) return;
    if (w != 0) {
      // The VCN difference of two neighbours is the size of one record in VCNs. With v 12 and w 8,
      // d is 4 and the first record lies 2 records before p; a w that d does not divide means the
      // two do not belong together.
      const int64_t d = int64_t(v) - w;
      if (d < 1 || w % d != 0) return;
      const uint64_t k = uint64_t(w / d);
      if (k * RecordSectors > p) return;
      p -= k * RecordSectors;
      if (p + State.Step <= x) return;
      if (!ReadIndxVcn(State, uint32_t(p), w, Size) || w != 0) return;
    }
    x = uint32_t(p);
  }
  uint16_t Sequence = 0;
  // State.Record holds the record read last, which on each path to here is the VCN 0 one at x.
  const int32_t Folder = IndxParentReference(State.Record, Size, Sequence);
  if (Folder < 0 || uint32_t(Folder) > State.MaxMft) return;
  AddIndxRecord(State, Folder, Sequence, x);
}

// Matches the fragments in range, in table order, to the candidates: a match fills in what a
// candidate lacks and raises its size, and a fragment that matches none proposes a new one. Sizes
// are rebuilt from 0 on each call, except the selected candidate's.
void BuildNtfsCandidates(TNtfsScanState& State) {
  for (int32_t i = 0; i < State.CandidateCount; i++)
    if (i != State.Selected) State.Candidates[i].SectorCount = 0;
  TFragmentTable& Table = *State.Fragments;
  for (int32_t o = 0; o < Table.Count; o++) {
    TMftFragment& F = Table.Items[Table.Order[o]];
    const bool InRange = FragmentEnd(F) > State.RangeFirst && F.StartSector <= State.RangeLast;
    if (F.FirstMft == -1 || !InRange) {
      F.Selected = 0;
      continue;
    }
    const int32_t Strong = CountStrongVotes(F.StartVotes);
    // The volume must reach past its highest known cluster: cluster 12499 at 8 sectors gives
    // 100000. The product is held in 64 bits and capped.
    const uint64_t Size64 = uint64_t(F.ClusterSectors) * (uint64_t(F.HighestCluster) + 1);
    const uint32_t Size = Size64 > UINT32_MAX ? UINT32_MAX : uint32_t(Size64);
    // A fragment without strong starts still takes one turn, with S as -1.
    for (int32_t s = 0; s < (Strong > 0 ? Strong : 1); s++) {
      const int32_t S = Strong > 0 ? GetStrongVote(F.StartVotes, s) : -1;
      bool TookPart = false, SelectedTookPart = false, Taken = false;
      for (int32_t i = 0; i < State.CandidateCount; i++) {
        TNtfsCandidate& C = State.Candidates[i];
        if (!FragmentMatchesVolume(F, C, false)) continue;
        if (!(C.StartSector == -1 || C.StartSector == S || Strong == 0)) continue;
        // Once a candidate has taken part for this start, those without a start stay open for
        // other starts.
        if (C.StartSector == -1 && TookPart && Strong > 0) continue;
        if (C.StartSector == S && S != -1) Taken = true;
        // Unknown fields, marked by 0 or -1, are filled in the first matching candidate only.
        if (!TookPart) {
          if (C.ClusterSectors == 0) C.ClusterSectors = F.ClusterSectors;
          if (C.RecordSectors == 0) C.RecordSectors = F.RecordSectors;
          if (C.IndexSectors == 0) C.IndexSectors = F.IndexSectors;
          if (C.StartSector == -1 && S != -1) {
            C.StartSector = S;
            if (C.ClusterSectors != 0) C.ClusterOffset = int32_t(uint32_t(S) % C.ClusterSectors);
            Taken = true;
          }
        }
        TookPart = true;
        if (i == State.Selected) SelectedTookPart = true;
        // The selected candidate grows only through fragments that are selected themselves.
        if ((i != State.Selected || F.Selected) && C.SectorCount < Size) C.SectorCount = Size;
      }
      if (State.Selected >= 0 && !SelectedTookPart) {
        const TNtfsCandidate& C = State.Candidates[State.Selected];
        // The fragment leaves the selection if it cannot belong to the selected volume, or if its
        // start went to another candidate while the selected one has none.
        if (!FragmentMatchesVolume(F, C, false) || (C.StartSector == -1 && Taken)) F.Selected = 0;
      }
      // A full list takes no more: the fragment simply proposes nothing new.
      if (!TookPart && F.RecordSectors != 0 && State.CandidateCount < NtfsMaxCandidates) {
        TNtfsCandidate& C = State.Candidates[State.CandidateCount++];
        C.RecordSectors = F.RecordSectors;
        C.ClusterSectors = F.ClusterSectors;
        C.IndexSectors = F.IndexSectors;
        C.StartSector = S;
        C.ClusterOffset = S == -1 ? -1 : F.ClusterSectors ? int32_t(uint32_t(S) % F.ClusterSectors) : -1;
        C.SectorCount = Size;
      }
    }
  }
}

// Candidates are built first, so a selection can fall on one just created; fragments are marked
// only when the selection is made here.
void RefreshNtfsCandidates(TNtfsScanState& State) {
  BuildNtfsCandidates(State);
  if (State.Selected == -1 && State.CandidateCount > 0) {
    State.Selected = 0;
    MarkMatchingFragments(State.Candidates[0], *State.Fragments);
  }
}

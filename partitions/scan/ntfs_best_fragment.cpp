/*
 * Weighs the MFT fragments of a scan against a candidate volume and turns the winner into boot
 * parameters. NtfsParamsFromCandidate fills in the sizes, has BuildVolumeFromFragments count the
 * distinct records covered, then asks ChooseBestFragment which fragment serves best as the $MFT.
 * That function reads the first record of each contender into State.Record, where ScoreMftRuns
 * follows its run list and counts the found records lying where the runs say. The Selected flags
 * must be set beforehand, because unselected fragments are skipped throughout.
 */
#include "partitions/scan/ntfs_best_fragment.h"

#include <cstring>
#include <memory>
#include <new>

#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "partitions/scan/ntfs_record_checks.h"
#include "partitions/scan/ntfs_scan_parts.h"

int32_t ScoreMftRuns(const uint8_t* Record0, uint32_t Size, const TNtfsCandidate& P, const TFragmentTable& Table) {
  const uint32_t c = P.ClusterSectors, r = P.RecordSectors;
  // Both sizes are divisors or multipliers below, so a candidate with either undetermined scores
  // 0.
  if (P.StartSector == -1 || c == 0 || r == 0) return 0;
  const uint8_t* Data = FindNonResidentAttr(Record0, Size, frnData);
  if (Data == nullptr) return 0;
  const uint32_t Length = NtLoad32(Data + 4), RunsAt = NtLoad16(Data + 0x20);
  if (RunsAt >= Length) return 0;
  const uint8_t* Run = Data + RunsAt;
  int32_t Left = int32_t(Length - RunsAt), RunLength = 0, Lcn = 0;
  bool Sparse = false;
  uint64_t Vcn = 0;
  int64_t Score = 0;
  while (DecodeRunPair(Run, Left, RunLength, Lcn, Sparse) == 0) {
    if (!Sparse && Lcn >= 0 && RunLength > 0) {
      // The run's first whole record: its number and sector.
      const uint64_t Into = Vcn * c;
      // Rounds up, since a run can begin inside a record when clusters are smaller than records:
      // with c = 1, r = 2 and Vcn = 3, Into is 3, First is 2 and Sector skips the run's first
      // sector.
      const uint64_t First = (Into + r - 1) / r;
      const uint64_t Sector = uint64_t(uint32_t(P.StartSector)) + uint64_t(c) * uint32_t(Lcn) + (First * r - Into);
      const uint64_t End =
          uint64_t(uint32_t(P.StartSector)) + uint64_t(c) * (uint64_t(uint32_t(Lcn)) + uint32_t(RunLength));
      for (int32_t i = 0; i < Table.Count; i++) {
        const TMftFragment& F = Table.Items[i];
        if (!F.Selected || F.FirstMft == -1 || F.RecordSectors != r || !FragmentMatchesVolume(F, P, true)) continue;
        const uint64_t FStart = F.StartSector, FEnd = FragmentEnd(F);
        if (FEnd <= Sector || FStart >= End) continue;
        // The fragment must sit where the run puts its records.
        if (int64_t(FStart) - int64_t(Sector) != (int64_t(F.FirstMft) - int64_t(First)) * int64_t(r)) continue;
        const uint64_t Low = FStart > Sector ? FStart : Sector, High = FEnd < End ? FEnd : End;
        if (High > Low) Score += int64_t((High - Low) / r);
      }
    }
    // Sparse runs advance the VCN as well; without that, the record numbers expected of later runs
    // would be too low.
    Vcn += uint32_t(RunLength);
  }
  return Score > INT32_MAX ? INT32_MAX : int32_t(Score);
}

int32_t ChooseBestFragment(TNtfsScanState& State, const TNtfsCandidate& P, int32_t& Score, int32_t& Second) {
  Score = 0;
  Second = -1;
  if (P.StartSector == -1 || P.ClusterSectors == 0) return -1;
  int32_t Best = -1, SecondScore = 0;
  TFragmentTable& Table = *State.Fragments;
  for (int32_t i = 0; i < Table.Count; i++) {
    const TMftFragment& F = Table.Items[i];
    // Stricter than FragmentMatchesVolume alone, which lets a cluster size of 0 match: a fragment
    // whose size is undetermined is passed over here.
    if (!F.Selected || F.FirstMft != 0 || F.ClusterSectors != P.ClusterSectors || !FragmentMatchesVolume(F, P, true))
      continue;
    uint32_t Size = 0;
    if (!ReadScanFileRecord(State, F.StartSector, Size)) continue;
    const int32_t s = ScoreMftRuns(State.Record, Size, P, Table);
    // A new leader hands its predecessor down as runner-up. Scores 40, 70, 55 in table order give
    // Best = 1 and Second = 2: 70 demotes 40, then 55 replaces it.
    if (Best == -1 || s > Score || (s == Score && F.Count > Table.Items[Best].Count)) {
      Second = Best;
      SecondScore = Score;
      Best = i;
      Score = s;
    } else if (Second == -1 || s > SecondScore) {
      // The runner-up, whichever order the fragments were found in: the mirror, as a rule.
      Second = i;
      SecondScore = s;
    }
  }
  return Best;
}

void NtfsParamsFromCandidate(TNtfsScanState& State, int32_t Index, TNtfsBootParams& Params) {
  std::memset(&Params, 0, sizeof Params);
  TDisk& Disk = *State.Disk;
  const uint32_t d = Disk.Geometry.BytesPerSector;
  const uint32_t Total = Disk.Geometry.TotalSectors;
  Params.BytesPerSector = uint16_t(d);
  if (Index < 0 || Index >= State.CandidateCount) return;
  const TNtfsCandidate& C = State.Candidates[Index];
  // Without a usable start or record size, MftCluster stays 0 from the memset, and 1024 and 4096
  // bytes stand in for undetermined record sizes.
  if (C.StartSector == -1 || C.RecordSectors == 0 || uint32_t(C.StartSector) >= Total) {
    Params.SectorsPerCluster = 1;
    Params.BytesPerMftRecord = C.RecordSectors ? d * C.RecordSectors : 1024;
    Params.BytesPerIndexRecord = C.IndexSectors ? d * C.IndexSectors : 4096;
    Params.TotalSectors = Total;
    Params.StartSector = C.StartSector == -1 || uint32_t(C.StartSector) >= Total ? 0 : uint32_t(C.StartSector);
    return;
  }
  const uint32_t Start = uint32_t(C.StartSector), c = C.ClusterSectors;
  Params.SectorsPerCluster = uint16_t(c);
  Params.BytesPerMftRecord = d * C.RecordSectors;
  Params.BytesPerIndexRecord = d * (C.IndexSectors ? C.IndexSectors : c);
  Params.StartSector = Start;
  // Added in 64 bits so that the largest SectorCount does not wrap to 0. The result is cut at the
  // disk's end: start 15000 and SectorCount 7999 on 20000 sectors give 5000, not 8000.
  const uint64_t Size = uint64_t(C.SectorCount) + 1;
  Params.TotalSectors = uint32_t(Size < Total - Start ? Size : Total - Start);
  auto List = std::unique_ptr<TMatchedFragments>(new (std::nothrow) TMatchedFragments());
  if (List == nullptr || c == 0) return;
  int32_t Records = 0, Score = 0, Second = -1;
  BuildVolumeFromFragments(*List, *State.Fragments, Records);
  const int32_t Best = ChooseBestFragment(State, C, Score, Second);
  // The runs must account for at least half of the distinct records found: of 101 covered, 51
  // suffice and 50 do not. Otherwise both cluster numbers stay 0.
  if (Best < 0 || 2 * int64_t(Score) < List->Covered) return;
  const TMftFragment& B = State.Fragments->Items[Best];
  // A cluster number exists only for a fragment on a cluster boundary: start 147456, 8 sectors a
  // cluster and a fragment at 147488 give cluster 4.
  if (B.StartSector < Start || (B.StartSector - Start) % c != 0) return;
  Params.MftCluster = (B.StartSector - Start) / c;
  if (Second >= 0) {
    const TMftFragment& M = State.Fragments->Items[Second];
    if (M.StartSector >= Start && (M.StartSector - Start) % c == 0) Params.MftMirrCluster = (M.StartSector - Start) / c;
  }
}

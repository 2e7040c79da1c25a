/*
 * Gives the scan start sectors to test before it walks the range block by block. SeedStart is the
 * common gate: it drops starts outside the range and starts that already have votes, and passes
 * the rest to EvaluateStartSector. SeedNtfsStartSectors runs the sources in order: partition
 * table, voted boot sectors, backup boot sectors, rebuilt candidates, then the fragments' folders,
 * so later sources work on the fragments and candidates left by earlier ones. State.Record is a
 * sector buffer shared with the scan, so values are taken out of it before other steps run.
 */
#include "partitions/scan/ntfs_scan_seed.h"

#include <memory>
#include <new>

#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "partitions/partition_tests.h"
#include "partitions/scan/ntfs_scan_parts.h"
#include "partitions/scan/ntfs_scan_progress.h"

namespace {

void SeedStart(TNtfsScanState& State, uint64_t Start) {
  if (Start < State.RangeFirst || Start > State.RangeLast) return;
  // A start evaluated without support stays listed with 0 votes and gets through here again, but
  // its flag then makes EvaluateStartSector skip the folder checks.
  if (GetVotes(&State.StartVotes, int32_t(Start)) > 0) return;
  EvaluateStartSector(State, uint32_t(Start), 0);
}

bool IsVolumeKind(int32_t Kind) { return Kind != pkUnallocated && Kind != pkSurplus && Kind != pkExtended; }

// A partition whose boot sector is gone may still have its copy in its last sector: the MFT
// it names is explored relative to the partition's start.
void ExploreBackupBoot(TNtfsScanState& State, const TPartitionItem& Item) {
  const uint32_t Bps = State.Disk->Geometry.BytesPerSector;
  const uint64_t Last = uint64_t(Item.Start) + Item.SectorCount - 1;
  // An empty item makes Last wrong (Start - 1), so the item must be refused before Last is used
  // for a read.
  if (Item.SectorCount == 0 || Item.Start < State.RangeFirst || Item.Start > State.RangeLast || Last > State.LastSector)
    return;
  if (ReadSectors(*State.Disk, uint32_t(Last), 0, State.Record, Bps) != deOk || !IsNtfsBootSector(State.Record, Bps))
    return;
  // Sectors per cluster in the boot sector; it divides below, so 0 ends the attempt.
  const uint32_t c = State.Record[0x0D];
  if (c == 0) return;
  // The bound is the device's size in clusters: with 100000 sectors and 8 per cluster, cluster
  // 12500 or above is refused, which also keeps the products below from overflowing.
  const uint64_t Clusters = (uint64_t(State.LastSector) + 1) / c;
  const uint64_t Mft = NtLoad64(State.Record + 0x30), Mirror = NtLoad64(State.Record + 0x38);
  const uint32_t r = BootRecordSectors(State.Record, Bps, c);
  if (Mft < Clusters) ExploreMftFromBoot(State, Item.Start + Mft * c, r, true);
  if (Mirror < Clusters) ExploreMftFromBoot(State, Item.Start + Mirror * c, r, false);
}

// The folders of every fragment in the range vote again from the INDX records met so far, and
// the strong starts that come of it are evaluated.
void RevoteFolders(TNtfsScanState& State) {
  auto Votes = std::unique_ptr<TVoteTable>(new (std::nothrow) TVoteTable());
  if (Votes == nullptr) return;
  TFragmentTable& Table = *State.Fragments;
  TEngineReports* Reports = State.Disk->Reports;
  bool Shown = false;
  for (int32_t i = 0; i < Table.Count; i++) {
    TMftFragment& F = Table.Items[i];
    const bool InRange = FragmentEnd(F) > State.RangeFirst && F.StartSector <= State.RangeLast;
    // Numbers and runs are read in parallel by one index, so the shorter count limits the loop.
    const uint32_t Folders = F.FolderCount < F.IndexRunCount ? F.FolderCount : F.IndexRunCount;
    if (!InRange || Folders == 0 || F.StartVotes == nullptr || F.ClusterSectors == 0 || F.FolderNumbers == nullptr ||
        F.IndexRuns == nullptr)
      continue;
    InitVoteTable(*Votes, NtfsVoteCapacity);
    for (uint32_t j = 0; j < Folders; j++) {
      if (Reports != nullptr) {
        ReportFolderCheck(*Reports, i, j + 1, Folders);
        Shown = true;
      }
      VoteFromIndxTable(State, F.ClusterSectors, F.FolderNumbers[j], F.IndexRuns[j].Sequence, F.IndexRuns[j].FirstLcn,
                        *Votes);
    }
    for (int32_t v = 0; v < Votes->Count; v++) {
      const TVoteEntry& E = Votes->Entries[v];
      const int32_t Had = GetVotes(F.StartVotes, E.Value);
      // The recount raises the old votes instead of adding to them, so records counted before are
      // not counted twice: 1 vote and a recount of 3 add 2, while 4 votes stay 4.
      if (E.Votes > Had) AddVotes(*F.StartVotes, E.Value, E.Votes - Had, 0);
    }
    // Evaluating changes the fragments' tables: the starts are taken first.
    int32_t Starts[NtfsVoteCapacity];
    const int32_t Strong = CountStrongVotes(F.StartVotes);
    for (int32_t s = 0; s < Strong; s++) Starts[s] = GetStrongVote(F.StartVotes, s);
    for (int32_t s = 0; s < Strong; s++)
      if (Starts[s] >= 0) SeedStart(State, uint32_t(Starts[s]));
  }
  // Shown is set only where Reports is not null, so no second test is needed here.
  if (Shown) Reports->Progress(nullptr, nullptr);
}

}  // namespace

void SeedNtfsStartSectors(TNtfsScanState& State, const TPartitionInfo& Info) {
  if (State.Disk == nullptr || State.Fragments == nullptr) return;
  const uint32_t Track = State.Disk->Geometry.SectorsPerTrack;
  const int32_t Items = Info.ItemCount < kMaxPartitionItems ? Info.ItemCount : kMaxPartitionItems;
  for (int32_t i = 0; i < Items; i++) {
    const TPartitionItem& Item = Info.Items[i];
    switch (Item.Kind) {
      case pkUnallocated:
      case pkSurplus: break;
      // A table's own sector holds no volume: the first one follows a track later.
      case pkExtended:
      // The sum is made in 64 bits: a table at 8000 with 63 sectors per track gives 8063, and a
      // sum past 32 bits is refused by the range test instead of wrapping.
      case pkTableHolder: SeedStart(State, uint64_t(Item.Start) + Track); break;
      default: SeedStart(State, Item.Start);
    }
  }
  SeedStart(State, Track);
  ReadVotedBootSectors(State, true);
  for (int32_t i = 0; i < Items; i++)
    if (IsVolumeKind(Info.Items[i].Kind)) ExploreBackupBoot(State, Info.Items[i]);
  RefreshNtfsCandidates(State);
  for (int32_t i = 0; i < State.CandidateCount; i++)
    if (State.Candidates[i].StartSector != -1) SeedStart(State, uint32_t(State.Candidates[i].StartSector));
  RevoteFolders(State);
}

#include "partitions/scan/ntfs_scan_seed.h"

#include "partitions/scan/ntfs_scan_parts.h"

namespace {

void SeedStart(TNtfsScanState& State, uint64_t Start) {
  if (Start < State.RangeFirst || Start > State.RangeLast) return;
  if (GetVotes(&State.StartVotes, int32_t(Start)) > 0) return;
  EvaluateStartSector(State, uint32_t(Start), 0);
}

}  // namespace

void SeedNtfsStartSectors(TNtfsScanState& State, const TPartitionInfo& Info) {
  if (State.Disk == nullptr) return;
  const uint32_t Track = State.Disk->Geometry.SectorsPerTrack;
  for (int32_t i = 0; i < Info.ItemCount && i < kMaxPartitionItems; i++) {
    const TPartitionItem& Item = Info.Items[i];
    switch (Item.Kind) {
      case pkUnallocated:
      case pkSurplus: break;
      // A table's own sector holds no volume: the first one follows a track later.
      case pkExtended:
      case pkTableHolder: SeedStart(State, uint64_t(Item.Start) + Track); break;
      default: SeedStart(State, Item.Start);
    }
  }
  SeedStart(State, Track);
  for (int32_t i = 0; i < State.CandidateCount; i++)
    if (State.Candidates[i].StartSector != -1) SeedStart(State, uint32_t(State.Candidates[i].StartSector));
}

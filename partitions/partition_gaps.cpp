#include "partitions/partition_gaps.h"

#include <algorithm>

#include "partitions/partition_walk.h"

namespace {

uint64_t EndOf(const TPartitionItem& X) { return uint64_t(X.Start) + X.SectorCount; }

// One pass over the order, from position 1. Ends are 64-bit: a count that runs past 32 bits
// must not wrap round to a small free position (that would list a gap inside the partition
// and hide the overlap of the next one).
class TGapWalk {
 public:
  explicit TGapWalk(TPartitionInfo& Target)
      : Info(Target),
        S(Target.Disk->Geometry.SectorsPerTrack),
        N(Target.Disk->Geometry.TotalSectors),
        C(uint64_t(Target.Disk->Geometry.Cylinders) * Target.Disk->Geometry.Heads *
          Target.Disk->Geometry.SectorsPerTrack) {}

  bool Run() {
    uint64_t Free = 1;
    int32_t Prev = -1;
    while (Pos < Info.ItemCount && !Full) {
      const int32_t Index = Info.Order[Pos++];
      const TPartitionItem& X = Info.Items[Index];
      // The chains of further extended entries are no part of the top level; gaps made here
      // lie behind the walk already.
      if (X.Level != 1 || X.Kind == pkUnallocated || X.Kind == pkSurplus) continue;
      if (X.Start < Free) {
        MarkEntryError(Info, Prev, false, true);
        MarkEntryError(Info, Index, true, false);
      } else {
        Gap(0, Free, X.Start, false);
      }
      Prev = Index;
      Free = EndOf(X);
      if (X.Kind == pkExtended) Extended(Index);
    }
    if (Full) return Found;
    if (N < Free) MarkEntryError(Info, Prev, false, true);
    else if (Free < C) Gap(0, Free, C, true);  // the unpartitioned end of the disk, however short
    if (!Full && C < N) {
      const int32_t Surplus = AddGapItem(Info, 0, uint32_t(C), uint32_t(N - C));
      if (Surplus >= 0) Info.Items[Surplus].Kind = pkSurplus;
    }
    return Found;
  }

 private:
  TPartitionInfo& Info;
  const uint64_t S, N, C;
  int32_t Pos = 1;
  bool Found = false, Full = false;

  bool Deeper(int32_t Level) const { return Pos < Info.ItemCount && Info.Items[Info.Order[Pos]].Level > Level; }

  // The gap rule: more than a track between Free and Next (or any room at all when Regardless)
  // is a gap. Every gap counts as found, also those listed regardless of the track size: each
  // is a listed area where a lost volume may lie, which the deeper search is for.
  void Gap(int32_t Container, uint64_t Free, uint64_t Next, bool Regardless) {
    if (Regardless ? Free >= Next : Free + S >= Next) return;
    Found = true;
    // A gap ends at the next start or its container's end, and never past the disk. At the top
    // level the container is the disk's whole cylinders (the surplus follows them); a gap inside
    // an extended partition that runs to the disk's end keeps its last sectors.
    const uint64_t Limit = Container == 0 ? std::min(C, N) : std::min(EndOf(Info.Items[Container]), N);
    const uint64_t End = std::min(Next, Limit);
    if (Free >= End) return;
    const int32_t Index = AddGapItem(Info, Container, uint32_t(Free), uint32_t(End - Free));
    if (Index < 0) {
      Full = true;
      return;
    }
    if (OrderPosition(Info, Index) < Pos) Pos++;
  }

  void Extended(int32_t Ext) {
    uint64_t Free = uint64_t(Info.Items[Ext].Start) + 1;
    int32_t Prev = -1;
    while (Deeper(1) && !Full) {
      const int32_t Index = Info.Order[Pos++];
      const TPartitionItem& X = Info.Items[Index];
      if (X.Start < Free) {
        MarkEntryError(Info, Prev, false, true);
        MarkEntryError(Info, Index, true, false);
      } else {
        Gap(Ext, Free, X.Start, false);
      }
      Prev = Index;
      Free = EndOf(X);
      if (X.Kind == pkTableHolder) Link(Prev);
    }
    if (Full) return;
    const uint64_t End = EndOf(Info.Items[Ext]);
    if (End < Free) MarkEntryError(Info, Prev, false, true);
    else if (End > Free) Gap(Ext, Free, End, true);
  }

  // The data entries of a link's table.
  void Link(int32_t LinkIndex) {
    uint64_t Free = uint64_t(Info.Items[LinkIndex].Start) + 1;
    int32_t Last = -1;
    while (Deeper(2) && !Full) {
      const int32_t Index = Info.Order[Pos++];
      const TPartitionItem& X = Info.Items[Index];
      if (X.Start < Free) {
        MarkEntryError(Info, Index, true, false);
        if (Index - 1 > LinkIndex) MarkEntryError(Info, Index - 1, false, true);
      } else {
        Gap(LinkIndex, Free, X.Start, false);
      }
      Free = EndOf(X);
      Last = Index;
    }
    if (Full) return;
    const uint64_t End = EndOf(Info.Items[LinkIndex]);
    if (End < Free) {
      if (Last >= LinkIndex + 2) MarkEntryError(Info, Last, false, true);
    } else if (End > Free) {
      Gap(LinkIndex, Free, End, true);
    }
  }
};

}  // namespace

int32_t AddGapItem(TPartitionInfo& Info, int32_t Container, uint32_t Start, uint32_t Count) {
  if (Info.ItemCount >= kMaxPartitionItems || Container < 0 || Container >= Info.ItemCount) return -1;
  const int32_t Level = Info.Items[Container].Level + 1;
  int32_t Position = OrderPosition(Info, Container) + 1;
  for (; Position < Info.ItemCount; Position++) {
    const TPartitionItem& X = Info.Items[Info.Order[Position]];
    if (X.Level < Level || (X.Level == Level && X.Start > Start)) break;
  }
  const int32_t Index = InsertPartitionItem(Info, Position);
  if (Index < 0) return -1;
  TPartitionItem& Gap = Info.Items[Index];
  InitLooseItem(Gap, pkUnallocated, Start, Count, Level);
  Gap.Class = pcNone;
  Gap.VolumeSize = Count;
  return Index;
}

bool AnalysePartitionGaps(TPartitionInfo& Info) { return TGapWalk(Info).Run(); }

// Fuzz target: the editor's searches over a disk of arbitrary sectors: the string search in the
// mode the input's head gives, from the disk's start to its end hit by hit, and every
// special-sector search likewise.
//
// The input: a flag byte (bit 0 the case counts, bit 1 16-bit text, bit 2 a fixed offset), the
// pattern length (1..64), the fixed offset (2 bytes), the pattern, then the disk (at least one
// sector, up to 1 MiB).
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>

#include "disk/disk.h"
#include "editor/object_ref.h"
#include "editor/pattern_search.h"
#include "editor/sector_search.h"
#include "fuzz/fuzz_disk.h"
#include "partitions/partition_info.h"

namespace {

constexpr size_t kHead = 4;
constexpr int kMaxHits = 2000;  // hits followed per search: enough to cross every chunk

void SearchString(TDisk& Disk, const TSearchParams& Params) {
  const uint32_t S = Disk.Geometry.BytesPerSector;
  if (!SearchParamsUsable(Params, S)) return;
  TObjectRef Ref;
  InitDiskRangeRef(Ref, &Disk);
  TObjectPos Next{0, 0};
  uint64_t Last = 0;
  for (int Hits = 0; Hits < kMaxHits; Hits++) {
    TObjectPos Hit{};
    if (SearchObjectBytes(Ref, Params, Next, Hit) != seFound) break;
    // Each hit lies on the disk, wholly, behind the one before.
    const uint64_t At = uint64_t(Hit.Number) * S + Hit.Offset;
    if (Hit.Offset >= S || At + uint32_t(Params.PatternLength) > uint64_t(Disk.Geometry.TotalSectors) * S ||
        (Hits > 0 && At <= Last))
      __builtin_trap();
    Last = At;
    Next = PositionAfter(Hit, S);
  }
  FreeObjectRef(Ref);
}

// Every hit of a special-sector search, each behind the one before and on the disk.
template <class TFind>
void FollowHits(TDisk& Disk, TFind Find) {
  uint32_t Start = 0;
  for (int Hits = 0; Hits < kMaxHits; Hits++) {
    TSearchEnd End = seCompleted;
    const int64_t Found = Find(Start, End);
    if (Found < 0) break;
    if (End != seFound || Found <= Start || Found >= int64_t(Disk.Geometry.TotalSectors)) __builtin_trap();
    Start = uint32_t(Found);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < kHead) return 0;
  const uint8_t Flags = Bytes[0];
  const int32_t Length = 1 + Bytes[1] % kMaxPatternLength;
  if (Size < kHead + size_t(Length) + fuzzdisk::kSectorSize || Size > kHead + size_t(Length) + (1u << 20)) return 0;
  uint8_t Pattern[kMaxPatternLength];
  std::memcpy(Pattern, Bytes + kHead, size_t(Length));
  const TSearchParams Params{Length,          Pattern, Flags & 1, (Flags >> 2) & 1, int32_t(Bytes[2] | Bytes[3] << 8),
                             (Flags >> 1) & 1};
  fuzzdisk::DiskBytes().assign(Bytes + kHead + Length, Bytes + Size);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr) return 0;
  SearchString(*Disk, Params);
  for (const int32_t Kind : {kSearchBootSignature, kSearchPartTable, kSearchBootSector})
    FollowHits(*Disk, [&](uint32_t Start, TSearchEnd& End) { return FindNextBootSector(Kind, *Disk, Start, End); });
  for (const int32_t Kind : {kSearchFat16Table, kSearchFat32Table, kSearchFatDir}) {
    FollowHits(*Disk, [&](uint32_t Start, TSearchEnd& End) {
      uint32_t InFat = 0;
      return FindNextFatSector(Kind, *Disk, Start, InFat, End);
    });
  }
  for (const bool Index : {false, true})
    FollowHits(*Disk, [&](uint32_t Start, TSearchEnd& End) { return FindNextRecordSector(Index, *Disk, Start, End); });
  TPartitionInfo* Info = nullptr;
  CloseDisk(Disk, Info);
  return 0;
}

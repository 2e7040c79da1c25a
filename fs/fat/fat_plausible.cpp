/*
 * Judges from its contents alone whether a sector belongs to a FAT. RateFatSector scores a sector
 * whose place in the table is known, and IsPlausibleFatSector turns the score into yes or no.
 * IsFat32TableSector and IsFat16TableSector work without the place: they derive it from links to
 * the next cluster, which reveal the number of the entry they stand in. The duplicate searches
 * share one static scratch array, so they must not run at the same time.
 */
#include "fs/fat/fat_plausible.h"

#include <algorithm>

#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_fs.h"

namespace {

// The most entries a sector holds: FAT16 in 32768-byte sectors.
constexpr uint32_t MaxSectorEntries = 32768 / 2;

// Scratch of the duplicate searches; the program runs on one thread.
uint64_t SortScratch[MaxSectorEntries];
// Valid only from the First of the latest MarkRepeats call on; older marks remain below it.
bool RepeatsEarlier[MaxSectorEntries];

uint32_t EntryValue(bool IsFat32, const uint8_t* Sector, uint32_t j) {
  // The top four bits of a FAT32 entry are not part of the link.
  return IsFat32 ? Load32(Sector + 4 * j) & 0x0FFFFFFF : Load16(Sector + 2 * j);
}

uint32_t EntriesPerSector(bool IsFat32, uint32_t BytesPerSector) {
  return std::min(IsFat32 ? BytesPerSector / 4 : BytesPerSector / 2, MaxSectorEntries);
}

// Marks RepeatsEarlier[j] for the entries from First on whose value an earlier one holds.
void MarkRepeats(bool IsFat32, const uint8_t* Sector, uint32_t First, uint32_t n) {
  uint32_t Count = 0;
  // Value in the high half and index in the low half: sorting brings equal values together with
  // the earliest entry in front. Values 5, 7, 5 at entries 2, 3, 4 sort as 5/2, 5/4, 7/3, and only
  // entry 4 is marked.
  for (uint32_t j = First; j < n; j++) SortScratch[Count++] = uint64_t{EntryValue(IsFat32, Sector, j)} << 32 | j;
  std::sort(SortScratch, SortScratch + Count);
  for (uint32_t i = 0; i < Count; i++)
    RepeatsEarlier[uint32_t(SortScratch[i])] = i > 0 && SortScratch[i] >> 32 == SortScratch[i - 1] >> 32;
}

}  // namespace

int32_t RateFatSector(bool IsFat32, const uint8_t* Sector, uint32_t SectorIndex, int32_t HighestCluster,
                      uint32_t BytesPerSector, int32_t& Links, int32_t& ForeignLinks) {
  Links = 0;
  ForeignLinks = 0;
  const uint32_t n = EntriesPerSector(IsFat32, BytesPerSector);
  const int64_t End = IsFat32 ? 0x0FFFFFFF : 0xFFFF;
  const int64_t ReservedFloor = IsFat32 ? 0x0FFFFFF0 : 0xFFF0;
  const int64_t EndFloor = IsFat32 ? 0x0FFFFFF8 : 0xFFF8;
  const int64_t Bad = ReservedFloor + 7;
  const int64_t Base = int64_t{SectorIndex} * n;
  const int64_t Highest = HighestCluster;
  // The first two entries of a FAT stand for no cluster.
  const uint32_t First = SectorIndex == 0 ? 2 : 0;
  MarkRepeats(IsFat32, Sector, First, n);
  int32_t Ends = 0, BadEntries = 0;
  uint32_t j = First;
  while (j < n) {
    const int64_t v = EntryValue(IsFat32, Sector, j);
    const int64_t Here = Base + j;
    if (v == 0 || v == Bad) {
      j++;
    } else if (v == 1 || (Highest < v && v < ReservedFloor) || v == Here) {
      BadEntries++;
      j++;
    } else if (v == End) {
      Ends++;
      j++;
    } else if (v == Here + 1) {
      int32_t Run = 0;
      while (j < n && EntryValue(IsFat32, Sector, j) == Base + j + 1) {
        Run++;
        j++;
      }
      // The run goes on in the next sector, so its end cannot be judged here.
      if (j == n) {
        Links += Run;
        break;
      }
      // The entry that leaves the run is judged again below unless it breaks the run.
      const int64_t w = EntryValue(IsFat32, Sector, j);
      // The run is broken when it leads to a free entry, back into itself or out of the volume;
      // its links then do not count. With entries 2, 3, 4 holding 3, 4, FFFFh the run is 2 and the
      // end mark is counted next, for a score of 3. If entry 4 held 2, the chain would be a loop
      // and entry 4 bad.
      if (w == 0 || (Base + j - Run <= w && w <= Base + j) || (Highest < w && w < EndFloor)) {
        BadEntries++;
        j++;
      } else {
        Links += Run;
      }
    } else {
      ForeignLinks++;
      if (RepeatsEarlier[j]) BadEntries++;  // two entries pointing at one cluster
      j++;
    }
  }
  // One bad entry is enough to make the result negative. Foreign links add nothing to the score;
  // an empty sector rates 0.
  return BadEntries == 0 ? Links + Ends : -BadEntries;
}

bool IsPlausibleFatSector(const TFatFs& Fs, uint32_t SectorIndex, uint32_t BytesPerSector, const uint8_t* Sector) {
  if (Fs.FatType == ftFat12 || Fs.CheckFlag == 0) return true;
  int32_t Links, Foreign;
  const int32_t Score =
      RateFatSector(Fs.FatType == ftFat32, Sector, SectorIndex, Fs.HighestCluster, BytesPerSector, Links, Foreign);
  // An empty sector is refused. So is one with links elsewhere but none to a next cluster, even
  // when end marks give it a score. A sector with end marks alone passes.
  return Score >= 1 && !(Links == 0 && Foreign > 0);
}

bool IsFat32TableSector(uint32_t BytesPerSector, const uint8_t* Sector, uint32_t& SectorIndex) {
  SectorIndex = 0;
  const uint32_t n = EntriesPerSector(true, BytesPerSector);
  if (n == 0) return false;
  bool Found = false;
  uint32_t Index = 0;
  int32_t Agreeing = 0;
  for (uint32_t j = 0; j < n; j++) {
    const uint32_t v = EntryValue(true, Sector, j);
    if (v == 1 || (v > 0x0FFFFFEF && v < 0x0FFFFFFF)) return false;
    // In sector s of the table, entry j links to the next cluster with s * n + j + 1. With n =
    // 128, the value 390 in entry 5 fits, as 390 % 128 = 6, and (390 - 1) / 128 gives sector 3.
    // The last entry of a sector can never fit, since a remainder stays below n.
    if (v % n != j + 1) continue;
    const uint32_t Here = (v - 1) / n;
    if (!Found) {
      Found = true;
      Index = Here;
    } else if (Here == Index) {
      Agreeing++;
    } else {
      return false;
    }
  }
  // The first fitting entry sets the index and five more have to agree with it, so six are needed.
  if (!Found || Agreeing < 5) return false;
  SectorIndex = Index;
  return true;
}

bool IsFat16TableSector(uint32_t BytesPerSector, const uint8_t* Sector, uint32_t& SectorIndex) {
  SectorIndex = 0;
  const uint32_t n = EntriesPerSector(false, BytesPerSector);
  if (n == 0) return false;
  auto Reserved = [](uint32_t v) { return v >= 0xFFF0 && v <= 0xFFFE; };
  bool Found = false;
  uint32_t Index = 0;
  int32_t Agreeing = 0;
  for (uint32_t j = 0; j < n; j++) {
    const uint32_t v = EntryValue(false, Sector, j);
    if (v == 1 || Reserved(v)) return false;
    if (v % n != j + 1) continue;
    // A link leads to an entry in use.
    const uint32_t Next = EntryValue(false, Sector, j + 1);
    if (Next == 0 || Reserved(Next)) return false;
    const uint32_t Here = (v - 1) / n;
    if (!Found) {
      Found = true;
      Index = Here;
    } else if (Here == Index) {
      Agreeing++;
    } else {
      return false;
    }
  }
  // Four fitting entries are enough here, against six for FAT32; the search for repeated links
  // below is an additional test.
  if (!Found || Agreeing < 3) return false;
  uint32_t Count = 0;
  for (uint32_t j = 0; j < n; j++) {
    const uint32_t v = EntryValue(false, Sector, j);
    // Free entries and marks may repeat, so only links are compared. A cluster has one predecessor
    // at most, and two equal links rule the sector out.
    if (v != 0 && v < 0xFFF0) SortScratch[Count++] = v;
  }
  std::sort(SortScratch, SortScratch + Count);
  for (uint32_t i = 1; i < Count; i++)
    if (SortScratch[i] == SortScratch[i - 1]) return false;
  // Set only on success. After false the index is 0, which says nothing about the sector.
  SectorIndex = Index;
  return true;
}

#include "partitions/mbr_geometry.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"
#include "partitions/partition_info.h"
#include "partitions/partition_tests.h"

namespace {

constexpr uint32_t kImpliedSizeLimit = 0x7FFFFFFF;

// Whether sector L sits at CHS sector Field (1-based) and Head: L - (Field - 1) is a whole
// number of tracks, and that track number minus the head a whole number of cylinders.
bool FitsAt(uint64_t L, uint32_t Field, uint32_t Head, uint32_t Heads, uint32_t SectorsPerTrack) {
  if (Field - 1 > L) return false;
  const uint64_t Tracks = L - (Field - 1);
  if (Tracks % SectorsPerTrack != 0) return false;
  const uint64_t Track = Tracks / SectorsPerTrack;
  return Head <= Track && (Track - Head) % Heads == 0;
}

}  // namespace

bool FitsGeometry(const uint8_t* Entry, uint32_t Heads, uint32_t SectorsPerTrack, bool CheckEnd) {
  if (Heads == 0 || SectorsPerTrack == 0) return false;
  bool Result = false;
  const uint32_t Start = Load32(Entry + 8), Count = Load32(Entry + 12);
  const uint32_t s = Entry[2] & 0x3F, e = Entry[6] & 0x3F;
  if (s != 0) Result = FitsAt(Start, s, Entry[1], Heads, SectorsPerTrack);
  // With the end looked at, the end alone decides (the sector behind the entry sits one sector
  // past the end field).
  if (CheckEnd && e != 0 && uint64_t(Start) + Count <= kImpliedSizeLimit)
    Result = FitsAt(uint64_t(Start) + Count, e + 1, Entry[5], Heads, SectorsPerTrack);
  return Result;
}

void DetectMbrGeometry(TPartitionInfo& Info) {
  TDisk& Disk = *Info.Disk;
  TDiskGeometry& M = Info.MbrGeometry;
  M = {};
  M.BytesPerSector = Disk.Geometry.BytesPerSector;
  if (Info.PartitionState == psNone) return;
  uint8_t Sector[512];
  ReadSectors(Disk, 0, 0, Sector, sizeof Sector);  // a failed read leaves zeros: no signature
  if (!HasBootSignature(Sector)) {
    if (Info.PartitionState == psUnknown) Info.PartitionState = psNone;
    return;
  }
  if (Info.PartitionState == psUnknown) {
    if (IsPartitionTableSector(true, Sector)) {
      Info.PartitionState = psPresent;
    } else if (GetBootSectorKind(Disk, 0) >= 0) {
      Info.PartitionState = psNone;
      return;
    } else if (IsLbaConsistentTable(Sector, Disk.Geometry.TotalSectors) || IsProtectiveMbr(Sector)) {
      // Today's partitioners align to 1 MiB, so the entries do not start at CHS sector 1; a
      // table whose CHS fields are those of its LBA values is a table all the same. So is the
      // one entry that covers a GUID-partitioned disk, whose table lies behind it.
      Info.PartitionState = psPresent;
    } else {
      return;
    }
  }
  if (Info.PartitionState != psPresent) return;
  uint32_t LargestEnd = 0, Heads = 0, Sectors = 0;
  for (uint32_t i = 0; i < 4; i++) {
    const uint8_t* e = Sector + kTableOffset + kTableEntrySize * i;
    if (e[4] == 0) continue;
    const uint32_t CandidateHeads = e[5] == 0xFF ? 255 : uint32_t(e[5]) + 1;
    const uint32_t CandidateSectors = e[6] & 0x3F;
    const uint32_t Start = Load32(e + 8), Count = Load32(e + 12);
    const uint64_t End = uint64_t(Start) + Count;
    const uint32_t Capped = Start >= kImpliedSizeLimit || End > kImpliedSizeLimit ? kImpliedSizeLimit : uint32_t(End);
    if (Capped > LargestEnd) LargestEnd = Capped;
    if (CandidateHeads > Heads) Heads = CandidateHeads;
    if (CandidateSectors > Sectors) Sectors = CandidateSectors;
  }
  M.TotalSectors = LargestEnd;
  if (Heads == 0 || Sectors == 0) return;
  for (uint32_t i = 0; i < 4; i++) {
    const uint8_t* e = Sector + kTableOffset + kTableEntrySize * i;
    if (e[4] != 0 && !FitsGeometry(e, Heads, Sectors, false)) return;
  }
  M.Cylinders = LargestEnd / Heads / Sectors;
  M.Heads = uint16_t(Heads);
  M.SectorsPerTrack = uint16_t(Sectors);
}

int32_t FindMbrExtendedEntry(TDisk& Disk, uint32_t First, uint32_t Count, uint8_t* Entry) {
  for (uint32_t i = 0; i < 4; i++) {
    uint8_t e[kTableEntrySize];
    ReadSectors(Disk, 0, kTableOffset + kTableEntrySize * i, e, sizeof e);
    if (!IsExtendedType(e[4])) continue;
    const uint32_t Start = Load32(e + 8), Size = Load32(e + 12);
    if (Start <= First && First - Start < Size && Size >= Count && Size - Count >= First - Start) {
      std::memcpy(Entry, e, sizeof e);
      return int32_t(i);
    }
  }
  return -1;
}

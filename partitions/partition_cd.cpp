/*
 * Builds the item list of an optical disc from its track table: first an item for the whole disc,
 * then one per track with the length the table gives. A second pass over the tracks looks for a
 * volume descriptor in each; a volume's own size and label replace the track length, and a track
 * without one gets a checked length. The item list is emptied before anything can fail, so a
 * refused or unreadable table leaves no old items behind.
 */
#include "partitions/partition_cd.h"

#include <cstring>

#include "disk/sector_io.h"
#include "partitions/boot_match.h"
#include "platform/text/codepage.h"

namespace {

constexpr uint32_t kCdSectorBytes = 2048;
constexpr uint32_t kFirstDescriptor = 16;  // the volume descriptors start 16 sectors into a track
// Inclusive, so at most 17 sectors per track are read.
constexpr uint32_t kLastDescriptor = 32;
constexpr uint32_t kShortestTrack = 18;  // a track without descriptors is never shorter
constexpr int32_t kMaxTracks = 128;

constexpr uint8_t kPrimaryDescriptor = 1;
constexpr uint8_t kSupplementaryDescriptor = 2;
constexpr uint8_t kTerminator = 0xFF;

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The signature follows the type byte, which callers test separately.
bool IsDescriptor(const uint8_t* Buffer) { return std::memcmp(Buffer + 1, "CD001", 5) == 0; }

void TrimBlanks(char* Text) {
  size_t Length = std::strlen(Text);
  while (Length > 0 && Text[Length - 1] == ' ') Text[--Length] = 0;
}

// The label of a primary (32 characters) or Joliet (16 big-endian UTF-16 units) descriptor.
void DescriptorLabel(const uint8_t* Buffer, char (&Label)[kPartitionLabelSize]) {
  const uint8_t* Field = Buffer + 40;
  if (Buffer[0] == kPrimaryDescriptor) {
    std::memcpy(Label, Field, 32);
    Label[32] = 0;
  } else {
    uint16_t Units[16];
    for (int i = 0; i < 16; i++) Units[i] = uint16_t(Field[2 * i] << 8 | Field[2 * i + 1]);
    // Either branch must leave terminated text, since TrimBlanks measures it with strlen.
    Utf16ToOem(Units, Label, 16);
  }
  TrimBlanks(Label);
}

// The descriptor that ends the search from the track's sector 16 on, in Buffer (zeros when a
// read fails).
void ReadTrackDescriptor(TDisk& Disk, uint32_t Start, uint8_t (&Buffer)[kCdSectorBytes]) {
  std::memset(Buffer, 0, sizeof Buffer);
  // The 64-bit counter keeps a start near the 32-bit limit from wrapping to the front of the disc;
  // such a sector is treated like a failed read. Descriptors of other types, such as a boot record
  // of type 0, are passed over.
  for (uint64_t s = uint64_t(Start) + kFirstDescriptor; s <= uint64_t(Start) + kLastDescriptor; s++) {
    if (s > 0xFFFFFFFFu || ReadSectors(Disk, uint32_t(s), 0, Buffer, kCdSectorBytes) != 0) {
      std::memset(Buffer, 0, sizeof Buffer);
      return;
    }
    // Buffer then holds ordinary data whose first byte may happen to be 1 or 2, so the caller has
    // to test the signature again.
    if (!IsDescriptor(Buffer)) return;
    if (Buffer[0] == kPrimaryDescriptor || Buffer[0] == kSupplementaryDescriptor || Buffer[0] == kTerminator) return;
  }
}

// A track without a volume keeps its length only when it fits on the disk and before the next
// track; else it reaches to the next track (the disk's end for the last), at least 18 sectors.
uint32_t CheckedTrackLength(uint32_t Start, uint32_t Length, uint32_t N, bool Last, uint32_t NextStart) {
  const uint64_t End = uint64_t(Start) + Length;
  // With N = 300, a last track at 0 of length 500 fails here and is cut to 300; a track at 0 of
  // length 10 before one at 10 fails too and becomes 18.
  if (Length > kShortestTrack && Length <= N && Start < N && End <= N && (Last || End <= NextStart)) return Length;
  const uint32_t Limit = Last ? N : NextStart;
  const uint32_t Reach = Limit > Start ? Limit - Start : 0;
  return Reach < kShortestTrack ? kShortestTrack : Reach;
}

void ReadTrackVolumes(TPartitionInfo& Info) {
  TDisk& Disk = *Info.Disk;
  const uint32_t N = Disk.Geometry.TotalSectors;
  uint8_t Buffer[kCdSectorBytes];
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    TPartitionItem& X = Info.Items[i];
    if (X.Kind != pkCdTrack) continue;
    ReadTrackDescriptor(Disk, X.Start, Buffer);
    if ((Buffer[0] == kPrimaryDescriptor || Buffer[0] == kSupplementaryDescriptor) && IsDescriptor(Buffer)) {
      // The search stops at the first primary or supplementary descriptor, so a primary one in
      // front of a Joliet one decides size and label.
      X.SectorCount = X.VolumeSize = Load32(Buffer + 80);
      DescriptorLabel(Buffer, X.Label);
      continue;
    }
    int32_t Next = i + 1;
    while (Next < Info.ItemCount && Info.Items[Next].Kind != pkCdTrack) Next++;
    const bool Last = Next >= Info.ItemCount;
    // The next track is the next one in list order; for the last there is no such item to read.
    X.SectorCount = CheckedTrackLength(X.Start, X.SectorCount, N, Last, Last ? 0 : Info.Items[Next].Start);
  }
}

}  // namespace

bool ScanCdTracksFromToc(TPartitionInfo& Info, const TCdToc& Toc) {
  Info.ItemCount = 0;
  Info.MainExtended = -1;
  if (Toc.LastTrack < Toc.FirstTrack || Toc.LastTrack - Toc.FirstTrack + 1 > kMaxTracks) return false;
  const int32_t Tracks = Toc.LastTrack - Toc.FirstTrack + 1;
  // The table holds one entry more than there are tracks, the lead-out: tracks 1 to 2 use entries
  // 0 and 1, and entry 2 ends the disc.
  const uint32_t LeadOut = Toc.Entries[Tracks].Start;
  const int32_t Disc = InsertPartitionItem(Info, 0);
  TPartitionItem& Item0 = Info.Items[Disc];
  Item0.Kind = pkDisk;
  Item0.Parent = Item0.TableItem = Item0.Slot = -1;
  Item0.SectorCount = LeadOut;
  for (int32_t t = 0; t < Tracks; t++) {
    const uint32_t Start = Toc.Entries[t].Start;
    const uint32_t Next = Toc.Entries[t + 1].Start;
    // A start that does not rise would make the unsigned difference wrap, so such a track gets the
    // shortest length.
    const uint32_t Length = Next > Start ? Next - Start : kShortestTrack;
    AddFoundItem(Info, pkCdTrack, pcCdTrack, true, false, Start, Length, nullptr);
  }
  Info.Scanned = 1;
  ReadTrackVolumes(Info);
  Info.Source = slBootSectors;
  return true;
}

bool ScanCdTracks(TPartitionInfo& Info) {
  TCdToc Toc{};
  if (ReadCdToc(*Info.Disk, Toc)) return ScanCdTracksFromToc(Info, Toc);
  Info.ItemCount = 0;
  Info.MainExtended = -1;
  return false;
}

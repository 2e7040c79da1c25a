/*
 * Walks the allocation bitmap in 1024-byte blocks and settles on the first free run long enough,
 * or else the longest. In each block read, bits past the volume's end or inside the MFT zone are
 * first set as used, then a bit scanner yields the clear runs one by one. The run being built
 * outlives its block, so pieces meeting at a block boundary count as one.
 */
#include "fs/ntfs/ntfs_free_clusters.h"

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_fs.h"

const uint8_t* FindClearBitRun(const uint8_t* Bits, int32_t& Position, int32_t& Length, int32_t Limit, int32_t Bytes) {
  const int64_t End = Bytes > 0 ? int64_t{Bytes} * 8 : 0;
  auto IsSet = [Bits](int64_t Bit) { return (Bits[Bit >> 3] >> (Bit & 7) & 1) != 0; };
  int64_t p = Position > 0 ? Position : 0;
  while (p < End) {
    if ((p & 7) == 0 && Bits[p >> 3] == 0xFF) p += 8;
    else if (IsSet(p)) p++;
    else break;
  }
  if (p > End) p = End;
  int64_t q = p;
  while (q < End && q - p < Limit) {
    // A whole clear byte is taken only if it fits under Limit: from bit 12 with Limit 10, bits 16
    // to 21 go singly and the run stops at 22.
    if ((q & 7) == 0 && Bits[q >> 3] == 0 && q - p + 8 <= Limit) q += 8;
    else if (!IsSet(q)) q++;
    else break;
  }
  Position = int32_t(p);
  Length = int32_t(q - p);
  return q < End ? Bits + (q >> 3) : nullptr;
}

namespace {

constexpr int32_t BlockBytes = 1024;
constexpr int64_t BlockBits = int64_t{BlockBytes} * 8;

// Bits From..To-1 of a block taken as used.
void MarkUsed(uint8_t* Block, int64_t From, int64_t To) {
  for (int64_t b = From < 0 ? 0 : From; b < To && b < BlockBits; b++) Block[b >> 3] |= uint8_t(1 << (b & 7));
}

}  // namespace

int32_t FindFreeClusters(TNtfsFile& Bitmap, int32_t& Start, int32_t& Count, uint32_t Flags) {
  const bool AtStart = (Flags & ffAtStart) != 0, FromStart = (Flags & (ffAtStart | ffFromStart)) != 0;
  const int32_t Want = Count, From = FromStart ? Start : 0;
  // Cleared before the first exit, so a failed read also leaves -1 and 0.
  Start = -1;
  Count = 0;
  const TNtfsFs* Fs = Bitmap.Fs;
  const int64_t Clusters = Fs != nullptr ? NtfsClusterCount(*Fs) : int64_t{INT32_MAX} + 1;
  if (Want < 1 || From < 0 || From >= Clusters) return fseNoSpace;
  int64_t ZoneFirst = 0, ZoneEnd = 0;
  if (!FromStart && Fs != nullptr) ZoneFirst = Fs->MftZoneFirst, ZoneEnd = Fs->MftZoneEnd;

  int64_t RunStart = -1, RunLength = 0, BestStart = -1, BestLength = 0;
  auto Close = [&] {
    // Strictly longer, so the earliest of equal runs is kept.
    if (RunLength > BestLength && (!AtStart || RunStart == From)) BestStart = RunStart, BestLength = RunLength;
    RunLength = 0;
  };
  uint8_t Block[BlockBytes];
  bool Done = false;
  for (int64_t Byte = From / 8; !Done && Byte * 8 < Clusters; Byte += BlockBytes) {
    const int64_t Base = Byte * 8;
    if (Base >= ZoneFirst && Base + BlockBits <= ZoneEnd) continue;
    TTransferBuffer Read{0, Block, uint32_t(BlockBytes)};
    const int32_t Error = ReadAttrByName(Bitmap, atData, nullptr, 0, Byte, Read);
    if (Error != 0) return Error;
    if (Read.Count == 0) break;
    const int64_t Bits = Clusters - Base < int64_t{Read.Count} * 8 ? Clusters - Base : int64_t{Read.Count} * 8;
    MarkUsed(Block, Bits, int64_t{Read.Count} * 8);
    if (ZoneFirst < Base + Bits && ZoneEnd > Base) MarkUsed(Block, ZoneFirst - Base, ZoneEnd - Base);
    // The first block begins at the byte holding From, so only there are lower bits skipped: From
    // 8185 gives byte 1023, bit 1.
    int32_t Position = Base == From / 8 * 8 ? From % 8 : 0;
    for (;;) {
      const int32_t Before = Position;
      int32_t Length = 0;
      const uint8_t* Next = FindClearBitRun(Block, Position, Length, Want, int32_t((Bits + 7) / 8));
      if (Position > Before) {
        // Set bits were skipped, so the open run has ended; with ffAtStart no later run can
        // qualify.
        Close();
        if (AtStart) {
          Done = true;
          break;
        }
      }
      if (Length > 0) {
        const int64_t At = Base + Position;
        if (RunLength > 0 && RunStart + RunLength == At) {
          RunLength += Length;
        } else {
          Close();
          RunStart = At;
          RunLength = Length;
        }
        if (RunLength >= Want) {
          // Want limits each piece, not their sum: pieces of 12 and 8 with Want 15 are cut to 15.
          RunLength = Want;
          Done = true;
          break;
        }
        Position += Length;
      }
      if (Next == nullptr) break;  // a run at the block's end may go on in the next one
    }
  }
  // The last run is still open when the bitmap ends or Want is reached.
  Close();
  if (BestLength == 0) return fseNoSpace;
  Start = int32_t(BestStart);
  Count = int32_t(BestLength);
  return (Flags & ffExactCount) != 0 && BestLength < Want ? fseNoSpace : 0;
}

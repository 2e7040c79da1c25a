#include "fs/ntfs/ntfs_free_clusters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_image_testing.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_testing.h"
#include "platform/memblock.h"

using namespace ntfstest;

namespace {

struct TBitCase {
  int32_t Position, Limit;
  int32_t WantPosition, WantLength, WantNext;  // WantNext: byte index, -1 for nil
};

TEST(NtfsFreeClusters, ClearBitRunsSkipSetBitsAndStopAtTheLimit) {
  const uint8_t Bits[] = {0xFF, 0x0F, 0x00, 0x00, 0xF0, 0xFF, 0x00, 0x00};
  const TBitCase Cases[] = {
      {0, 1000, 12, 24, 4},                           // from bit 12 to the set bit 36
      {0, 10, 12, 10, 2},                             // cut at the limit
      {13, 1000, 13, 23, 4}, {36, 1000, 48, 16, -1},  // the run reaches the end of the bytes
      {60, 1000, 60, 4, -1}, {64, 1000, 64, 0, -1},
  };
  for (const TBitCase& c : Cases) {
    int32_t Position = c.Position, Length = -1;
    const uint8_t* Next = FindClearBitRun(Bits, Position, Length, c.Limit, 8);
    EXPECT_EQ(Position, c.WantPosition) << c.Position;
    EXPECT_EQ(Length, c.WantLength) << c.Position;
    EXPECT_EQ(Next == nullptr ? -1 : int32_t(Next - Bits), c.WantNext) << c.Position;
  }
  const uint8_t Used[] = {0xFF, 0xFF};
  int32_t Position = 3, Length = -1;
  EXPECT_EQ(FindClearBitRun(Used, Position, Length, 100, 2), nullptr);
  EXPECT_EQ(Position, 16);
  EXPECT_EQ(Length, 0);
}

// A $Bitmap file whose $DATA is the resident value Bits, on a volume of Clusters clusters.
class NtfsBitmapSearch : public ::testing::Test {
 protected:
  TNtfsFs Fs{};
  TNtfsFile File{};

  void Make(const std::vector<uint8_t>& Bits, int32_t Clusters, bool WithData = true) {
    Fs.SectorsPerCluster = 1;
    Fs.BytesPerSector = Fs.BytesPerCluster = 512;
    Fs.TotalSectors = uint32_t(Clusters) + 1;
    const uint32_t Attr = 0x38, ValueLength = uint32_t(Bits.size());
    const uint32_t Length = (0x18 + ValueLength + 7) & ~7u, Size = (Attr + Length + 8 + 1023) & ~1023u;
    auto* r = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Size)));
    Store32(r, NtfsFileSignature);
    Store16(r + 0x14, Attr);
    Store16(r + 0x16, 1);
    Store32(r + Attr, WithData ? 0x80 : 0x81);
    Store32(r + Attr + 4, Length);
    Store32(r + Attr + 0x10, ValueLength);
    Store16(r + Attr + 0x14, 0x18);
    std::memcpy(r + Attr + 0x18, Bits.data(), Bits.size());
    Store32(r + Attr + Length, 0xFFFFFFFF);
    InitNtfsFile(File, &Fs, nullptr, 6, -1, r, Size, true);
  }
  void TearDown() override { FreeNtfsFile(File); }
};

// Bits set except for the clear runs given (first cluster, length).
std::vector<uint8_t> BitsWithClearRuns(size_t Bytes, const std::vector<std::pair<int32_t, int32_t>>& Runs) {
  std::vector<uint8_t> Bits(Bytes, 0xFF);
  for (const auto& [First, Length] : Runs)
    for (int32_t c = First; c < First + Length; c++) Bits[size_t(c) / 8] &= uint8_t(~(1 << (c % 8)));
  return Bits;
}

struct TSearchCase {
  int32_t Start, Count;
  uint32_t Flags;
  int32_t Result, WantStart, WantCount;
};

TEST_F(NtfsBitmapSearch, KeepsOutOfTheZoneJoinsBlocksAndHonoursTheFlags) {
  // 3000 bytes, three 1024-byte blocks; the volume ends at 23990 although the bitmap goes on.
  Make(BitsWithClearRuns(3000, {{10, 10}, {100, 5}, {8180, 20}, {9000, 300}, {16390, 110}, {23980, 20}}), 23990);
  Fs.MftZoneFirst = 8190;  // the second block lies wholly inside the zone
  Fs.MftZoneEnd = 16400;
  const TSearchCase Cases[] = {
      {0, 5, 0, 0, 10, 5},         // the first run long enough
      {0, 50, 0, 0, 16400, 50},    // not 9000: that run is in the zone
      {0, 200, 0, 0, 16400, 100},  // none long enough: the longest
      {0, 200, ffExactCount, fseNoSpace, 16400, 100},
      {0, 50, ffFromStart, 0, 9000, 50},  // a given start ignores the zone
      {0, 20, ffFromStart, 0, 8180, 20},  // joined across the block boundary
      {8185, 15, ffFromStart, 0, 8185, 15},
      {1000, 30, ffFromStart, 0, 9000, 30},
      {8181, 100, ffAtStart, 0, 8181, 19},
      {8181, 100, ffAtStart | ffExactCount, fseNoSpace, 8181, 19},
      {8181, 10, ffAtStart | ffExactCount, 0, 8181, 10},
      {20, 1, ffAtStart, fseNoSpace, -1, 0},   // a used cluster
      {19, 5, ffAtStart, 0, 19, 1},            // the run at start, not the longer one after it
      {23985, 100, ffFromStart, 0, 23985, 5},  // the clusters past the volume's end are not free
      {23995, 1, ffAtStart, fseNoSpace, -1, 0},
      {0, 0, 0, fseNoSpace, -1, 0},
  };
  for (const TSearchCase& c : Cases) {
    int32_t Start = c.Start, Count = c.Count;
    EXPECT_EQ(FindFreeClusters(File, Start, Count, c.Flags), c.Result) << c.Start << "/" << c.Count << "/" << c.Flags;
    EXPECT_EQ(Start, c.WantStart) << c.Start << "/" << c.Count << "/" << c.Flags;
    EXPECT_EQ(Count, c.WantCount) << c.Start << "/" << c.Count << "/" << c.Flags;
  }
}

TEST_F(NtfsBitmapSearch, AFullBitmapOrNoBitmapDataGivesNothing) {
  Make(std::vector<uint8_t>(100, 0xFF), 800);
  int32_t Start = 0, Count = 10;
  EXPECT_EQ(FindFreeClusters(File, Start, Count, 0), fseNoSpace);
  EXPECT_EQ(Start, -1);
  EXPECT_EQ(Count, 0);
  FreeNtfsFile(File);
  Make(std::vector<uint8_t>(100, 0), 800, false);
  Start = 0, Count = 10;
  EXPECT_EQ(FindFreeClusters(File, Start, Count, 0), fseNotFound);
  EXPECT_EQ(Start, -1);
  EXPECT_EQ(Count, 0);
}

using NtfsFreeClustersOnImage = TNtfsImageTest;

// Every free run the search gives, walked from cluster 0, against the reference's bitmap.
TEST_P(NtfsFreeClustersOnImage, FreeRunsAreTheClearBitsOfTheReference) {
  if (!Shell("command -v icat && command -v blkstat")) GTEST_SKIP() << "no sleuthkit";
  Open();
  const std::vector<bool> Used = ReferenceBitmap();
  std::vector<bool> Seen(Used.size(), true);
  std::vector<std::pair<int32_t, int32_t>> Runs;
  for (int32_t Next = 0;;) {
    int32_t Start = Next, Count = 1;
    if (FindFreeClusters(*Fs->Bitmap, Start, Count, ffFromStart) != 0) break;  // the next free cluster
    ASSERT_GE(Start, Next);
    Count = INT32_MAX;
    ASSERT_EQ(FindFreeClusters(*Fs->Bitmap, Start, Count, ffAtStart), 0) << Start;
    Runs.push_back({Start, Count});
    for (int32_t c = Start; c < Start + Count; c++) Seen[size_t(c)] = false;
    Next = Start + Count;
  }
  EXPECT_EQ(Seen, Used);
  ASSERT_FALSE(Runs.empty());
  // The reference agrees for the ends of the runs.
  for (size_t i = 0; i < Runs.size(); i += 1 + Runs.size() / 4)
    for (int32_t c : {Runs[i].first, Runs[i].first + Runs[i].second - 1})
      EXPECT_NE(Tool("blkstat IMG " + std::to_string(c)).find("Not Allocated"), std::string::npos) << c;
  // Without flags the search keeps out of a zone over the first free run.
  Fs->MftZoneFirst = uint32_t(Runs[0].first);
  Fs->MftZoneEnd = uint32_t(Runs[0].first + Runs[0].second);
  int32_t Start = 0, Count = 1;
  ASSERT_EQ(FindFreeClusters(*Fs->Bitmap, Start, Count, 0), 0);
  EXPECT_EQ(Start, Runs.size() > 1 ? Runs[1].first : -1);
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsFreeClustersOnImage, ::testing::Values(512u, 4096u));

}  // namespace

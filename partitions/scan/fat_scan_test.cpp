#include "partitions/scan/fat_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "disk/sector_cache.h"
#include "fs/fat/fat_testing.h"
#include "partitions/partition_info.h"

namespace {

using fattest::Store16;
using fattest::Store32;

constexpr uint32_t kSectors = 20000;

class FatScan : public disktest::TFakeDiskTest<kSectors> {
 protected:
  TPartitionInfo* Info = nullptr;

  void SetUp() override {
    std::fill(Device.Sectors.begin(), Device.Sectors.end(), uint8_t(0));
    TFakeDiskTest::SetUp();
    Info = AllocPartitionInfo(*Disk, psNone);
    ASSERT_NE(Info, nullptr);
    ASSERT_TRUE(EnsureFatScanState(*Info));
  }
  void TearDown() override {
    FreePartitionInfo(Info);
    TFakeDiskTest::TearDown();
  }
  TFatScanState& State() { return *Info->FatScan; }

  // A folder's first sector: "." naming Self, ".." naming Parent (0 the root), one file.
  void PutFolderStart(uint32_t Sector, uint32_t Self, uint32_t Parent) {
    uint8_t* p = Device.At(Sector);
    std::memset(p, 0, 512);
    const char* Names[3] = {".          ", "..         ", "FILE    TXT"};
    const uint32_t Clusters[3] = {Self, Parent, 300};
    for (int i = 0; i < 3; i++) {
      std::memcpy(p + 32 * i, Names[i], 11);
      p[32 * i + 11] = i < 2 ? 0x10 : 0x20;
      Store16(p + 32 * i + 0x1A, Clusters[i] & 0xFFFF);
      Store16(p + 32 * i + 0x14, Clusters[i] >> 16);
      if (i == 2) Store32(p + 32 * i + 0x1C, 100);
    }
  }
  void Analyse(uint32_t Sector) { AnalyseFolderSector(State(), Device.At(Sector), Sector, true); }
};

TEST_F(FatScan, PassesVisitTheMultiplesOfTheStepThenTheMidpoints) {
  ASSERT_TRUE(AllocFatScanBuffer(State()));
  EXPECT_EQ(State().BlockSize, 128);
  SetFatScanRange(State(), 0, 999);
  EXPECT_EQ(State().Step, 512);
  std::vector<int64_t> Visited;
  while (State().Buffer != nullptr) {
    const int64_t Before = State().Position;
    FatScanStep(State());
    if (State().Buffer != nullptr) Visited.push_back(State().Position > Before ? Before : State().PassStart);
    ASSERT_LT(Visited.size(), 40u);
  }
  // The step recorded before each block is the block's first sector.
  const std::vector<int64_t> Want = {0, 512, 256, 768, 128, 384, 640, 896, 64, 192, 320, 448, 576, 704, 832, 960};
  EXPECT_EQ(Visited, Want);
}

TEST_F(FatScan, AFolderBelowAFolderPlacesTheVolumeAndLaterFoldersVote) {
  // "." 5 and ".." 4 at sector 10000; the parent (cluster 4) begins at 9992 with 8 sectors a
  // cluster, so cluster 2 is at 9976.
  PutFolderStart(10000, 5, 4);
  PutFolderStart(9992, 4, 0);
  Analyse(10000);
  ASSERT_EQ(State().CandidateCount, 1);
  EXPECT_EQ(State().Candidates[0].SectorsPerCluster, 8);
  EXPECT_EQ(State().Candidates[0].DataStart, 9976);
  EXPECT_EQ(State().Candidates[0].Votes, 1);
  EXPECT_EQ(State().Candidates[0].Evaluated, 1);
  PutFolderStart(10056, 12, 4);
  Analyse(10056);
  // A subfolder of the root that fits votes as well, and makes no candidate of its own.
  PutFolderStart(10080, 15, 0);
  Analyse(10080);
  EXPECT_EQ(State().CandidateCount, 1);
  EXPECT_EQ(State().Candidates[0].Votes, 3);
  EXPECT_EQ(State().FolderSectorCount, 3);
}

TEST_F(FatScan, RootSubfoldersAloneMakeNoCandidate) {
  PutFolderStart(5000, 7, 0);
  Analyse(5000);
  EXPECT_EQ(State().CandidateCount, 0);
  EXPECT_EQ(State().FolderSectorCount, 1);
}

TEST_F(FatScan, CandidatesAreLimitedAndLowDataStartsDropped) {
  AddFatCandidate(State(), 2, 1);
  EXPECT_EQ(State().CandidateCount, 0);
  for (int i = 0; i < kMaxFatCandidates + 1; i++) AddFatCandidate(State(), 100 + i, 1);
  EXPECT_EQ(State().CandidateCount, kMaxFatCandidates);
  EXPECT_EQ(State().Candidates[kMaxFatCandidates - 1].DataStart, 100 + kMaxFatCandidates - 1);
}

TEST_F(FatScan, TheFolderTableStopsGrowingAtItsLimit) {
  PutFolderStart(100, 0, 0);
  for (int i = 0; i < kFolderTableLimit + 1; i++) AnalyseFolderSector(State(), Device.At(100), i, false);
  EXPECT_EQ(State().FolderCount, kFolderTableLimit);
  EXPECT_EQ(State().FolderSectorCount, kFolderTableLimit + 1);
  EXPECT_EQ(State().Folders[kFolderTableLimit - 1], kFolderTableLimit - 1);
}

TEST_F(FatScan, TheScanFindsAByteBuiltVolumeAndStopsOnItsOwn) {
  PutFolderStart(10000, 5, 4);
  PutFolderStart(9992, 4, 0);
  ASSERT_TRUE(AllocFatScanBuffer(State()));
  SetFatScanRange(State(), 0, kSectors - 1);
  for (int i = 0; i < 10000 && State().Buffer != nullptr; i++) FatScanStep(State());
  EXPECT_EQ(State().Buffer, nullptr);
  ASSERT_EQ(State().CandidateCount, 1);
  EXPECT_EQ(State().Candidates[0].DataStart, 9976);
  // The later passes' blocks overlap the earlier ones', so a folder start met again votes for
  // the candidate it made instead of making a second one.
  EXPECT_GE(State().Candidates[0].Votes, 1);
}

// How a scan reads: a device that reads ahead freely (an image file), a drive that reads what
// it is asked, and a drive whose scan forgets after every block what it learnt (each block read
// and tested on its own, as the passes ask for them).
enum class TScanReading { ImageFile, Drive, BlockByBlock };

struct TScanOutcome {
  std::vector<std::string> Candidates;
  std::vector<int32_t> Folders;
  int32_t FolderSectorCount;
  bool operator==(const TScanOutcome&) const = default;
};

class FatScanReads : public FatScan {
 protected:
  // A disk of pseudo-random bytes (folder sectors by chance among them) holding a volume with
  // 8 sectors a cluster at 9976: folders whose sectors run on over block boundaries.
  void SetUp() override {
    FatScan::SetUp();
    Device.Sectors = disktest::RandomBytes(Device.Sectors.size(), 7);
    PutFolderStart(9992, 4, 0);
    PutFolderStart(10000, 5, 4);
    PutFolderStart(10056, 12, 4);
    PutFolderStart(10104, 18, 5);
    for (uint32_t s : {9993u, 10001u, 10002u, 10105u, 10106u, 10107u, 10108u, 10109u, 10110u, 10111u, 10112u, 10113u})
      PutFolderSector(s);
  }
  // A folder sector that starts no folder: one file, then the end.
  void PutFolderSector(uint32_t Sector) {
    uint8_t* p = Device.At(Sector);
    std::memset(p, 0, 512);
    std::memcpy(p, "MORE    TXT", 11);
    p[11] = 0x20;
    Store16(p + 0x1A, 400);
    Store32(p + 0x1C, 10);
  }
  TScanOutcome Scan(TScanReading Reading) {
    FreePartitionInfo(Info);
    Info = AllocPartitionInfo(*Disk, psNone);
    EXPECT_TRUE(Info != nullptr && EnsureFatScanState(*Info));
    Device.FreeReadAhead = Reading == TScanReading::ImageFile;
    // Each scan meets the disk as freshly opened: nothing of the scan before it in the cache.
    for (uint32_t s = 0; s < kSectors; s++) CacheDropSector(*Disk, s);
    Disk->ReadAhead.First = kNoSector;
    Disk->ReadAhead.Held = 0;
    Device.Calls.clear();
    EXPECT_TRUE(AllocFatScanBuffer(State()));
    SetFatScanRange(State(), 0, kSectors - 1);
    for (int i = 0; i < 100000 && State().Buffer != nullptr; i++) {
      FatScanStep(State());
      if (Reading == TScanReading::BlockByBlock) {
        DisposeScanSieve(State().Sieve);
        State().Sieve = nullptr;
      }
    }
    EXPECT_EQ(State().Buffer, nullptr);
    TScanOutcome Outcome;
    for (int32_t i = 0; i < State().CandidateCount; i++) {
      char Text[kFatCandidateRowSize];
      FormatFatCandidateRow(State().Candidates[i], i, 512, Text);
      Outcome.Candidates.push_back(Text);
    }
    Outcome.Folders.assign(State().Folders, State().Folders + State().FolderCount);
    Outcome.FolderSectorCount = State().FolderSectorCount;
    return Outcome;
  }
  // Sectors the device moved, each counted as often as it was read.
  std::vector<int32_t> ReadsPerSector() const {
    std::vector<int32_t> Reads(kSectors, 0);
    for (const disktest::TFakeCall& Call : Device.Calls)
      for (uint32_t s = Call.Sector; s < Call.Sector + Call.Count && s < kSectors; s++) Reads[s]++;
    return Reads;
  }
};

TEST_F(FatScanReads, WhatIsLearntOfReadSectorsChangesNoFinding) {
  const TScanOutcome Alone = Scan(TScanReading::BlockByBlock);
  ASSERT_EQ(Alone.Candidates.size(), 1u);
  EXPECT_EQ(Alone.Candidates[0].substr(0, 23), "   0:  4096       9976 ");
  EXPECT_GT(Alone.FolderSectorCount, 4);
  EXPECT_EQ(Scan(TScanReading::Drive), Alone);
  EXPECT_EQ(Scan(TScanReading::ImageFile), Alone);
}

TEST_F(FatScanReads, SectorsAreReadOnceWhereBlocksOverlap) {
  // Without the volume the scan finds nothing to look into: on an image file each sector is
  // read exactly once; a drive reads each block of the passes once, the overlapping last pass
  // adding only the sectors next to its blocks that the walks back look at.
  Device.Sectors = disktest::RandomBytes(Device.Sectors.size(), 7);
  Scan(TScanReading::ImageFile);
  const std::vector<int32_t> Image = ReadsPerSector();
  EXPECT_EQ(std::count(Image.begin(), Image.end(), 1), kSectors);
  Scan(TScanReading::Drive);
  const std::vector<int32_t> Drive = ReadsPerSector();
  EXPECT_EQ(std::count(Drive.begin(), Drive.end(), 0), 0);
  EXPECT_LE(std::count_if(Drive.begin(), Drive.end(), [](int32_t n) { return n > 1; }), kSectors / 100);
  Scan(TScanReading::BlockByBlock);
  const std::vector<int32_t> Alone = ReadsPerSector();
  EXPECT_GT(std::count_if(Alone.begin(), Alone.end(), [](int32_t n) { return n > 1; }), kSectors / 3);
}

TEST(FatCandidateRow, FlagsAndVotesSitInTheirColumns) {
  struct TCase {
    TFatCandidate Candidate;
    const char* Want;
  };
  const TCase Cases[] = {
      {{4, 2164, 2132, -1, 2052, 1, 1, 2048, fstFat16, 11, 1}, "   0:  2048       2164 FAT16 +    +    +    +      11"},
      {{1, 48648, -1, 2, 47136, 1, 0, -1, fstFat32, 3, 1}, "   0:   512      48648 FAT32 -    +    -    +       3"},
      // Not evaluated: the root column follows the root cluster.
      {{8, 9976, 9900, -1, -1, 0, 0, -1, fstUnknown, 1, 0}, "   0:  4096       9976       -    -    -    -       1"},
  };
  for (const TCase& Case : Cases) {
    char Text[kFatCandidateRowSize];
    FormatFatCandidateRow(Case.Candidate, 0, 512, Text);
    EXPECT_EQ(std::string(Text), Case.Want);
  }
}

}  // namespace

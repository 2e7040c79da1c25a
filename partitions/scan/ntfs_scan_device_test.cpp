/*
 * Checks the state's helpers on a fake disk of 4096 sectors. The fixture prepares a fresh state
 * before each test and frees it afterwards, so the tests write candidates, INDX records and
 * fragments straight into its tables. The last test goes through the partition information
 * instead, to follow ownership from the device down to the window.
 */
#include "partitions/scan/ntfs_scan_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk_testing.h"

namespace {

using namespace disktest;

TEST(NtfsScanBuffer, SixtyFourKiBInWholeSectors) {
  const struct {
    uint32_t Bytes, Sectors;
  } Cases[] = {{512, 128}, {4096, 16}, {2048, 32}, {520, 127}, {65536, 1}, {0, 0}};
  // 520 does not divide 65536: 126 sectors hold only 65520 bytes, so a 127th is needed. A sector
  // size of 0 gives 0 instead of a division by zero.
  for (const auto& C : Cases) EXPECT_EQ(NtfsScanBufferSectors(C.Bytes), C.Sectors) << C.Bytes;
}

class NtfsScanDevice : public TFakeDiskTest<4096> {
 protected:
  TNtfsScanState State{};
  void SetUp() override {
    TFakeDiskTest::SetUp();
    ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
  }
  void TearDown() override {
    FreeNtfsScanState(State);
    TFakeDiskTest::TearDown();
  }
  // A candidate with a record size, which AddStartCandidate must not take for a start-only slot.
  static TNtfsCandidate Full(int32_t Start) { return TNtfsCandidate{2, 8, 8, 0, Start, 1000}; }
};

TEST_F(NtfsScanDevice, AFinishedScanCountsTheWholeRange) {
  // 100 to 3099 inclusive is 3000 sectors, the cap that the count may reach but not pass while the
  // scan steps.
  SetNtfsScanRange(State, 100, 3099);
  EXPECT_LT(CountNtfsScannedSectors(State), 3000u);
  while (NtfsScanStep(State)) ASSERT_LE(CountNtfsScannedSectors(State), 3000u);
  EXPECT_EQ(CountNtfsScannedSectors(State), 3000u);
  // A step of 0 is a finished scan too.
  State.Step = 0;
  EXPECT_EQ(CountNtfsScannedSectors(State), 3000u);
}

TEST_F(NtfsScanDevice, AStartCandidateIsFoundAddedOrTakesAStartOnlySlot) {
  State.Candidates[0] = Full(2048);
  State.Candidates[1] = TNtfsCandidate{0, 0, 0, -1, 63, 0};
  State.Candidates[2] = Full(4000);
  State.CandidateCount = 3;
  // One with the start: focused, unchanged.
  EXPECT_EQ(AddStartCandidate(State, 2048, false), 0);
  EXPECT_EQ(State.Candidates[0].RecordSectors, 2u);
  // Another start: the start-only slot takes it.
  EXPECT_EQ(AddStartCandidate(State, 777, false), 1);
  EXPECT_EQ(State.Candidates[1].StartSector, 777);
  EXPECT_EQ(State.Candidates[1].ClusterOffset, -1);
  EXPECT_EQ(State.CandidateCount, 3);
  // Without a start-only slot before the end: appended.
  State.Candidates[1] = Full(63);
  EXPECT_EQ(AddStartCandidate(State, 999, false), 3);
  EXPECT_EQ(State.CandidateCount, 4);
  EXPECT_EQ(State.Candidates[3].StartSector, 999);
  EXPECT_EQ(State.Candidates[3].RecordSectors, 0u);
}

TEST_F(NtfsScanDevice, AFullListWithoutTheStartChangesNothing) {
  for (int32_t i = 0; i < NtfsMaxCandidates; i++) State.Candidates[i] = Full(100 + i);
  State.CandidateCount = NtfsMaxCandidates;
  TNtfsCandidate Before[NtfsMaxCandidates];
  std::memcpy(Before, State.Candidates, sizeof Before);
  // Evaluate is on and start 5 has no votes, so the evaluation runs too and must leave the full
  // list untouched.
  EXPECT_EQ(AddStartCandidate(State, 5, true), -1);
  EXPECT_EQ(State.CandidateCount, NtfsMaxCandidates);
  EXPECT_EQ(std::memcmp(Before, State.Candidates, sizeof Before), 0);
  // Its start is still found.
  EXPECT_EQ(AddStartCandidate(State, 131, false), 31);
}

TEST_F(NtfsScanDevice, IndxFoldersCountOnceFromTheirFirstRecordInTheRange) {
  const TIndxEntry Entries[] = {
      {5, 1, 100},  {5, 1, 2000},  // in range, and a record of the same folder outside it
      {5, 2, 3000},                // another sequence, outside: not counted
      {7, 1, 50},   {7, 1, 300},   // the group starts at its first record inside
  };
  std::memcpy(State.Indx, Entries, sizeof Entries);
  State.IndxCount = 5;
  State.RangeFirst = 100;
  State.RangeLast = 1000;
  uint32_t Groups = 0, Count = 0;
  // The walk opens a group at (5,1,100) and takes 2000 with it, skips 3000 and 50, then opens
  // another at (7,1,300): two groups, three entries.
  CountIndxFolders(State, Groups, Count);
  EXPECT_EQ(Groups, 2u);
  EXPECT_EQ(Count, 3u);
}

TEST_F(NtfsScanDevice, ACandidateGrowsToItsSelectedFragments) {
  TFragmentTable& Table = *State.Fragments;
  Table.Count = 2;
  Table.Items[0].ClusterSectors = 8;
  Table.Items[0].HighestCluster = 99;
  Table.Items[0].Selected = 1;
  Table.Items[1].ClusterSectors = 8;
  Table.Items[1].HighestCluster = 999;  // not selected
  TNtfsCandidate C = Full(0);
  C.SectorCount = 0;
  CandidateSizeFromFragments(C, Table);
  // Clusters 0 to 99 of 8 sectors make 800; the unselected fragment would have given 8000.
  EXPECT_EQ(C.SectorCount, 800u);
}

// Counts its disposals through a pointer to the test's own variable, since the probe deletes
// itself and cannot be asked afterwards. It must therefore be made with new.
class TWindowProbe : public TNtfsScanWindow {
 public:
  int* Disposed;
  explicit TWindowProbe(int* Count) : Disposed(Count) {}
  void Dispose() override {
    ++*Disposed;
    delete this;
  }
};

TEST_F(NtfsScanDevice, TheDeviceKeepsOneStateAndItsWindowGoesWithIt) {
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psNone);
  ASSERT_NE(Info, nullptr);
  ASSERT_TRUE(EnsureNtfsScanState(*Info));
  TNtfsScanState* First = Info->NtfsScan;
  ASSERT_TRUE(EnsureNtfsScanState(*Info));
  EXPECT_EQ(Info->NtfsScan, First);
  int Disposed = 0;
  First->Window = new TWindowProbe(&Disposed);
  // Freeing the partition information has to reach the window through the scan state, exactly
  // once.
  FreePartitionInfo(Info);
  EXPECT_EQ(Disposed, 1);
}

}  // namespace

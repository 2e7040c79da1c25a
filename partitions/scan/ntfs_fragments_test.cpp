/*
 * Checks fragment matching, table bookkeeping and the scan's sampling order on values built in
 * memory, without a disk. The fragment tests start from a helper that makes a selected fragment
 * without votes or arrays, then change the fields under test. The sampling test plays the part of
 * the scan loop, moving the position on itself after each sample.
 */
#include "partitions/scan/ntfs_fragments.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "partitions/scan/ntfs_scan.h"

namespace {

TMftFragment Fragment(int32_t First, uint32_t Count, uint32_t Start, uint32_t Record = 2, uint32_t Cluster = 8) {
  TMftFragment F{};
  F.FirstMft = First;
  F.Count = Count;
  F.StartSector = Start;
  F.RecordSectors = Record;
  F.ClusterSectors = Cluster;
  F.ClusterOffset = -1;
  F.Selected = 1;
  return F;
}

TEST(NtfsFragments, MatchingSizesAndStarts) {
  struct TCase {
    uint32_t Record, Cluster, Index;  // of the parameters
    int32_t Start;
    bool Strict;
    bool Matches;
  };
  const TCase Cases[] = {
      {2, 8, 8, -1, false, true},   {4, 8, 8, -1, false, false},   // FILE size differs
      {0, 0, 0, -1, false, false},                                 // no FILE size, no strong vote
      {2, 0, 0, -1, false, true},                                  // 0 on one side matches
      {2, 16, 8, -1, false, false}, {2, 8, 8, 5000, true, false},  // a start behind the fragment
      {2, 8, 8, 100, true, true},
  };
  TMftFragment F = Fragment(0, 10, 1000);
  // An undetermined index size lets the cases' 8 match, so the outcomes depend on record size,
  // cluster size and start.
  F.IndexSectors = 0;
  for (const TCase& C : Cases) {
    const TNtfsCandidate P{C.Record, C.Cluster, C.Index, -1, C.Start, 0};
    EXPECT_EQ(FragmentMatchesVolume(F, P, C.Strict), C.Matches) << C.Record << " " << C.Cluster << " " << C.Start;
  }
  F.FirstMft = -1;
  EXPECT_FALSE(FragmentMatchesVolume(F, {2, 8, 8, -1, -1, 0}, false));
}

TEST(NtfsFragments, StrongVotesDecideTheStart) {
  TVoteTable Votes;
  InitVoteTable(Votes, NtfsVoteCapacity);
  AddVotes(Votes, 64, 2, 0);
  AddVotes(Votes, 128, 1, 0);
  // The candidates below have no record size, so acceptance rests on the votes: 64 has the two it
  // needs, 128 only one, and a start of -1 skips that comparison.
  TMftFragment F = Fragment(0, 10, 1000);
  F.StartVotes = &Votes;
  EXPECT_TRUE(FragmentMatchesVolume(F, {0, 0, 0, -1, 64, 0}, false));
  EXPECT_FALSE(FragmentMatchesVolume(F, {0, 0, 0, -1, 128, 0}, false));
  EXPECT_TRUE(FragmentMatchesVolume(F, {0, 0, 0, -1, -1, 0}, false));
  // The votes live on the stack, so the fragment must not keep a pointer that FreeFragment would
  // delete.
  F.StartVotes = nullptr;
}

TEST(NtfsFragments, OverlapsCountOnceInCoveredTwiceInTotal) {
  auto Table = std::make_unique<TFragmentTable>();
  // A and B share records 10 to 14. A goes in first and covers 10; B then adds only 0 to 9, hence
  // 20 covered against 25 in total.
  TMftFragment A = Fragment(10, 10, 2000), B = Fragment(0, 15, 1000), C = Fragment(-1, 4, 3000);
  AddFragment(*Table, A);
  AddFragment(*Table, B);
  AddFragment(*Table, C);
  EXPECT_EQ(Table->Order[0], 1);  // by start sector
  // Larger than the highest record found, 19, so HighestEnd must come from this field.
  Table->Items[0].MftRecords = 40;
  TMatchedFragments List{};
  int32_t Total = 0;
  BuildVolumeFromFragments(List, *Table, Total);
  EXPECT_EQ(List.Count, 2);
  EXPECT_EQ(List.Items[0], 1);  // first MFT number 0 first
  EXPECT_EQ(List.Covered, 20);  // 0..19
  EXPECT_EQ(Total, 25);
  EXPECT_EQ(List.HighestEnd, 40);
  EXPECT_EQ(Table->Items[2].Selected, 0);  // no first number: left out
  // Start, record size and count equal those of item 0, so its index comes back and the table does
  // not grow.
  TMftFragment Same = Fragment(10, 10, 2000);
  EXPECT_EQ(AddFragment(*Table, Same), 0);
  EXPECT_EQ(Table->Count, 3);
  FreeFragments(*Table);
}

TEST(NtfsScanSampling, PassesRefineTheGrid) {
  TNtfsScanState State{};
  State.Block = 64;
  State.LastSector = 999;
  SetNtfsScanRange(State, 0, 999);
  EXPECT_EQ(State.Step, 512u);
  std::vector<int64_t> Samples;
  for (int64_t s = NextNtfsSample(State); s >= 0; s = NextNtfsSample(State)) {
    Samples.push_back(s);
    // NextNtfsSample continues from NextSector, so the caller must advance it by the current step.
    State.NextSector = uint32_t(s) + State.Step;
  }
  // The first two passes both use step 512, from 0 and then 256; later ones halve step and offset.
  // Every multiple of 64 is visited before the last pass, whose blocks start half a block further
  // on, at 32, 96 and so on.
  std::vector<int64_t> Expected = {0, 512, 256, 768};
  for (int64_t s = 128; s < 1000; s += 256) Expected.push_back(s);
  for (int64_t s = 64; s < 1000; s += 128) Expected.push_back(s);
  for (int64_t s = 32; s < 1000; s += 64) Expected.push_back(s);  // the last pass: step 64
  EXPECT_EQ(Samples, Expected);
}

}  // namespace

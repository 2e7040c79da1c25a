#include "partitions/scan/ntfs_scan_seed.h"

#include <gtest/gtest.h>

#include "disk/disk_testing.h"

namespace {

using namespace disktest;

class NtfsScanSeed : public TFakeDiskTest<20000> {};

TEST_F(NtfsScanSeed, TheTableStartsInsideTheRangeAreVotedFor) {
  TNtfsScanState State{};
  ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psNone);
  ASSERT_NE(Info, nullptr);
  const uint32_t Track = Disk->Geometry.SectorsPerTrack;
  ASSERT_GT(Track, 0u);
  const struct {
    int32_t Kind;
    uint32_t Start;
  } Items[] = {{pkTableHolder, 0}, {pkPrimary, 2048},      {pkExtended, 8000},
               {pkLogical, 9000},  {pkUnallocated, 12000}, {pkFound, 19000}};
  for (const auto& I : Items) {
    TPartitionItem& Item = Info->Items[Info->ItemCount++];
    Item.Kind = I.Kind;
    Item.Start = I.Start;
  }
  State.Candidates[0] = TNtfsCandidate{2, 8, 8, 0, 4000, 100};
  State.CandidateCount = 1;
  SetNtfsScanRange(State, 0, 15000);
  SeedNtfsStartSectors(State, *Info);
  const struct {
    uint32_t Start;
    bool Voted;
  } Cases[] = {{0, false},           {Track, true}, {2048, true},   {8000, false},
               {8000 + Track, true}, {9000, true},  {12000, false}, {19000, false},  // outside the range
               {4000, true}};
  for (const auto& C : Cases) EXPECT_EQ(FindVote(&State.StartVotes, int32_t(C.Start)) >= 0, C.Voted) << C.Start;
  FreePartitionInfo(Info);
  FreeNtfsScanState(State);
}

}  // namespace

#include "partitions/scan/ntfs_scan_seed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "disk/disk_testing.h"
#include "partitions/scan/ntfs_scan_testing.h"
#include "platform/text/messages.h"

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

TEST_F(NtfsScanSeed, FoldersVoteAgainFromTheIndxRecordsMet) {
  Messages = MessagesEnglish;
  TNtfsScanState State{};
  ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psNone);
  ASSERT_NE(Info, nullptr);
  // A fragment of 8-sector clusters whose folder 5 has its index at LCN 100; the folder's VCN 0
  // record was met at 2048 + 800, so the fragment's volume would start at 2048.
  TMftFragment F{};
  F.StartSector = 3000;
  F.FirstMft = 0;
  F.Count = 16;
  F.RecordSectors = 2;
  F.ClusterSectors = 8;
  F.FolderCount = F.IndexRunCount = 1;
  F.FolderNumbers = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  F.IndexRuns = static_cast<TFolderRun*>(std::malloc(sizeof(TFolderRun)));
  F.StartVotes = new TVoteTable;
  InitVoteTable(*F.StartVotes, NtfsVoteCapacity);
  F.FolderNumbers[0] = 5;
  F.IndexRuns[0] = TFolderRun{1, 100};
  const int32_t At = AddFragment(*State.Fragments, F);
  ASSERT_GE(At, 0);
  State.Indx[0] = TIndxEntry{5, 1, 2048 + 800};
  State.IndxCount = 1;
  SetNtfsScanRange(State, 0, 19999);
  Reports.ProgressTexts.clear();
  SeedNtfsStartSectors(State, *Info);
  EXPECT_EQ(GetVotes(State.Fragments->Items[At].StartVotes, 2048), 1);
  // Both checks said how far they were, and ended their texts.
  auto Shown = [&](const std::string& Text) {
    for (const std::string& T : Reports.ProgressTexts)
      if (T.find(Text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(Shown("Checking folders     #0  100%"));
  EXPECT_TRUE(Shown("Checking start sector value: #0  100%"));
  ASSERT_FALSE(Reports.ProgressTexts.empty());
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
  FreePartitionInfo(Info);
  FreeNtfsScanState(State);
}

// wiped-noboot.img: the NTFS volume at 147456 (81920 sectors) without its boot sector; the
// backup in its last sector names the MFT, which is found before any block is scanned.
TEST(NtfsScanSeedImage, APartitionsBackupBootSectorLeadsToItsMft) {
  auto Device = ntfsscantest::LoadFixtureImage("wiped-noboot.img");
  if (Device == nullptr) GTEST_SKIP() << "wiped-noboot.img is not built";
  TReportRecorder Recorder;
  TDiskSettings Settings;
  TDisk* Disk = OpenDisk(FakeSpec(uint32_t(Device->Sectors.size() / 512)), Settings, Recorder, Device.get());
  ASSERT_NE(Disk, nullptr);
  TNtfsScanState State{};
  ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psNone);
  ASSERT_NE(Info, nullptr);
  TPartitionItem& Item = Info->Items[Info->ItemCount++];
  Item.Kind = pkFound;
  Item.Start = 147456;
  Item.SectorCount = 81920;
  SetNtfsScanRange(State, 0, Disk->Geometry.TotalSectors - 1);
  SeedNtfsStartSectors(State, *Info);
  const int32_t Mft = FindFragmentAt(*State.Fragments, 147456 + 4 * 8);
  ASSERT_GE(Mft, 0);
  EXPECT_EQ(State.Fragments->Items[Mft].FirstMft, 0);
  // The walk through the MFT area says what it reads and, past the fragment, what is left.
  auto Shown = [&](int Message) {
    const std::string Text = Msg(Message), Start = Text.substr(0, Text.find('%'));
    for (const std::string& T : Recorder.ProgressTexts)
      if (T.rfind(Start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(Shown(401));  // "Wait... Reading MFT fragment #%ld: %ld"
  EXPECT_TRUE(Shown(402));  // "Wait... MFT fragment not found %lu"
  EXPECT_EQ(Recorder.ProgressTexts.back(), "(end)");
  FreePartitionInfo(Info);
  FreeNtfsScanState(State);
  FreeDisk(Disk);
}

}  // namespace

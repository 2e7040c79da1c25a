/*
 * Checks that a log brings a scan back as it was and that damaged logs leave a state the scan can
 * run on. Lines pass through a writer and a reader in memory, so the tests can compare, cut and
 * invent them without files. The fixture works on a zeroed disk of 4096 sectors; the resume test
 * uses an image and compares an interrupted scan with an uninterrupted one.
 */
#include "partitions/scan/ntfs_scan_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "partitions/scan/ntfs_scan_testing.h"

namespace {

using namespace disktest;

class TMemoryWriter : public TLogWriter {
 public:
  std::vector<std::string> Lines;
  // The number of lines accepted before writing fails; the default is never reached.
  size_t FailAt = SIZE_MAX;
  bool WriteLine(const char* Text) override {
    if (Lines.size() == FailAt) return false;
    Lines.emplace_back(Text);
    return true;
  }
  std::string Text() const {
    std::string t;
    for (const std::string& l : Lines) t += l + "\n";
    return t;
  }
};

class TMemoryReader : public TLogReader {
 public:
  explicit TMemoryReader(std::vector<std::string> From) : Lines(std::move(From)) {}
  bool ReadLine(char* Line) override {
    if (Next == Lines.size()) return false;
    std::strncpy(Line, Lines[Next++].c_str(), NtfsLogLineSize);
    // strncpy writes no terminator when the text fills the whole length, so it is set here.
    Line[NtfsLogLineSize] = 0;
    return true;
  }

 private:
  std::vector<std::string> Lines;
  size_t Next = 0;
};

class NtfsScanLog : public TFakeDiskTest<4096> {
 protected:
  TNtfsScanState State{};
  void SetUp() override {
    TFakeDiskTest::SetUp();
    // Zeroed sectors, so that what a test finds in the state comes from the log or from its own
    // setup.
    std::fill(Device.Sectors.begin(), Device.Sectors.end(), 0);
    ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
  }
  void TearDown() override {
    FreeNtfsScanState(State);
    TFakeDiskTest::TearDown();
  }
  std::vector<std::string> Save(const TNtfsScanState& S) {
    TMemoryWriter W;
    EXPECT_TRUE(WriteNtfsScanLog(S, W));
    return W.Lines;
  }
  // May be called several times in one test, because LoadNtfsScanLog frees the previous content of
  // State.
  void Load(std::vector<std::string> Lines) {
    TMemoryReader R(std::move(Lines));
    ASSERT_TRUE(LoadNtfsScanLog(State, *Disk, R));
  }
  // A scan over what was loaded must come to its end.
  void ExpectScanEnds() {
    // The step limit turns an endless scan into a failed test instead of a hanging one.
    int Steps = 0;
    while (NtfsScanStep(State) && Steps < 100000) Steps++;
    EXPECT_LT(Steps, 100000);
  }
};

TEST_F(NtfsScanLog, ListsBreakAfterSixteenItemsAndSaveLoadSaveIsTheSame) {
  SetNtfsScanRange(State, 0, 4095);
  TMftFragment F{};
  F.StartSector = 100;
  F.FirstMft = 0;
  F.Count = 4;
  F.RecordSectors = 2;
  F.ClusterSectors = 8;
  F.ClusterOffset = 4;
  // Made with new like the table in EnsureVotes, because the fragment table takes over the pointer
  // and frees it.
  F.StartVotes = new TVoteTable;
  InitVoteTable(*F.StartVotes, NtfsVoteCapacity);
  for (int32_t v = 0; v < 40; v++)
    AddVotes(*F.StartVotes, v * 8, 3, 0);  // equal votes: the order is the last added first
  AddFragment(*State.Fragments, F);
  State.Total = 1234;
  State.Scanned = 99;
  // Two starts with equal votes but different flags, so both their order and the packed flag have
  // to survive.
  AddVotes(State.StartVotes, 50, 2, 1);
  AddVotes(State.StartVotes, 60, 2, 0);
  const std::vector<std::string> First = Save(State);
  std::vector<std::string> Votes;
  // Collects the list's first line and then each line that follows one ending in a backslash.
  for (const std::string& l : First)
    if (l.rfind("MFT_frag0_volstarts", 0) == 0 || (!Votes.empty() && Votes.back().back() == '\\')) Votes.push_back(l);
  // 40 votes at 16 to a line give lines of 16, 16 and 8 items.
  ASSERT_EQ(Votes.size(), 3u);
  // The last value added, 39 * 8 = 312, comes first among equal votes, hence the 3 after the
  // count.
  EXPECT_EQ(Votes[0].substr(0, 25), "MFT_frag0_volstarts=\"40;3");
  EXPECT_EQ(std::count(Votes[0].begin(), Votes[0].end(), ','), 16);
  EXPECT_EQ(Votes[1].substr(Votes[1].size() - 3), ",\\\\");
  EXPECT_EQ(std::count(Votes[2].begin(), Votes[2].end(), ','), 8);
  EXPECT_EQ(Votes[2].back(), '"');
  EXPECT_NE(std::find(First.begin(), First.end(), "volumeselected=4294967295"), First.end());

  Load(First);
  EXPECT_EQ(State.Selected, -1);
  EXPECT_EQ(State.Total, 1234u);
  EXPECT_EQ(State.Scanned, 99u);
  ASSERT_EQ(State.Fragments->Count, 1);
  EXPECT_EQ(State.Fragments->Items[0].StartVotes->Count, 40);
  // The second save must match line for line, which also proves that equal votes kept their order.
  EXPECT_EQ(Save(State), First);
}

TEST_F(NtfsScanLog, SectionIsFoundAmongOthersAndEndsAtTheNext) {
  // The selection before the section and the counter after it belong to others: only totalsectors
  // may arrive.
  Load({"[other]", "volumeselected=0", "[ntfsscan]", "totalsectors=7", "[more]", "scannedsectors=5"});
  EXPECT_EQ(State.Total, 7u);
  EXPECT_EQ(State.Scanned, 0u);
  // Without the section the load still succeeds and the 7 from the previous load is gone.
  Load({"[elsewhere]", "totalsectors=7"});
  EXPECT_EQ(State.Total, 0u);
}

TEST_F(NtfsScanLog, HostileLogsNeitherHangNorReachOutside) {
  const std::vector<std::vector<std::string>> Logs = {
      // A fragment whose records have no size: exploring it would step by 0.
      {"[ntfsscan]", "MFT_frag0=\"sec:10; start:0; len:5\"", "MFT_frag0_vol=\"FILE:0; CLUS:8; INDX:0; coffs:0\"",
       "scan_range=\"0-4095\"", "scan_state=\"block:8;inc:4096;first:0;shift:0;sec:0;set:1\""},
      // More folders than index runs.
      {"[ntfsscan]", "MFT_frag0=\"sec:10; start:0; len:5\"", "MFT_frag0_vol=\"FILE:2; CLUS:8; INDX:0; coffs:0\"",
       "MFT_frag0_volstarts=\"1;2:5,\"", "MFT_frag0_indxs=\"3;1,2,3,\"", "MFT_frag0_indxsclus=\"1;1:5,\"",
       "startsectors=\"1;2:1:0,\"", "scan_range=\"0-4095\""},
      // Counts past every table, a list cut off, a grid that is no power of two.
      {"[ntfsscan]", "MFT_frag99999=\"sec:1; start:0; len:1\"", "INDX_recs=\"999999;1:1:1,\\\\",
       "startsectors=\"4000;1:1:1,", "volume40=\"FILE:2; CLUS:8; INDX:8; coffs:0; start:0; size:9\"",
       "volumeselected=31", "scan_state=\"block:999999;inc:3;first:5;shift:7;sec:0;set:0\""},
      // A fragment past the device, a range past it.
      {"[ntfsscan]", "MFT_frag0=\"sec:4294967000; start:0; len:4000\"",
       "MFT_frag0_vol=\"FILE:2; CLUS:8; INDX:0; coffs:0\"", "scan_range=\"0-4294967295\""},
  };
  // Each log is loaded over the state the previous one left, after that state has been scanned to
  // its end.
  for (const auto& Log : Logs) {
    Load(Log);
    for (int32_t i = 0; i < State.Fragments->Count; i++) {
      const TMftFragment& F = State.Fragments->Items[i];
      // The first log's fragment has a record size of 0 and must have been dropped.
      EXPECT_NE(F.RecordSectors, 0u);
      // The second log names three folders but one run; both counts must come out as 1.
      EXPECT_EQ(F.FolderCount, F.IndexRunCount);
      EXPECT_LE(FragmentEnd(F), 4096u);
    }
    EXPECT_LE(State.IndxCount, NtfsIndxTableSize);
    // Selection 31 has no candidate behind it, so it must have become -1, which is below even an
    // empty count.
    EXPECT_LT(State.Selected, State.CandidateCount);
    // The last log asks for a range up to 4294967295 and must be cut to the device's last sector.
    EXPECT_LE(State.RangeLast, 4095u);
    ExpectScanEnds();
  }
}

TEST_F(NtfsScanLog, FailedWriteIsReported) {
  TMemoryWriter W;
  W.FailAt = 3;
  EXPECT_FALSE(WriteNtfsScanLog(State, W));
  // The three lines accepted before the failure stay, and nothing is written after it.
  EXPECT_EQ(W.Lines.size(), 3u);
}

// A scan stopped half way, saved and loaded ends with the candidates of one run through.
class NtfsScanResume : public TDiskTest {};

TEST_F(NtfsScanResume, HalfWayLogEndsLikeOneRun) {
  auto Device = ntfsscantest::LoadFixtureImage("wiped.img");
  // The image is built separately, so its absence skips the test rather than failing it.
  if (Device == nullptr) GTEST_SKIP() << "wiped.img is not built";
  const uint32_t Total = uint32_t(Device->Sectors.size() / 512);
  TDisk* Disk = OpenOn(*Device, FakeSpec(Total));
  ASSERT_NE(Disk, nullptr);
  // Negative Steps means run to the end of the scan.
  auto Run = [&](TNtfsScanState& S, int Steps) {
    for (int i = 0; (Steps < 0 || i < Steps) && NtfsScanStep(S); i++) {}
  };
  TNtfsScanState Whole{}, Half{};
  ASSERT_TRUE(PrepareNtfsScan(Whole, *Disk));
  SetNtfsScanRange(Whole, 0, Disk->Geometry.TotalSectors - 1);
  Run(Whole, -1);
  ASSERT_TRUE(PrepareNtfsScan(Half, *Disk));
  SetNtfsScanRange(Half, 0, Disk->Geometry.TotalSectors - 1);
  Run(Half, 2000);
  // If 2000 steps were enough to finish, the rest would prove nothing about resuming.
  ASSERT_FALSE(IsNtfsScanComplete(Half));
  TMemoryWriter W;
  ASSERT_TRUE(WriteNtfsScanLog(Half, W));
  TMemoryReader R(W.Lines);
  // Loads into Half itself, whose tables are freed first, so the scan continues from the log
  // alone.
  ASSERT_TRUE(LoadNtfsScanLog(Half, *Disk, R));
  Run(Half, -1);
  // Guards against two empty lists comparing as equal.
  ASSERT_GT(Whole.CandidateCount, 0);
  ASSERT_EQ(Half.CandidateCount, Whole.CandidateCount);
  for (int32_t i = 0; i < Whole.CandidateCount; i++)
    EXPECT_EQ(std::memcmp(&Half.Candidates[i], &Whole.Candidates[i], sizeof(TNtfsCandidate)), 0) << i;
  FreeNtfsScanState(Whole);
  FreeNtfsScanState(Half);
  FreeDisk(Disk);
}

}  // namespace

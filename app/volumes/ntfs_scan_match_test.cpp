// Which MFT fragments of a scan a volume takes, over scans of the fixture disks whose tables and
// boot sectors were wiped: the fragments its $MFT already maps are left to it.
#include "app/volumes/ntfs_scan_match.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_volume.h"
#include "partitions/scan/ntfs_best_fragment.h"
#include "partitions/scan/ntfs_scan.h"

namespace {

class NtfsScanMatchTest : public disktest::TDiskTest {
 protected:
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;
  TNtfsScanState State{};
  bool Prepared = false;
  std::unique_ptr<TNtfsVolume> Volume;

  // Scans the image Name of the fixtures to its end and opens the first candidate as a volume.
  void ScanAndOpen(const std::string& Name) {
    const char* Dir = std::getenv("SALVAGE_FIXTURES_DIR");
    if (Dir == nullptr) GTEST_SKIP() << "SALVAGE_FIXTURES_DIR not set (ctest entry app_ntfs_images)";
    std::ifstream File(std::string(Dir) + "/" + Name, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(File) << Name << " not built";
    const size_t Size = size_t(File.tellg());
    Device = std::make_unique<disktest::TFakeDevice>(uint32_t(Size / 512));
    File.seekg(0);
    File.read(reinterpret_cast<char*>(Device->Sectors.data()), std::streamsize(Size));
    Disk = OpenOn(*Device, disktest::FakeSpec(uint32_t(Size / 512)));
    ASSERT_NE(Disk, nullptr);
    ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
    Prepared = true;
    SetNtfsScanRange(State, 0, Disk->Geometry.TotalSectors - 1);
    while (NtfsScanStep(State)) {}
    ASSERT_GE(State.CandidateCount, 1);
    TNtfsBootParams Params;
    NtfsParamsFromCandidate(State, 0, Params);
    TNtfsFs* Fs = OpenNtfsFs(*Disk, Params, false);
    ASSERT_NE(Fs, nullptr);
    Volume.reset(NewObject<TNtfsVolume>(Fs));
    ASSERT_NE(Volume, nullptr);
  }
  void Close() {
    Volume.reset();
    if (Prepared) FreeNtfsScanState(State);
    Prepared = false;
    State = TNtfsScanState{};
    FreeDisk(Disk);
    Disk = nullptr;
  }
  // Ready for the next image.
  void Reopen() { Close(); }
  void TearDown() override {
    Close();
    TDiskTest::TearDown();
  }
};

// wiped.img: the scan's fragments are the $MFT's first run (records 0-133 at its cluster 4) and
// the mirror (records 0-3); lost-ntfs-mft.img lost $MFT's first cluster, so the volume opens
// from the mirror, the fragment of records 4 on lies inside the $MFT's run and the mirror's
// records 0-3 are read only from the fragment.
TEST_F(NtfsScanMatchTest, FragmentsTheMftMapsAreLeftToIt) {
  struct TCase {
    const char* Image;
    std::vector<uint32_t> Matched;  // start sectors
  };
  const TCase Cases[] = {{"wiped.img", {}}, {"lost-ntfs-mft.img", {5001 + 3124 * 8}}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Image);
    ScanAndOpen(Case.Image);
    if (IsSkipped() || HasFatalFailure()) return;
    MatchScanFragments(*Volume, &State, true);
    std::vector<uint32_t> Matched;
    for (int32_t m = 0; m < Volume->MatchedCount; m++)
      Matched.push_back(Volume->ScanFragments[Volume->Matched[m]].StartSector);
    EXPECT_EQ(Matched, Case.Matched);
    // Every fragment fits the volume: only where it lies decides.
    const TNtfsCandidate P = CandidateOfVolume(*Volume->Fs);
    for (int32_t i = 0; i < State.Fragments->Count; i++)
      EXPECT_TRUE(FragmentMatchesVolume(State.Fragments->Items[i], P, true));
    Reopen();
  }
}

TEST_F(NtfsScanMatchTest, FromTheScanTheFirstCandidateThatCanBeTheVolumeTakesItsLayout) {
  ScanAndOpen("wiped.img");
  if (IsSkipped() || HasFatalFailure()) return;
  const TNtfsCandidate P = CandidateOfVolume(*Volume->Fs);
  TNtfsCandidate Other = P;
  Other.RecordSectors = 4;
  TNtfsCandidate Open = P;  // sizes the scan did not learn
  Open.ClusterSectors = 0;
  Open.IndexSectors = 0;
  Open.StartSector = -1;
  Open.SectorCount = 10;
  TNtfsCandidate Elsewhere = P;
  Elsewhere.StartSector = P.StartSector + 8;
  struct TCase {
    const char* What;
    std::vector<TNtfsCandidate> Candidates;
    int32_t Chosen;
  };
  const TCase Cases[] = {
      {"open sizes", {Other, Open, P}, 1},
      {"elsewhere", {Elsewhere, Other}, -1},
      {"the same", {Elsewhere, P}, 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    State.CandidateCount = int32_t(Case.Candidates.size());
    for (size_t i = 0; i < Case.Candidates.size(); i++) State.Candidates[i] = Case.Candidates[i];
    State.Selected = 0;
    MatchScanFragments(*Volume, &State, true);
    EXPECT_EQ(State.Selected, Case.Chosen);
    for (size_t i = 0; i < Case.Candidates.size(); i++) {
      const TNtfsCandidate& Want = int32_t(i) == Case.Chosen ? P : Case.Candidates[i];
      const TNtfsCandidate& Got = State.Candidates[i];
      EXPECT_EQ(Got.RecordSectors, Want.RecordSectors) << i;
      EXPECT_EQ(Got.ClusterSectors, Want.ClusterSectors) << i;
      EXPECT_EQ(Got.IndexSectors, Want.IndexSectors) << i;
      EXPECT_EQ(Got.StartSector, Want.StartSector) << i;
      EXPECT_EQ(Got.SectorCount, Want.SectorCount) << i;
    }
  }
  // The volume's size is its sectors, one short of the total its parameters give.
  EXPECT_EQ(P.SectorCount, Volume->Fs->TotalSectors - 1);
}

// Not from the scan: the user's selection stands, less what the $MFT maps, and a volume given no
// fragments takes none.
TEST_F(NtfsScanMatchTest, OtherwiseTheSelectionStandsLessWhatTheMftMaps) {
  ScanAndOpen("lost-ntfs-mft.img");
  if (IsSkipped() || HasFatalFailure()) return;
  TFragmentTable& Table = *State.Fragments;
  ASSERT_EQ(Table.Count, 2);
  for (int32_t i = 0; i < Table.Count; i++) Table.Items[i].Selected = 1;
  MatchScanFragments(*Volume, &State, false);
  EXPECT_EQ(Volume->MatchedCount, 0);
  EXPECT_EQ(Volume->ScanFragments, nullptr);
  const int32_t Inside = Table.Items[0].FirstMft == 4 ? 0 : 1;
  EXPECT_EQ(Table.Items[Inside].Selected, 0);
  EXPECT_EQ(Table.Items[1 - Inside].Selected, 1);

  MatchScanFragments(*Volume, &State, true);
  ASSERT_EQ(Volume->MatchedCount, 1);
  // The user unselects the one fragment: the volume lets it go.
  Table.Items[1 - Inside].Selected = 0;
  MatchScanFragments(*Volume, &State, false);
  EXPECT_EQ(Volume->MatchedCount, 0);
  Table.Items[1 - Inside].Selected = 1;
  Table.Items[Inside].Selected = 1;
  MatchScanFragments(*Volume, &State, false);
  ASSERT_EQ(Volume->MatchedCount, 1);
  EXPECT_EQ(Volume->Matched[0], 1 - Inside);
}

}  // namespace

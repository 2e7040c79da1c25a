// The checks of the NTFS parameters as a function of the values, the device and the user's
// answers, over a formatted volume of the fixtures (and copies of it with a damaged MFT).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/ntfs_params.h"
#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

// Answers as a test scripts them: each dialog pass applies the next edit (none left: Cancel).
class TScriptedUi : public TNtfsParamsUi {
 public:
  struct TAsked {
    int Message;
    bool CanContinue;
    bool AutoDetect;
  };
  std::deque<std::function<void(TNtfsBootParams&)>> Edits;
  std::deque<int32_t> Answers;  // of the question boxes; none left: -1
  std::vector<int> Messages;    // every box shown, questions included
  std::vector<TAsked> Asked;
  int Passes = 0;

  bool EditValues(TNtfsBootParams& P) override {
    Passes++;
    if (Edits.empty()) return false;
    Edits.front()(P);
    Edits.pop_front();
    return true;
  }
  void Report(int Message, const TFormatArgs*) override { Messages.push_back(Message); }
  int32_t AskProblem(int Message, bool CanContinue, int, bool AutoDetect) override {
    Messages.push_back(Message);
    Asked.push_back({Message, CanContinue, AutoDetect});
    if (Answers.empty()) return -1;
    const int32_t A = Answers.front();
    Answers.pop_front();
    return A;
  }
};

void Keep(TNtfsBootParams&) {}

class NtfsParamsTest : public disktest::TDiskTest {
 protected:
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;
  TNtfsBootParams Given{};
  TNtfsFs* Fs = nullptr;

  // The untouched 4 KiB-cluster volume of the fixtures, its boot sector's parameters in Given.
  void SetUp() override {
    const char* Dir = std::getenv("SALVAGE_FIXTURES_DIR");
    if (Dir == nullptr) GTEST_SKIP() << "SALVAGE_FIXTURES_DIR not set (ctest entry app_ntfs_images)";
    std::ifstream File(std::string(Dir) + "/ntfs-empty.img", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(File) << "ntfs-empty.img not built";
    std::vector<uint8_t> Bytes(size_t(File.tellg()));
    File.seekg(0);
    File.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size()));
    const uint32_t Count = uint32_t(Bytes.size() / 512);
    Device = std::make_unique<disktest::TFakeDevice>(Count);
    Device->Sectors = std::move(Bytes);
    Disk = OpenOn(*Device, disktest::FakeSpec(Count));
    ASSERT_NE(Disk, nullptr);
    ParseNtfsBoot(0, Device->At(0), true, Given);
    ASSERT_EQ(Given.SectorsPerCluster, 8);
    ASSERT_NE(Given.MftCluster, 0u);
    ASSERT_NE(Given.MftMirrCluster, 0u);
    Device->Calls.clear();
  }
  void TearDown() override {
    CloseNtfsFs(Fs);
    FreeDisk(Disk);
    TDiskTest::TearDown();
  }

  // Zeros the first cluster of the MFT, record 0 with it.
  void WipeMftStart() {
    std::memset(Device->At(Given.MftCluster * Given.SectorsPerCluster), 0, 512 * Given.SectorsPerCluster);
  }
};

TEST_F(NtfsParamsTest, StartAtTheDeviceEndEndsWithoutVolume) {
  TScriptedUi Ui;
  Ui.Edits = {[&](TNtfsBootParams& P) { P.StartSector = Disk->Geometry.TotalSectors; }};
  bool AutoDetect = true;
  Fs = ConfirmNtfsParams(*Disk, Given, AutoDetect, Ui);
  EXPECT_EQ(Fs, nullptr);
  EXPECT_FALSE(AutoDetect);
  EXPECT_EQ(Ui.Messages, std::vector<int>{247});
  EXPECT_EQ(Ui.Passes, 1);
}

TEST_F(NtfsParamsTest, UnchangedValuesWithoutDetectionReadNothingBeforeOpening) {
  TScriptedUi Ui;
  Ui.Edits = {Keep};
  bool AutoDetect = false;
  TNtfsBootParams P = Given;
  ASSERT_TRUE(CheckNtfsParams(*Disk, Given, P, AutoDetect, Ui));
  EXPECT_EQ(Device->Reads(), 0u);
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_TRUE(SameNtfsBootParams(P, Given));
  // A broken MFT is not noticed then: the values are the user's to trust.
  WipeMftStart();
  Ui.Edits = {Keep};
  EXPECT_TRUE(CheckNtfsParams(*Disk, Given, P, AutoDetect, Ui));
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(NtfsParamsTest, BadMftWithGoodMirrorOpensThroughTheMirror) {
  WipeMftStart();
  TScriptedUi Ui;
  Ui.Edits = {Keep};
  bool AutoDetect = true;
  Fs = ConfirmNtfsParams(*Disk, Given, AutoDetect, Ui);
  ASSERT_NE(Fs, nullptr);
  EXPECT_EQ(Ui.Messages, std::vector<int>{277});
  EXPECT_EQ(Fs->Boot.MftCluster, 0u);
  EXPECT_EQ(Fs->MftCluster, Given.MftMirrCluster);
  EXPECT_NE(Fs->Mft, nullptr);
  // The values changed: they no longer say they came from a boot sector.
  EXPECT_EQ(Fs->Boot.Primary, 0);
  EXPECT_TRUE(AutoDetect);
}

TEST_F(NtfsParamsTest, InvalidClusterSizeOffersOnlyDetection) {
  for (const uint16_t Spc : {uint16_t(0), uint16_t(3), uint16_t(256)}) {
    SCOPED_TRACE(Spc);
    TScriptedUi Ui;
    Ui.Edits = {[Spc](TNtfsBootParams& P) { P.SectorsPerCluster = Spc; }};
    Ui.Answers = {1};
    bool AutoDetect = true;
    EXPECT_EQ(ConfirmNtfsParams(*Disk, Given, AutoDetect, Ui), nullptr);
    EXPECT_TRUE(AutoDetect);
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Message, 246);
    EXPECT_FALSE(Ui.Asked[0].CanContinue);
    EXPECT_TRUE(Ui.Asked[0].AutoDetect);
  }
  // Without detection the same box only goes back to the dialog.
  TScriptedUi Ui;
  Ui.Edits = {[](TNtfsBootParams& P) { P.SectorsPerCluster = 3; }};
  bool AutoDetect = false;
  EXPECT_EQ(ConfirmNtfsParams(*Disk, Given, AutoDetect, Ui), nullptr);
  EXPECT_EQ(Ui.Passes, 2);
  EXPECT_FALSE(AutoDetect);
}

// A value that can be repaired is replaced, reported once, and the volume opens with it.
TEST_F(NtfsParamsTest, RepairableValuesAreReplacedAndOpen) {
  struct TCase {
    const char* What;
    std::function<void(TNtfsBootParams&)> Edit;
    std::vector<int32_t> Answers;
    std::vector<int> Messages;
    std::function<bool(const TNtfsBootParams&)> Opened;
  };
  const uint32_t T = Disk->Geometry.TotalSectors;
  const std::vector<TCase> Cases = {
      {"sector size 0",
       [](TNtfsBootParams& P) { P.BytesPerSector = 0; },
       {},
       {240},
       [](const TNtfsBootParams& P) { return P.BytesPerSector == 512; }},
      {"sector size no multiple",
       [](TNtfsBootParams& P) { P.BytesPerSector = 700; },
       {},
       {240},
       [](const TNtfsBootParams& P) { return P.BytesPerSector == 512; }},
      {"record size",
       [](TNtfsBootParams& P) { P.BytesPerMftRecord = 1000; },
       {},
       {271},
       [](const TNtfsBootParams& P) { return P.BytesPerMftRecord == 1024; }},
      {"index size",
       [](TNtfsBootParams& P) { P.BytesPerIndexRecord = 131072; },
       {},
       {272},
       [](const TNtfsBootParams& P) { return P.BytesPerIndexRecord == 4096; }},
      {"MFT cluster past the end: the mirror",
       [](TNtfsBootParams& P) { P.MftCluster = 0x7FFFFFFF; },
       {},
       {274},
       [&](const TNtfsBootParams& P) { return P.MftCluster == 0 && P.MftMirrCluster == Given.MftMirrCluster; }},
      {"mirror past the end",
       [](TNtfsBootParams& P) { P.MftMirrCluster = 0x7FFFFFFF; },
       {},
       {275},
       [&](const TNtfsBootParams& P) { return P.MftCluster == Given.MftCluster && P.MftMirrCluster == 0; }},
      {"too long, decreased",
       [](TNtfsBootParams& P) { P.TotalSectors += 100; },
       {0},
       {238},
       [&](const TNtfsBootParams& P) { return P.TotalSectors == T; }},
      {"too long, kept",
       [](TNtfsBootParams& P) { P.TotalSectors += 100; },
       {1},
       {238},
       [&](const TNtfsBootParams& P) { return P.TotalSectors == T + 100; }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TScriptedUi Ui;
    Ui.Edits = {Case.Edit};
    Ui.Answers.assign(Case.Answers.begin(), Case.Answers.end());
    bool AutoDetect = false;
    TNtfsFs* Opened = ConfirmNtfsParams(*Disk, Given, AutoDetect, Ui);
    ASSERT_NE(Opened, nullptr);
    EXPECT_EQ(Ui.Messages, Case.Messages);
    EXPECT_TRUE(Case.Opened(Opened->Boot));
    EXPECT_NE(Opened->Mft, nullptr);
    CloseNtfsFs(Opened);
  }
}

TEST_F(NtfsParamsTest, WithoutAnyMftClusterTheUserDecides) {
  const auto NoClusters = [](TNtfsBootParams& P) { P.MftCluster = P.MftMirrCluster = 0; };
  TScriptedUi Back;
  Back.Edits = {NoClusters};
  bool AutoDetect = true;
  EXPECT_EQ(ConfirmNtfsParams(*Disk, Given, AutoDetect, Back), nullptr);
  EXPECT_EQ(Back.Messages, std::vector<int>{276});
  EXPECT_EQ(Back.Passes, 2);  // back to the dialog, then Cancel
  EXPECT_FALSE(AutoDetect);

  TScriptedUi Detect;
  Detect.Edits = {NoClusters};
  Detect.Answers = {1};
  AutoDetect = true;
  EXPECT_EQ(ConfirmNtfsParams(*Disk, Given, AutoDetect, Detect), nullptr);
  EXPECT_TRUE(AutoDetect);
}

// Record 0 is good but its runs pass the volume's end: it is not accepted, yet going on reads
// the MFT where the good record was.
TEST_F(NtfsParamsTest, RecordReachingPastTheVolumeOpensOnlyWhenTheUserGoesOn) {
  ASSERT_LT(Given.MftCluster, Given.MftMirrCluster);
  // The MFT's cluster is the volume's last: its runs and the mirror lie beyond.
  const uint32_t Shrunk = (Given.MftCluster + 1) * Given.SectorsPerCluster + 1;
  for (const int32_t Answer : {0, 1}) {
    SCOPED_TRACE(Answer);
    TScriptedUi Ui;
    Ui.Edits = {[&](TNtfsBootParams& P) { P.TotalSectors = Shrunk; }};
    Ui.Answers = {Answer};
    bool AutoDetect = true;
    TNtfsFs* Opened = ConfirmNtfsParams(*Disk, Given, AutoDetect, Ui);
    EXPECT_EQ(Ui.Messages, (std::vector<int>{275, 276}));
    if (Answer == 1) {
      EXPECT_EQ(Opened, nullptr);
      EXPECT_TRUE(AutoDetect);
      continue;
    }
    ASSERT_NE(Opened, nullptr);
    EXPECT_EQ(Opened->Boot.MftCluster, Given.MftCluster);
    EXPECT_EQ(Opened->Boot.MftMirrCluster, 0u);
    CloseNtfsFs(Opened);
  }
}

}  // namespace

// The checks of the FAT parameters as a function of the values, the device and the user's
// answers, and the test of the FAT copies over byte-built volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "app/dialogs/fat_params_testing.h"
#include "fs/fat/fat_disk_testing.h"

namespace {

using fatparamstest::TScriptedUi;
using fattest::TFatImage;

// A FAT16 volume with a file in its root and a chain that fills its first FAT sectors.
TFatImage SmallFat16() {
  TFatImage Image(ftFat16, 5000);
  std::array<uint8_t, 32> Entry{};
  std::memcpy(Entry.data(), "FILE    TXT", 11);
  Entry[11] = 0x20;
  Entry[26] = 3;
  Entry[28] = 10;
  Image.PutEntries(Image.RootData(), {Entry});
  // Links take two bytes on FAT16, 256 to a 512-byte sector, so a chain of this length from
  // cluster 3 reaches into the third FAT sector.
  Image.Chain(3, 600);
  return Image;
}

class FatParamsTest : public fattest::TFatDiskTest {
 protected:
  TFatGeometry Geometry{};

  void SetUp() override {
    fattest::TFatDiskTest::SetUp();
    Mount(SmallFat16());
    // The geometry is copied after Mount because it comes from the file system that Mount opens.
    Geometry = Fs->Geometry;
    Geometry.FatCopyOption = fcFirstFat;
  }

  // Each call starts again from the geometry saved in SetUp, so the edits of one case do not reach
  // the next.
  bool Check(TScriptedUi& Ui, bool& Offer, TFatGeometry& G) {
    G = Geometry;
    return CheckFatParams(*Disk, G, Offer, Ui);
  }
};

// Each case makes one edit, then compares the result, the exact list of messages and, where the
// volume opens, a resulting value. Root entries are rounded up to whole sectors: at 512 bytes a
// sector holds 16, so 500 becomes 512; at 1536 it holds 48, so 512 becomes 11 * 48 = 528.
TEST_F(FatParamsTest, ValuesAreRepairedOrRefusedInOrder) {
  struct TCase {
    const char* What;
    std::function<void(TFatGeometry&)> Edit;
    bool Opens;
    std::vector<int> Messages;
    std::function<bool(const TFatGeometry&)> Result;
  } Cases[] = {
      {"unchanged values open",
       [](TFatGeometry&) {},
       true,
       {},
       [](const TFatGeometry& G) { return G.RootEntries == 512; }},
      {"a start at the device's end", [](TFatGeometry& G) { G.StartSector = 9999999; }, false, {247}, nullptr},
      {"1024 bytes per sector divide",
       [](TFatGeometry& G) { G.BytesPerSector = 1024; },
       true,
       {253},
       [](const TFatGeometry& G) { return G.BytesPerSector == 1024 && G.SearchAllFolders == 1; }},
      {"768 bytes per sector",
       [](TFatGeometry& G) { G.BytesPerSector = 768; },
       true,
       {240},
       [](const TFatGeometry& G) { return G.BytesPerSector == 512; }},
      // One divides the other, though it is no power of two: the root area is rounded by division.
      {"1536 bytes per sector on 512",
       [](TFatGeometry& G) { G.BytesPerSector = 1536; },
       true,
       {245, 253},
       [](const TFatGeometry& G) { return G.RootEntries == 528; }},
      {"no FATs",
       [](TFatGeometry& G) { G.FatCount = 0; },
       true,
       {241},
       [](const TFatGeometry& G) { return G.FatCount == 2; }},
      {"a root cluster on FAT16",
       [](TFatGeometry& G) { G.RootCluster = 5; },
       true,
       {242},
       [](const TFatGeometry& G) { return G.RootCluster == 0; }},
      {"500 root entries",
       [](TFatGeometry& G) { G.RootEntries = 500; },
       true,
       {245},
       [](const TFatGeometry& G) { return G.RootEntries == 512; }},
      {"no root entries", [](TFatGeometry& G) { G.RootEntries = 0; }, false, {244}, nullptr},
      {"3 sectors per cluster", [](TFatGeometry& G) { G.SectorsPerCluster = 3; }, false, {246}, nullptr},
      {"a total of 0", [](TFatGeometry& G) { G.TotalSectors = 0; }, false, {248}, nullptr},
      {"use FAT2 with one FAT",
       [](TFatGeometry& G) {
         // The second copy is asked for where there is just one, so the option must come back as
         // the first copy.
         G.FatCount = 1;
         G.FatCopyOption = fcSecondFat;
       },
       true,
       {252, 253},
       [](const TFatGeometry& G) { return G.FatCopyOption == fcFirstFat; }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TScriptedUi Ui;
    Ui.Edits.push_back(Case.Edit);
    // A second problem box in the same case would get -1, and a return to the dialog would find no
    // edit left and end as Cancel, so a case cannot loop.
    Ui.Answers = {0};  // go on where going on is offered
    bool Offer = true;
    TFatGeometry G;
    EXPECT_EQ(Check(Ui, Offer, G), Case.Opens);
    EXPECT_EQ(Ui.Messages, Case.Messages);
    if (Case.Result) {
      EXPECT_TRUE(Case.Result(G));
    }
  }
}

TEST_F(FatParamsTest, CancelAndAStartOutsideClearTheOfferButChosenDetectionKeepsIt) {
  TScriptedUi Cancel;
  bool Offer = true;
  TFatGeometry G;
  EXPECT_FALSE(Check(Cancel, Offer, G));
  EXPECT_FALSE(Offer);

  TScriptedUi Outside;
  // Sectors count from 0, so the total is the first number past the device's end.
  Outside.Edits.push_back([this](TFatGeometry& X) { X.StartSector = Disk->Geometry.TotalSectors; });
  Offer = true;
  EXPECT_FALSE(Check(Outside, Offer, G));
  EXPECT_FALSE(Offer);
  EXPECT_EQ(Outside.Passes, 1);

  TScriptedUi Detect;
  Detect.Edits.push_back([](TFatGeometry& X) { X.RootEntries = 0; });
  Detect.Answers = {1};
  Offer = true;
  EXPECT_FALSE(Check(Detect, Offer, G));
  EXPECT_TRUE(Offer);
  EXPECT_EQ(Detect.Passes, 1);
}

TEST_F(FatParamsTest, ARefusedValueGoesBackToTheDialogWithTheUsersValues) {
  TScriptedUi Ui;
  TFatGeometry Seen{};
  // No answer is scripted, so the box for 3 sectors per cluster returns -1 and the checks run the
  // dialog again.
  Ui.Edits.push_back([](TFatGeometry& X) { X.SectorsPerCluster = 3; });
  Ui.Edits.push_back([&Seen](TFatGeometry& X) {
    // Taken before the new value is set, so Seen holds what the second pass was given.
    Seen = X;
    X.SectorsPerCluster = 1;
  });
  bool Offer = false;
  TFatGeometry G;
  EXPECT_TRUE(Check(Ui, Offer, G));
  EXPECT_EQ(Seen.SectorsPerCluster, 3);
  EXPECT_EQ(Ui.Passes, 2);
}

// One FAT16 sector holds 256 links, of which the first two belong to no cluster, so 254 clusters
// can be addressed. Check's return value is not tested here, just the first message and the total.
TEST_F(FatParamsTest, AFat16WithOneSectorPerFatIsCutToWhatItAddresses) {
  TScriptedUi Ui;
  Ui.Edits.push_back([](TFatGeometry& X) { X.SectorsPerFat = 1; });
  Ui.Answers = {0, 0};
  bool Offer = false;
  TFatGeometry G;
  Check(Ui, Offer, G);
  ASSERT_FALSE(Ui.Messages.empty());
  EXPECT_EQ(Ui.Messages[0], 273);
  // The data starts after the reserved sectors, two FATs of one sector and a root of 512 * 32 /
  // 512 = 32 sectors. At one sector per cluster the expected total is this start plus 254.
  const uint32_t S = G.ReservedSectors + 2 * 1 + 32;
  EXPECT_EQ(G.TotalSectors, S + 255 * G.SectorsPerCluster - 1);
}

TEST_F(FatParamsTest, DifferingFirstSectorsOfTheCopiesAskWhichToUse) {
  TFatImage Image = SmallFat16();
  // The second copy's first sector holds other links.
  uint8_t* Second = Image.Bytes.data() + size_t(Image.FatStart(1)) * Image.Bps;
  // Byte 200 is the low byte of cluster 100's link, well inside the first sector of the copy.
  Second[2 * 100] = 0x12;
  Mount(Image);
  TScriptedUi Ui;
  Ui.Edits.push_back([](TFatGeometry&) {});
  Ui.CopyChoice = fcSecondFat;
  bool Offer = false;
  // The geometry is taken from the volume just mounted, as the fixture's Geometry still describes
  // the one from SetUp.
  TFatGeometry G = Fs->Geometry;
  G.FatCopyOption = fcFirstFat;
  EXPECT_TRUE(CheckFatParams(*Disk, G, Offer, Ui));
  EXPECT_EQ(Ui.CopyTests, 1);
  EXPECT_EQ(G.FatCopyOption, fcSecondFat);
}

// Detection reads the first copy untested where the copy test cannot rate the copies: on FAT12,
// and on a volume whose sectors are larger than the disk's (the test counts the disk's sectors
// and would rate sectors that are not the FATs').
TEST_F(FatParamsTest, DetectionReadsTheFirstCopyWithoutATestWhereTheTestCannotRate) {
  struct TCase {
    const char* What;
    TFatType Type;
    uint32_t Clusters;
    uint32_t BytesPerSector;
  } const Cases[] = {
      {"FAT12", ftFat12, 2000, 512},
      {"1024-byte sectors", ftFat16, 5000, 1024},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TFatImage Image(Case.Type, Case.Clusters, Case.BytesPerSector);
    Image.PutEntries(Image.RootData(), {fattest::ShortEntry("README  TXT", daArchive, 0, 0)});
    Mount(Image);
    ASSERT_EQ(Fs->Geometry.BytesPerSector, Case.BytesPerSector);
    TScriptedUi Ui;
    Ui.Edits.push_back([](TFatGeometry& X) { X.FatCopyOption = fcDetectFat; });
    // The scripted choice differs from the expected one, so a copy test run by mistake would show
    // in the option as well as in the count.
    Ui.CopyChoice = fcSecondFat;
    bool Offer = false;
    TFatGeometry G = Fs->Geometry;
    EXPECT_TRUE(CheckFatParams(*Disk, G, Offer, Ui));
    EXPECT_EQ(Ui.CopyTests, 0);
    EXPECT_EQ(G.FatCopyOption, fcFirstFat);
    EXPECT_EQ(Ui.Messages, std::vector<int>{});
  }
}

TEST_F(FatParamsTest, TheCopyTestProposesTheCopyWithFewerBadSectors) {
  // Clusters are numbered from 2, so 5000 of them end at 5001.
  const int32_t Highest = int32_t(5000 + 1);
  struct TCase {
    const char* What;
    int Damaged;  // copy garbled over its first sectors, -1 none
    uint32_t GarbledSectors;
    int32_t Copies;
    int32_t Proposed;
    int32_t CheckSet;
  } Cases[] = {
      {"both whole", -1, 0, 2, 0, 0},
      {"the second garbled", 1, 2, 2, 0, 0},
      {"the first garbled", 0, 2, 2, 1, 0},
      {"one copy, garbled all through", 0, 20, 1, 1, 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TFatImage Image = SmallFat16();
    if (Case.Damaged >= 0) {
      uint8_t* At = Image.Bytes.data() + size_t(Image.FatStart(Case.Damaged)) * Image.Bps;
      // Each link becomes 0xF7F7, which is 63479 and far above the highest cluster 5001. Twenty
      // sectors hold 5120 links, enough for the 5002 that the volume needs, so the last case
      // garbles the whole copy.
      for (uint32_t I = 0; I < Case.GarbledSectors * Image.Bps; I += 2) At[I] = At[I + 1] = 0xF7;
    }
    Mount(Image);
    std::vector<uint8_t> Buffer(512);
    TFatCopyRating Ratings[2] = {};
    RateFatCopies(*Disk, Image.FatStart(0), Image.Spf, Case.Copies, false, Highest, Buffer.data(), false, Ratings);
    // The start value is neither 0 nor 1, so the expectation below holds only if ProposeFatCopy
    // sets it.
    int32_t CheckBox = -1;
    EXPECT_EQ(ProposeFatCopy(Ratings, Case.Copies, CheckBox), Case.Proposed);
    EXPECT_EQ(CheckBox, Case.CheckSet);
    if (Case.Damaged >= 0) {
      EXPECT_GT(Ratings[Case.Damaged].Bad, 0);
    }
  }
}

}  // namespace

// The volume label from the root folder, and the folder-start test of the volume scan.
#include "fs/fat/fat_label.h"

#include "fs/fat/fat_disk_testing.h"
#include "fs/fat/fat_folder_start.h"

namespace {

using fattest::ShortEntry;
using fattest::TFatImage;

class FatLabel : public fattest::TFatDiskTest {
 protected:
  // Parses the boot sector of the mounted image afresh, so the label is read from geometry alone
  // and not from the fixture's open file system. Text starts as "junk" to show that a search
  // without success still empties it.
  std::string Label(bool& Found) {
    TFatGeometry Geometry;
    ParseFatBoot(0, Device->Sectors.data(), true, Geometry);
    char Text[12] = "junk";
    Found = ReadFatVolumeLabel(*Disk, Geometry, Text);
    return Text;
  }
};

// Each case puts its entries at the start of the root. The entry of zeros in the last case ends
// the walk before HIDDEN is reached, and NOT ME is refused for its cluster 5.
TEST_F(FatLabel, TheFirstLabelEntryOfTheRoot) {
  struct TCase {
    const char* What;
    TFatType Type;
    std::vector<std::array<uint8_t, 32>> Root;
    bool Found;
    std::string Text;
  } Cases[] = {
      {"behind other entries",
       ftFat16,
       {ShortEntry("README  TXT", daArchive, 5, 10), fattest::LongEntry(0x41, u"a", 0),
        ShortEntry("MY LABEL   ", daLabel, 0, 0)},
       true,
       "MY LABEL"},
      {"in the root cluster", ftFat32, {ShortEntry("LABEL32    ", daLabel | daArchive, 0, 0)}, true, "LABEL32"},
      {"none", ftFat16, {ShortEntry("README  TXT", daArchive, 5, 10)}, false, ""},
      {"a label entry with a cluster", ftFat16, {ShortEntry("NOT ME     ", daLabel, 5, 0)}, false, ""},
      {"past the end of the folder",
       ftFat12,
       {ShortEntry("README  TXT", daArchive, 5, 10), std::array<uint8_t, 32>{},
        ShortEntry("HIDDEN     ", daLabel, 0, 0)},
       false,
       ""},
  };
  for (const auto& c : Cases) {
    // The cluster counts suit the types: FAT12 ends below 4085 clusters and FAT16 below 65525.
    TFatImage Image(c.Type, c.Type == ftFat32 ? 66000 : c.Type == ftFat16 ? 5000 : 2000);
    Image.PutEntries(Image.RootData(), c.Root);
    Mount(Image);
    // Starting from the opposite of the expected answer shows that Found is really written.
    bool Found = !c.Found;
    EXPECT_EQ(Label(Found), c.Text) << c.What;
    EXPECT_EQ(Found, c.Found) << c.What;
  }
  TFatImage Image(ftFat32, 66000);
  fattest::Store32(Image.Bytes.data() + 0x2C, 1);  // no root cluster
  Mount(Image);
  bool Found = true;
  Label(Found);
  EXPECT_FALSE(Found);
}

// Takes FindFatFolderStart through its ways out: proof by a subfolder, refusal at the first
// sector, a folder entry that leads to nothing, and plain entries up to the end mark.
TEST_F(FatLabel, FolderStartsOfTheVolumeScan) {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.RootData(),
                   {ShortEntry("README  TXT", daArchive, 5, 10), ShortEntry("SUB        ", daFolder, 9, 0)});
  // The dot entry names cluster 9 itself and the dot-dot entry cluster 0, the pair that proves SUB
  // to be a child of the root.
  Image.PutEntries(Image.ClusterData(9),
                   {ShortEntry(".          ", daFolder, 9, 0), ShortEntry("..         ", daFolder, 0, 0)});
  // Lies in the fourth root sector, behind the end of the folder in the first, so it must not
  // influence the answers.
  Image.PutEntries(Image.RootData() + 3 * 512, {ShortEntry("bad        ", daArchive, 5, 10)});
  Mount(Image);
  std::vector<uint8_t> Buffer(512);
  // One sector per cluster here, so cluster 9 is found at DataStart + 7.
  auto Holds = [&](uint32_t First, uint32_t Count) {
    return FindFatFolderStart(*Disk, 0, 512, First, Count, Image.DataStart(), Fs->HighestCluster, 1, Buffer.data());
  };
  EXPECT_TRUE(Holds(Image.RootStart(), 32));      // the folder entry leads to a folder of the root
  EXPECT_FALSE(Holds(Image.DataStart() + 7, 1));  // cluster 9 itself starts a folder
  EXPECT_FALSE(Holds(Image.FatStart(), 4));       // a FAT is no folder
  // Cluster 12 holds no dot entries: LOST counts as damage, and the end mark behind it turns that
  // into false.
  Image.PutEntries(Image.RootData(),
                   {ShortEntry("README  TXT", daArchive, 5, 10), ShortEntry("LOST       ", daFolder, 12, 0)});
  Mount(Image);
  EXPECT_FALSE(Holds(Image.RootStart(), 32));  // the folder entry leads nowhere
  Image.PutEntries(Image.RootData(),
                   {ShortEntry("README  TXT", daArchive, 5, 10), ShortEntry("OTHER   TXT", daArchive, 6, 10)});
  Mount(Image);
  EXPECT_TRUE(Holds(Image.RootStart(), 32));  // entries and their end, nothing wrong
}

}  // namespace

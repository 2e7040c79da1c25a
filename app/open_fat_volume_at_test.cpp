// Opening a FAT volume at its boot sector or the FAT32 copy of it, through the parameter checks
// under scripted answers: what opens, what is left alone, and the range handed to the scan.
#include "app/open_fat_volume_at.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "app/dialogs/fat_params_testing.h"
#include "app/main_window_testing.h"
#include "app/open_device.h"
#include "app/panels/fat_files_window.h"
#include "app/volumes/fat_volume_commands.h"
#include "fs/fat/fat_disk_testing.h"
#include "fs/fat/fat_fs.h"

namespace {

using fatparamstest::KeepValues;
using fatparamstest::TScriptedUi;
using fattest::ShortEntry;
using fattest::TFatImage;

constexpr uint32_t Skip = 3;  // sectors before the volume

class OpenFatVolumeAtTest : public main_window_testing::MainWindowTest {
 protected:
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;

  // Image as the main window's disk, after Skip sectors of zeros and before Tail more.
  void Insert(const TFatImage& Image, uint32_t Tail = 0) {
    Device = std::make_unique<disktest::TFakeDevice>(1, 512);
    Device->Sectors.assign(size_t(Skip) * 512, 0);
    Device->Sectors.insert(Device->Sectors.end(), Image.Bytes.begin(), Image.Bytes.end());
    Device->Sectors.resize(Device->Sectors.size() + size_t(Tail) * 512, 0);
    Disk = OpenDisk(disktest::FakeSpec(uint32_t(Device->Sectors.size() / 512), 512), TDiskSettings{}, QuietReports(),
                    Device.get());
    ASSERT_NE(Disk, nullptr);
    Main->Disk = Disk;
  }

  void TearDown() override {
    CloseVolume(*Main, false);
    Stop();
    if (Disk != nullptr) FreeDisk(Disk);
    Disk = nullptr;
  }
};

TFatImage Fat16WithReadme() {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.RootData(), {ShortEntry("README  TXT", daArchive, 0, 0)});
  return Image;
}

TEST_F(OpenFatVolumeAtTest, UnchangedValuesOpenTheVolumeWithItsPanelAtTheRoot) {
  Insert(Fat16WithReadme());
  TScriptedUi Ui;
  Ui.Edits.push_back(KeepValues);
  int64_t First = 0, Last = 0;
  TFatFs* Fs = OpenFatAtBootSector(*Disk, Skip, true, First, Last, Ui);
  ASSERT_NE(Fs, nullptr);
  EXPECT_EQ(Ui.Messages, std::vector<int>{});
  EXPECT_EQ(First, -1);
  // Values the user did not change are still the boot sector's own.
  EXPECT_EQ(Fs->Geometry.Primary, 1);
  OpenFatVolume(*Main, Fs);
  auto* Commands = dynamic_cast<TFatVolumeCommands*>(Main->VolumeCommands);
  ASSERT_NE(Commands, nullptr);
  EXPECT_EQ(Commands->Fat().Fs->StartSector, Skip);
  // The files window is the adapter's, in the first pane, listing the root.
  ASSERT_NE(Main->FilesWindow, nullptr);
  EXPECT_EQ(Main->FilesWindow, Commands->FilesWindow);
  auto* Panel = static_cast<TFatFilesWindow*>(Main->FilesWindow);
  ASSERT_NE(Panel->List, nullptr);
  EXPECT_EQ(Panel->List->ItemCount, 2);
  char Text[MaxItemText + 1];
  uint32_t Colour = 0;
  Panel->List->GetText(Text, 1, MaxItemText, Colour);
  EXPECT_EQ(std::strncmp(Text, "README.TXT ", 11), 0) << Text;
}

TEST_F(OpenFatVolumeAtTest, CancelOpensNothingWritesNothingAndScansNothing) {
  Insert(Fat16WithReadme());
  const std::vector<uint8_t> Before = Device->Sectors;
  TScriptedUi Ui;  // no edits: the first pass is cancelled
  int64_t First = 0, Last = 0;
  EXPECT_EQ(OpenFatAtBootSector(*Disk, Skip, true, First, Last, Ui), nullptr);
  EXPECT_EQ(Ui.Passes, 1);
  EXPECT_EQ(First, -1);
  EXPECT_TRUE(Device->Sectors == Before);
}

TEST_F(OpenFatVolumeAtTest, ChosenDetectionGivesTheVolumesRangeOnTheDisk) {
  // A boot sector whose root area is lost: the checks offer detection, which the user takes.
  struct TCase {
    const char* What;
    uint32_t Tail;       // sectors after the image
    uint32_t MoreTotal;  // sectors the boot sector's total claims beyond the image
    std::deque<int32_t> Answers;
    std::vector<int> Messages;
    bool ToDiskEnd;  // the range ends at the disk's end, not the volume's
  } Cases[] = {
      {"inside the disk", 100, 0, {1}, {244}, false},
      // The volume is kept at its size; the scan stays on the disk.
      {"a total past the disk's end", 0, 50, {1, 1}, {238, 244}, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TFatImage Image = Fat16WithReadme();
    Image.Bytes[0x11] = Image.Bytes[0x12] = 0;
    const uint16_t Total = uint16_t(Image.Total + Case.MoreTotal);
    std::memcpy(&Image.Bytes[0x13], &Total, 2);
    Insert(Image, Case.Tail);
    TScriptedUi Ui;
    Ui.Edits.push_back(KeepValues);
    Ui.Answers = Case.Answers;
    int64_t First = 0, Last = 0;
    EXPECT_EQ(OpenFatAtBootSector(*Disk, Skip, true, First, Last, Ui), nullptr);
    EXPECT_EQ(Ui.Messages, Case.Messages);
    EXPECT_EQ(First, Skip);
    const int64_t Want = Case.ToDiskEnd ? int64_t(Disk->Geometry.TotalSectors) - 1 : Skip + Image.Total - 1;
    EXPECT_EQ(Last, Want);
    FreeDisk(Disk);
    Disk = nullptr;
    Main->Disk = nullptr;
  }
}

TEST_F(OpenFatVolumeAtTest, ABackupBootSectorOpensTheVolumeAtItsRealStart) {
  TFatImage Image(ftFat32, Fat32MinClusters + 100);
  Image.PutEntries(Image.RootData(), {ShortEntry("README  TXT", daArchive, 0, 0)});
  // The boot sector is gone; its copy at volume sector 6 survives.
  std::memcpy(&Image.Bytes[6 * 512], &Image.Bytes[0], 512);
  std::memset(&Image.Bytes[0], 0, 512);
  Insert(Image);
  TScriptedUi Ui;
  Ui.Edits.push_back(KeepValues);
  int64_t First = 0, Last = 0;
  TFatFs* Fs = OpenFatAtBootSector(*Disk, Skip + 6, false, First, Last, Ui);
  ASSERT_NE(Fs, nullptr);
  // The root folder was found where the copy's values put it, counted from the real start.
  EXPECT_EQ(Ui.Messages, std::vector<int>{});
  EXPECT_EQ(Fs->Geometry.StartSector, Skip);
  EXPECT_EQ(Fs->Geometry.FatType, ftFat32);
  EXPECT_EQ(Fs->Geometry.Primary, 0);
  EXPECT_EQ(Fs->Geometry.Backup, 1);
  FreeFatFs(Fs);
}

TEST_F(OpenFatVolumeAtTest, SectorsWithoutAVolumeOpenNothing) {
  Insert(Fat16WithReadme());
  struct TCase {
    uint32_t Sector;
    bool IsMain;
    int Passes;  // dialog passes: none for a copy that would put the volume before the disk
  } Cases[] = {{0, true, 2}, {Skip + 2, false, 0}, {1u << 30, true, 1}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Sector);
    TScriptedUi Ui;
    Ui.Edits.push_back(KeepValues);
    int64_t First = 0, Last = 0;
    EXPECT_EQ(OpenFatAtBootSector(*Disk, c.Sector, c.IsMain, First, Last, Ui), nullptr);
    EXPECT_EQ(Ui.Passes, c.Passes);
    EXPECT_EQ(First, -1);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/main_window_testing.h"
#include "app/open_device.h"
#include "app/panels/fat_files_window.h"
#include "app/volumes/fat_volume_commands.h"
#include "fs/fat/fat_disk_testing.h"

namespace {

using fattest::ShortEntry;
using fattest::TFatImage;

class OpenFatVolumeAtTest : public main_window_testing::MainWindowTest {
 protected:
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;

  // Image as the main window's disk, after Skip sectors of zeros.
  void Insert(const TFatImage& Image, uint32_t Skip = 0) {
    Device = std::make_unique<disktest::TFakeDevice>(1, 512);
    Device->Sectors.assign(size_t(Skip) * 512, 0);
    Device->Sectors.insert(Device->Sectors.end(), Image.Bytes.begin(), Image.Bytes.end());
    Disk = OpenDisk(disktest::FakeSpec(uint32_t(Device->Sectors.size() / 512), 512), TDiskSettings{}, QuietReports(),
                    Device.get());
    ASSERT_NE(Disk, nullptr);
    Main->Disk = Disk;
  }

  void TearDown() override {
    CloseVolume(*Main, false);
    Stop();
    FreeDisk(Disk);
    Disk = nullptr;
  }
};

TEST_F(OpenFatVolumeAtTest, ABootSectorOpensTheVolumeWithItsPanelAtTheRoot) {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.RootData(), {ShortEntry("README  TXT", daArchive, 0, 0)});
  Insert(Image, 3);
  OpenFatVolumeAt(*Main, 3, false);
  auto* Commands = dynamic_cast<TFatVolumeCommands*>(Main->VolumeCommands);
  ASSERT_NE(Commands, nullptr);
  EXPECT_EQ(Commands->Fat().Fs->StartSector, 3u);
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

TEST_F(OpenFatVolumeAtTest, OtherSectorsOpenNothing) {
  TFatImage Image(ftFat16, 5000);
  Insert(Image, 3);
  struct TCase {
    uint32_t Sector;
    bool Copy;
  } Cases[] = {{0, false}, {2, true}, {1u << 30, false}};
  for (const TCase& c : Cases) {
    OpenFatVolumeAt(*Main, c.Sector, c.Copy);
    EXPECT_EQ(Main->VolumeCommands, nullptr) << c.Sector;
    EXPECT_EQ(Main->FilesWindow, nullptr) << c.Sector;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/main_commands.h"
#include "app/main_window_testing.h"
#include "app/open_device.h"
#include "app/panels/ntfs_files_window.h"
#include "app/volumes/ntfs_volume_commands.h"
#include "disk/disk_testing.h"
#include "partitions/partition_info.h"
#include "platform/input/keys.h"
#include "ui/view_testing.h"

namespace {

constexpr uint32_t VolumeSectors = 4096;  // 2 MiB
constexpr uint32_t Skip = 3;

class OpenListedVolumeTest : public main_window_testing::MainWindowTest {
 protected:
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;

  // A formatted NTFS volume after Skip sectors of zeros, as the main window's disk.
  void InsertNtfs() {
    // One file a test: the tests of this file run side by side.
    const std::string Image =
        testing::TempDir() + "listed-ntfs-" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".img";
    const std::string Make =
        "truncate -s 2M " + Image + " && mkntfs -F -q -Q -s 512 -c 4096 " + Image + " >/dev/null 2>&1";
    if (std::system("command -v mkntfs >/dev/null") != 0) GTEST_SKIP() << "no mkntfs";
    ASSERT_EQ(std::system(Make.c_str()), 0);
    std::ifstream In(Image, std::ios::binary);
    Device = std::make_unique<disktest::TFakeDevice>(1, 512);
    Device->Sectors.assign(size_t(Skip) * 512, 0);
    Device->Sectors.insert(Device->Sectors.end(), std::istreambuf_iterator<char>(In), {});
    std::remove(Image.c_str());
    ASSERT_EQ(Device->Sectors.size(), size_t(Skip + VolumeSectors) * 512);
    Disk = OpenDisk(disktest::FakeSpec(Skip + VolumeSectors, 512), TDiskSettings{}, QuietReports(), Device.get());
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

TEST_F(OpenListedVolumeTest, AnNtfsBootSectorOrItsCopyOpensTheVolumeWithItsPanelAtTheRoot) {
  InsertNtfs();
  if (IsSkipped()) return;
  // The copy lies on the volume's last sector.
  for (const uint32_t Sector : {Skip, Skip + VolumeSectors - 1}) {
    // Ok in "Open NTFS volume" takes the boot sector's values.
    QueueEvent(view_testing::KeyEvent(scEnter, '\r'));
    OpenListedVolume(*Main, Sector != Skip ? cmdOpenNtfsCopyAt : cmdOpenNtfsVolumeAt, Sector);
    auto* Commands = dynamic_cast<TNtfsVolumeCommands*>(Main->VolumeCommands);
    ASSERT_NE(Commands, nullptr) << Sector;
    EXPECT_EQ(Commands->Ntfs().Fs->StartSector, Skip);
    EXPECT_EQ(Commands->Ntfs().Depth, 1);
    ASSERT_NE(Main->FilesWindow, nullptr);
    auto* Panel = static_cast<TNtfsFilesWindow*>(Main->FilesWindow);
    ASSERT_NE(Panel->Content, nullptr);
    char Text[MaxItemText + 1];
    uint32_t Colour = 0;
    Panel->Content->GetText(Text, 0, MaxItemText, Colour);
    EXPECT_EQ(std::strncmp(Text, "[Folders tree (all files)]", 26), 0) << Text;
    // The system files are rows of the root, $MFT among them.
    bool Mft = false;
    for (int32_t Row = 1; Row < Panel->Content->ItemCount; Row++) {
      Panel->Content->GetText(Text, Row, MaxItemText, Colour);
      Mft = Mft || std::strncmp(Text, "$MFT ", 5) == 0;
    }
    EXPECT_TRUE(Mft);
    CloseVolume(*Main, false);
  }
}

TEST_F(OpenListedVolumeTest, OtherSectorsOpenNothing) {
  InsertNtfs();
  if (IsSkipped()) return;
  struct TCase {
    uint32_t Command;
    uint32_t Sector;
  } Cases[] = {{cmdOpenNtfsVolumeAt, 0}, {cmdOpenNtfsCopyAt, 2}, {cmdOpenNtfsVolumeAt, 1u << 30}, {0, Skip}};
  for (const TCase& c : Cases) {
    // The parameters of what lies there are shown first: Esc leaves them.
    if (c.Command != 0) QueueEvent(view_testing::KeyEvent(scEsc));
    OpenListedVolume(*Main, c.Command, c.Sector);
    EXPECT_EQ(Main->VolumeCommands, nullptr) << c.Sector;
    EXPECT_EQ(Main->FilesWindow, nullptr) << c.Sector;
  }
}

}  // namespace

/*
 * Opens a FAT16 volume, built as an image in memory, in the main window and checks what the window
 * then holds and enables. Insert lays the image under a fake device, opens a disk on it, lends
 * that disk to the window and returns the file system, which each test hands to OpenFatVolume. The
 * disk stays with the fixture throughout, so the window has to be stopped before the disk is
 * freed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/main_window_testing.h"
#include "app/open_device.h"
#include "app/volumes/fat_volume_commands.h"
#include "editor/editor_commands.h"
#include "fs/fat/fat_disk_testing.h"
#include "partitions/opened_volumes.h"
#include "partitions/partition_scan.h"

namespace {

using fattest::ShortEntry;
using fattest::TFatImage;

class OpenFatVolumeTest : public main_window_testing::MainWindowTest {
 protected:
  // Disk works through this device by a plain pointer, so the device has to outlive it: TearDown
  // frees Disk first, and the members go afterwards.
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;

  // The disk of Image as the main window's, and its volume's file system.
  TFatFs* Insert(const TFatImage& Image) {
    Device = std::make_unique<disktest::TFakeDevice>(1, 512);
    Device->Sectors = Image.Bytes;
    Disk = OpenDisk(disktest::FakeSpec(uint32_t(Image.Bytes.size() / 512), 512), TDiskSettings{}, QuietReports(),
                    Device.get());
    if (Disk == nullptr) return nullptr;
    Main->Disk = Disk;
    TFatGeometry Geometry;
    ParseFatBoot(0, Image.Bytes.data(), true, Geometry);
    return OpenFatFs(*Disk, Geometry);
  }

  // Stop comes first because an open volume's file system still refers to Disk. After a test that
  // stopped the window itself, this is a second Stop.
  void TearDown() override {
    Stop();
    FreeDisk(Disk);
    Disk = nullptr;
  }
};

TEST_F(OpenFatVolumeTest, ShowsTheRootAndEnablesTheVolumesCommands) {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.RootData(), {ShortEntry("README  TXT", daArchive, 0, 0)});
  TFatFs* Fs = Insert(Image);
  ASSERT_NE(Fs, nullptr);
  OpenFatVolume(*Main, Fs);
  // The cast gives nullptr both for no adapter and for one of another kind, so the assertion below
  // covers both.
  auto* Commands = dynamic_cast<TFatVolumeCommands*>(Main->VolumeCommands);
  ASSERT_NE(Commands, nullptr);
  EXPECT_EQ(Commands->Fat().Depth, 1);
  EXPECT_EQ(Commands->Fat().CurrentFolder, 0);
  EXPECT_STREQ(Commands->Fat().Path, "\\\\");
  EXPECT_NE(Main->EditorWindow, nullptr);
  EXPECT_TRUE(Enabled(cmdRootFolder));
  EXPECT_TRUE(Enabled(cmdGotoCluster));
  EXPECT_FALSE(Enabled(cmdBootSectorCopy));  // FAT32 only
  EXPECT_TRUE(CloseVolume(*Main, false));
  EXPECT_EQ(Main->VolumeCommands, nullptr);
  EXPECT_FALSE(Enabled(cmdRootFolder));
}

TEST_F(OpenFatVolumeTest, RecordsTheVolumeOnItsDisk) {
  TFatImage Image(ftFat16, 5000);
  TFatFs* Fs = Insert(Image);
  ASSERT_NE(Fs, nullptr);
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psNone);
  ASSERT_NE(Info, nullptr);
  EnsurePartitionScan(*Info);
  Main->Partitions = Info;
  // A copy, since OpenFatVolume takes Fs over and the lookup below should not depend on it.
  const TFatGeometry Geometry = Fs->Geometry;
  OpenFatVolume(*Main, Fs);
  EXPECT_EQ(FindOpenedVolume(*Info, ovFat, &Geometry), 0);
  CloseVolume(*Main, false);
  // Unhooked before it is freed, or the window would hold a dangling pointer until TearDown stops
  // it.
  Main->Partitions = nullptr;
  FreePartitionInfo(Info);
}

// The main window may be disposed with everything still open: the editor window showing the
// root folder, the files panel beside it, the volume.
TEST_F(OpenFatVolumeTest, TheMainWindowGoesWithEverythingOpen) {
  TFatImage Image(ftFat16, 5000);
  Image.PutEntries(Image.RootData(), {ShortEntry("README  TXT", daArchive, 0, 0)});
  TFatFs* Fs = Insert(Image);
  ASSERT_NE(Fs, nullptr);
  OpenFatVolume(*Main, Fs);
  ASSERT_NE(Main->EditorWindow, nullptr);
  ASSERT_NE(Main->FilesWindow, nullptr);
  Stop();  // the disk stays the test's
  EXPECT_EQ(Main, nullptr);
}

TEST_F(OpenFatVolumeTest, NeedsADisk) {
  TFatImage Image(ftFat16, 5000);
  TFatFs* Fs = Insert(Image);
  ASSERT_NE(Fs, nullptr);
  // Only the window's pointer is cleared: the fixture's Disk stays open, so the file system can
  // still be freed over it and TearDown still frees the disk.
  Main->Disk = nullptr;
  OpenFatVolume(*Main, Fs);  // the file system is freed: a leak would show under the sanitizer
  EXPECT_EQ(Main->VolumeCommands, nullptr);
}

}  // namespace

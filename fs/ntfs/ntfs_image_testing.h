// Test support for the NTFS engine: a small volume made by the reference formatter, with a
// file of several clusters and enough small files that the root folder needs index blocks,
// in a device in memory; the test is skipped when the tools are missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"

namespace ntfstest {

constexpr uint32_t SmallImageSectors = 4096;  // 2 MiB
constexpr int32_t BigFileRecord = 64;         // /big.bin, as the formatter and ntfscp number it
constexpr uint32_t BigFileSize = 70000;

// The volume's cluster size is the test parameter.
class TNtfsImageTest : public disktest::TFakeDiskTest<SmallImageSectors>,
                       public ::testing::WithParamInterface<uint32_t> {
 protected:
  std::string Image;
  TNtfsFs* Fs = nullptr;

  void SetUp() override {
    TFakeDiskTest::SetUp();
    if (!Shell("command -v mkntfs && command -v ntfscp")) GTEST_SKIP() << "no ntfs-3g tools";
    Image = HostPath("v.img").string();
    const std::string Source = HostPath("source").string();
    std::string Build = "truncate -s 2M " + Image + " && mkntfs -F -q -Q -s 512 -c " + std::to_string(GetParam()) +
                        " -L Salvage " + Image + " && head -c " + std::to_string(BigFileSize) + " /dev/urandom > " +
                        Source + " && ntfscp " + Image + " " + Source + " /big.bin";
    for (int i = 1; i <= 30; i++)
      Build += " && echo " + std::to_string(i) + " > " + Source + " && ntfscp " + Image + " " + Source +
               " '/file number " + std::to_string(i) + " with a long name.txt'";
    ASSERT_TRUE(Shell(Build));
    Device.Sectors = ReadAll(Image);
    ASSERT_EQ(Device.Sectors.size(), size_t(SmallImageSectors) * 512);
  }

  void TearDown() override {
    CloseNtfsFs(Fs);
    TFakeDiskTest::TearDown();
  }

  TNtfsBootParams Params() {
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    return p;
  }

  // Opens the volume in memory into Fs.
  void Open() {
    Fs = OpenNtfsFs(*Disk, Params(), false);
    ASSERT_NE(Fs, nullptr);
    ASSERT_NE(Fs->Mft, nullptr);
    ASSERT_NE(Fs->Bitmap, nullptr);
  }

  // The output of a shell command on the image ("IMG" stands for its path).
  std::string Tool(std::string Command) {
    for (size_t At = Command.find("IMG"); At != std::string::npos; At = Command.find("IMG", At))
      Command.replace(At, 3, Image);
    const std::string Out = HostPath("tool.out").string();
    EXPECT_TRUE(Shell(Command + " > " + Out)) << Command;
    const std::vector<uint8_t> Bytes = ReadAll(Out);
    return std::string(Bytes.begin(), Bytes.end());
  }

  // The allocation bitmap as the reference reads it, cut to the volume's clusters.
  std::vector<bool> ReferenceBitmap() {
    const std::string Bits = Tool("icat IMG 6");
    std::vector<bool> Used(size_t(NtfsClusterCount(*Fs)));
    for (size_t c = 0; c < Used.size() && c / 8 < Bits.size(); c++)
      Used[c] = (uint8_t(Bits[c / 8]) >> (c % 8) & 1) != 0;
    return Used;
  }
};

}  // namespace ntfstest

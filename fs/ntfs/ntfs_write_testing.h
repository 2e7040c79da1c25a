// Test support for the NTFS write engine: a 16 MiB volume made by the reference formatter
// (the cluster size is the test parameter) with a few small files, in a device in memory
// that is saved back to its image so that the reference tools can judge what was written.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"

namespace ntfstest {

constexpr uint32_t WriteImageSectors = 32768;  // 16 MiB

class TNtfsWriteTest : public disktest::TFakeDiskTest<WriteImageSectors>,
                       public ::testing::WithParamInterface<uint32_t> {
 protected:
  std::string Image;
  TNtfsFs* Fs = nullptr;

  void SetUp() override {
    TFakeDiskTest::SetUp();
    if (!Shell("command -v mkntfs && command -v ntfscp && command -v ntfsfix && command -v icat"))
      GTEST_SKIP() << "no ntfs-3g tools or sleuthkit";
    Image = HostPath("v.img").string();
    const std::string Source = HostPath("source").string();
    std::string Build = "truncate -s 16M " + Image + " && mkntfs -F -q -Q -s 512 -c " + std::to_string(GetParam()) +
                        " -L Salvage " + Image;
    for (int i = 1; i <= 3; i++)
      Build += " && echo contents of file " + std::to_string(i) + " > " + Source + " && ntfscp " + Image + " " +
               Source + " /file" + std::to_string(i) + ".txt";
    ASSERT_TRUE(Shell(Build));
    Device.Sectors = ReadAll(Image);
    ASSERT_EQ(Device.Sectors.size(), size_t(WriteImageSectors) * 512);
    TNtfsBootParams p{};
    ParseNtfsBoot(0, Device.At(0), true, p);
    Fs = OpenNtfsFs(*Disk, p, false);
    ASSERT_NE(Fs, nullptr);
    ASSERT_NE(Fs->Mft, nullptr);
    ASSERT_NE(Fs->Bitmap, nullptr);
  }

  void TearDown() override {
    CloseNtfsFs(Fs);
    TFakeDiskTest::TearDown();
  }

  // The device back into the image, for the reference tools.
  void Save() {
    std::ofstream Out(Image, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Device.Sectors.data()), std::streamsize(Device.Sectors.size()));
  }

  // The output of a shell command on the saved image ("IMG" stands for its path); empty when
  // the command fails.
  std::string Tool(std::string Command) {
    for (size_t At = Command.find("IMG"); At != std::string::npos; At = Command.find("IMG", At))
      Command.replace(At, 3, Image);
    const std::string Out = HostPath("tool.out").string();
    if (!Shell(Command + " > " + Out)) return "";
    const std::vector<uint8_t> Bytes = ReadAll(Out);
    return std::string(Bytes.begin(), Bytes.end());
  }

  // Saves the image and asks the reference checker whether the volume is sound.
  void ExpectSound() {
    Save();
    const std::string Report = Tool("ntfsfix -n IMG 2>&1");
    EXPECT_NE(Report.find("processed successfully"), std::string::npos) << Report;
    EXPECT_EQ(Report.find("FAILED"), std::string::npos) << Report;
  }

  // The allocation bitmap as the reference reads it, cut to the volume's clusters.
  std::vector<bool> ReferenceBitmap() {
    Save();
    const std::string Bits = Tool("icat IMG 6");
    std::vector<bool> Used(size_t(NtfsClusterCount(*Fs)));
    for (size_t c = 0; c < Used.size() && c / 8 < Bits.size(); c++)
      Used[c] = (uint8_t(Bits[c / 8]) >> (c % 8) & 1) != 0;
    return Used;
  }

  // The MFT record of a root file, as the reference finds it.
  int32_t RecordOf(const std::string& Path) { return std::atoi(Tool("ifind -n '" + Path + "' IMG").c_str()); }
};

}  // namespace ntfstest

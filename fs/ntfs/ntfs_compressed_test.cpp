// Compressed files as ntfs-3g writes them, against ntfscat. Needs a FUSE mount; skipped where
// there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

using ntfstest::ReadAll;
using ntfstest::Shell;

// In 512-byte sectors: 16384 * 512 is the 8 MiB that SetUp gives the image file, and the two must
// change together.
constexpr uint32_t ImageSectors = 16384;

// The parameter is the cluster size in bytes. Each test gets a fresh image written through a real
// mount, then reads it through the fake disk while the reference tools read the same image file.
class NtfsCompressed : public disktest::TFakeDiskTest<ImageSectors>, public ::testing::WithParamInterface<uint32_t> {
 protected:
  std::string Image;

  void SetUp() override {
    TFakeDiskTest::SetUp();
    Image = HostPath("v.img").string();
    const std::string Mount = HostPath("m").string();
    ASSERT_TRUE(Shell("truncate -s 8M " + Image + " && mkntfs -F -q -Q -s 512 -c " + std::to_string(GetParam()) + " " +
                      Image + " && mkdir " + Mount));
    if (!Shell("timeout 10 ntfs-3g -o compression " + Image + " " + Mount)) GTEST_SKIP() << "no FUSE mount";
    const std::string Dir = Mount + "/cz";
    // The attribute is set on the empty folder before the files are made, so that they take
    // compression over from it. The three contents differ on purpose: text that packs well, random
    // bytes that do not, and random bytes followed by text. The links add 150 names to /h.
    const bool Made =
        Shell("mkdir " + Dir + " && python3 -c \"import os; os.setxattr('" + Dir +
              "', 'system.ntfs_attrib_be', (0x800).to_bytes(4, 'big'))\" && yes 'compressible text line' | head -c "
              "100000 > " +
              Dir + "/c.txt && head -c 30000 /dev/urandom > " + Dir +
              "/r.bin && (head -c 5000 "
              "/dev/urandom; yes 'more text' | head -c 95000) > " +
              Dir + "/m.bin && echo linked > " + Mount + "/h && for i in $(seq 1 150); do ln " + Mount + "/h " + Mount +
              "/h$i; done");
    // Unmounting comes before the check of Made, so that a failed step does not leave the mount
    // behind, and before ReadAll, so that the image holds all that was written.
    Shell("timeout 10 fusermount -u " + Mount + " || umount " + Mount);
    ASSERT_TRUE(Made);
    Device.Sectors = ReadAll(Image);
    ASSERT_EQ(Device.Sectors.size(), size_t(ImageSectors) * 512);
  }

  // Finds the MFT record number by matching the second field of each listing line, so Name must
  // hold no spaces. A name that is not listed gives -1, which OpenNtfsFile refuses.
  int32_t RecordOf(const std::string& Name, const std::string& Folder = "/cz") {
    const std::string Out = HostPath("ls").string();
    EXPECT_TRUE(Shell("ntfsls -i -p " + Folder + " " + Image + " > " + Out));
    std::ifstream In(Out);
    for (std::string Line; std::getline(In, Line);) {
      std::istringstream Fields(Line);
      int32_t Number = -1;
      std::string Found;
      Fields >> Number >> Found;
      if (Found == Name) return Number;
    }
    return -1;
  }
};

TEST_P(NtfsCompressed, ReadsAsTheReferenceDoesAtAnyOffset) {
  TNtfsBootParams p{};
  ParseNtfsBoot(0, Device.At(0), true, p);
  TNtfsFs* Fs = OpenNtfsFs(*Disk, p, false);
  ASSERT_NE(Fs, nullptr);
  ASSERT_NE(Fs->Mft, nullptr);
  for (const char* Name : {"c.txt", "r.bin", "m.bin"}) {
    const std::string Out = HostPath("ref").string();
    ASSERT_TRUE(Shell("ntfscat " + Image + " /cz/" + Name + " > " + Out));
    const std::vector<uint8_t> Want = ReadAll(Out);
    TNtfsFile File{};
    ASSERT_EQ(OpenNtfsFile(File, *Fs, RecordOf(Name)), 0) << Name;
    int32_t Index = -1;
    TAttrDesc* Data = GetAttrDesc(File, atData, nullptr, 0, Index);
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(Data->Flags & 1, 1) << Name;
    // The filler makes bytes that the read leaves untouched show up as differences from the
    // reference.
    std::vector<uint8_t> Got(Want.size(), 0xEE);
    TTransferBuffer Read{0, Got.data(), uint32_t(Got.size())};
    EXPECT_EQ(ReadAttrValue(File, *Data, 0, Read), 0) << Name;
    EXPECT_EQ(Got, Want) << Name;
    // Slices at unit and chunk boundaries and across them.
    for (uint32_t Offset : {1u, 4095u, 4096u, 65535u, 65536u, 70000u}) {
      // r.bin has 30000 bytes, so the offsets from 65535 up apply only to the two files of 100000
      // bytes.
      if (Offset >= Want.size()) continue;
      std::vector<uint8_t> Slice(5000, 0xEE);
      TTransferBuffer Part{0, Slice.data(), 5000};
      EXPECT_EQ(ReadAttrValue(File, *Data, Offset, Part), 0);
      // Only bytes inside the file are compared. With the sizes made in SetUp each slice fits
      // whole: at 70000 there are 30000 bytes left, so n is 5000.
      const size_t n = Want.size() - Offset < 5000 ? Want.size() - Offset : 5000;
      EXPECT_TRUE(std::equal(Slice.begin(), Slice.begin() + long(n), Want.begin() + Offset)) << Name << " " << Offset;
    }
    FreeNtfsFile(File);
  }
  CloseNtfsFs(Fs);
}

// 151 names of one file: its attribute list is non-resident and names extension records.
TEST_P(NtfsCompressed, AFileOfManyLinksGathersItsAttributesFromTheList) {
  TNtfsBootParams p{};
  ParseNtfsBoot(0, Device.At(0), true, p);
  TNtfsFs* Fs = OpenNtfsFs(*Disk, p, false);
  ASSERT_NE(Fs, nullptr);
  ASSERT_NE(Fs->Mft, nullptr);
  TNtfsFile File{};
  ASSERT_EQ(OpenNtfsFile(File, *Fs, RecordOf("h", "/")), 0);
  int32_t Index = -1, Names = 0;
  TAttrDesc* List = FindAttrDesc(File, atAttributeList, nullptr, 0, Index);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->NonResident, 1);
  EXPECT_GT(List->DataSize, 1024);  // read over more than one window
  EXPECT_GT(File.RecordCount, 1);
  for (int32_t i = 0; i < File.DescCount; i++) {
    if (File.Descs[i].Type != atFileName) continue;
    Names++;
    // A name may lie in an extension record, so each descriptor has to load, not merely be
    // counted.
    EXPECT_EQ(LoadAttrDesc(File, i), 0) << i;
  }
  // The name h itself and h1 to h150. A higher count would mean that a list entry and its
  // attribute record got separate descriptors instead of sharing one.
  EXPECT_EQ(Names, 151);
  char Text[8] = {};
  TTransferBuffer Read{0, reinterpret_cast<uint8_t*>(Text), 7};
  EXPECT_EQ(ReadAttrByName(File, atData, nullptr, 0, 0, Read), 0);
  EXPECT_EQ(std::string(Text, 7), "linked\n");
  FreeNtfsFile(File);
  CloseNtfsFs(Fs);
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsCompressed, ::testing::Values(512u, 4096u));

}  // namespace

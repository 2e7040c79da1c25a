// FAT objects through the reference: data unit by unit against icat, the disk sector of every
// unit against istat, and the synthetic names of folders reached by cluster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/object_open.h"
#include "editor/object_pos.h"
#include "editor/object_read.h"
#include "fs/fat/fat_disk_testing.h"
#include "fs/fs_errors.h"
#include "host/stores/stores_testing.h"

namespace {

using fattest::TFatDiskTest;

// Each test gets a directory of its own under /tmp, made in SetUp and removed in TearDown. Image
// names a file that does not exist until the test runs mkfs.fat; the test then passes its bytes to
// Mount, so the outside tools and the code under test work on separate copies.
class ObjectFat : public TFatDiskTest {
 protected:
  std::string Dir, Image;

  void SetUp() override {
    TFatDiskTest::SetUp();
    // mkdtemp writes the final name over the XXXXXX, so this has to be a writable array and not a
    // pointer to a literal.
    char Pattern[] = "/tmp/salvage-objref-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Dir = Pattern;
    Image = Dir + "/fat.img";
  }
  void TearDown() override {
    TFatDiskTest::TearDown();
    std::system(("rm -rf " + Dir).c_str());
  }

  // The 32-byte entry named Name83 (11 bytes) in the folder Folder refers to, with its index.
  int32_t FindEntry(TObjectRef& Folder, const char* Name83, uint8_t* Entry) {
    std::vector<uint8_t> Unit(Fs->BytesPerSector);
    for (uint32_t u = 0; u < ObjectUnitCount(Folder); ++u) {
      uint32_t First = 0, End = 0;
      if (ReadObjectUnit(Folder, u, Unit.data(), uint32_t(Unit.size()), First, End) != 0) return -1;
      for (uint32_t e = 0; e < Unit.size() / 32; ++e)
        if (std::memcmp(Unit.data() + e * 32, Name83, 11) == 0) {
          std::memcpy(Entry, Unit.data() + e * 32, 32);
          // Counted over the whole folder: with 512-byte sectors a unit holds 16 entries, so entry
          // 3 of unit 2 is 2 * 16 + 3 = 35.
          return int32_t(u * (Unit.size() / 32) + e);
        }
    }
    return -1;
  }
};

std::vector<uint8_t> ImageBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> Bytes(size_t(In.tellg()));
  In.seekg(0);
  In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size()));
  return Bytes;
}

bool HaveTools() {
  // One tool stands for each package: mdel and mmd come with mcopy, and fls with istat.
  return std::system("(command -v mkfs.fat && command -v mcopy && command -v istat) >/dev/null 2>&1") == 0;
}

TEST_F(ObjectFat, FileUnitsEqualIcatAndTheirSectorsEqualIstat) {
  if (!HaveTools()) GTEST_SKIP() << "no dosfstools, mtools or sleuthkit";
  // A file made fragmented by deleting a file between two writes.
  const std::string Make = "cd " + Dir +
                           " && mkfs.fat -C -F 16 -s 2 fat.img 8192 >/dev/null && "
                           "head -c 3000 /dev/urandom > a && head -c 9000 /dev/urandom > b && "
                           "head -c 20000 /dev/urandom > c && MTOOLS_SKIP_CHECK=1 mcopy -i fat.img a b :: && "
                           "MTOOLS_SKIP_CHECK=1 mdel -i fat.img ::A && MTOOLS_SKIP_CHECK=1 mcopy -i fat.img c :: && "
                           "MTOOLS_SKIP_CHECK=1 mmd -i fat.img ::SUB";
  // Clusters are 1024 bytes here, so a takes 3 and b takes 9. Deleting a leaves a hole of 3, too
  // small for the 20 clusters of c, which has to continue elsewhere once it starts there.
  ASSERT_EQ(std::system(Make.c_str()), 0);
  Mount(ImageBytes(Image));

  TObjectRef RootRef;
  ASSERT_TRUE(OpenFatRoot(*Fs, RootRef));
  uint8_t Entry[32];
  const int32_t Index = FindEntry(RootRef, "C          ", Entry);
  ASSERT_GE(Index, 0);
  TObjectRef File;
  // OpenFatDirEntry releases the reference it replaces, so it works on a copy and RootRef stays
  // valid.
  ASSERT_TRUE(CopyObjectRef(File, RootRef));
  ASSERT_TRUE(OpenFatDirEntry(File, Entry, Index, nullptr, 0));
  EXPECT_EQ(File.ViewKind, LastHexTextKind);

  std::vector<uint8_t> Data, Unit(Fs->BytesPerSector);
  std::vector<uint32_t> Sectors;
  for (uint32_t u = 0; u < ObjectUnitCount(File); ++u) {
    uint32_t First = 0, End = 0;
    ASSERT_EQ(ReadObjectUnit(File, u, Unit.data(), uint32_t(Unit.size()), First, End), 0);
    Data.insert(Data.end(), Unit.begin() + First, Unit.begin() + End);
    TObjectPos Pos, DiskPos;
    ObjectPosToSectorPos(File, u, 0, Pos);
    ObjectToDiskSector(File, Pos, DiskPos);
    if (End > 0) Sectors.push_back(DiskPos.Number);
  }
  EXPECT_EQ(Data, host::FileBytes(Dir + "/c"));

  // istat lists the file's sectors; its inode comes from fls.
  const std::string Inode =
      host::CommandOutput("fls " + Image + " | awk 'tolower($3) == \"c\" {sub(\":\",\"\",$2); print $2}'");
  ASSERT_FALSE(Inode.empty());
  std::istringstream Istat(
      host::CommandOutput("istat " + Image + " " + Inode + " | sed -n '/^Sectors:/,$p' | tail -n +2"));
  std::vector<uint32_t> Expected;
  for (uint32_t s; Istat >> s;) Expected.push_back(s);
  EXPECT_EQ(Sectors, Expected);
  // An unbroken run of n sectors has last - first + 1 equal to n.
  EXPECT_NE(Expected.back() - Expected.front() + 1, Expected.size()) << "the file should be fragmented";

  // Streams stop at the file size.
  std::vector<uint8_t> Tail(100);
  uint32_t Got = 0;
  // Sector 39 begins at byte 19968, so 32 bytes are left of the 100 asked for. Sector 40 is past
  // the end, which counts as success with 0 bytes and not as an error.
  ASSERT_EQ(ReadObjectSectors(File, {39, 0}, 100, Tail.data(), Got), 0);
  EXPECT_EQ(Got, 20000u - 39 * 512);
  EXPECT_EQ(ReadObjectSectors(File, {40, 0}, 100, Tail.data(), Got), 0);
  EXPECT_EQ(Got, 0u);
  FreeObjectRef(File);
  FreeObjectRef(RootRef);
}

TEST_F(ObjectFat, FoldersReachedByClusterGetSyntheticNames) {
  if (!HaveTools()) GTEST_SKIP() << "no dosfstools, mtools or sleuthkit";
  ASSERT_EQ(std::system(("cd " + Dir +
                         " && mkfs.fat -C -F 32 -s 1 fat.img 70000 >/dev/null 2>&1 && "
                         "MTOOLS_SKIP_CHECK=1 mmd -i fat.img ::SUB ::SUB/IN")
                            .c_str()),
            0);
  Mount(ImageBytes(Image));
  TObjectRef RootRef;
  ASSERT_TRUE(OpenFatRoot(*Fs, RootRef));
  uint8_t Entry[32];
  ASSERT_GE(FindEntry(RootRef, "SUB        ", Entry), 0);
  const int32_t Sub = int32_t(EntryCluster(Entry));

  TObjectRef Ref;
  ASSERT_TRUE(OpenFatFolder(*Fs, Sub, Ref));
  EXPECT_EQ(std::memcmp(Ref.Fat.Entry, "SUB        ", 11), 0) << "found in its parent";
  EXPECT_EQ(Ref.Fat.ParentCluster, 0);
  FreeObjectRef(Ref);

  // The same folder whose "." no longer points to itself.
  std::vector<uint8_t> Bytes = ImageBytes(Image);
  // Data clusters are numbered from 2, hence Sub - 2. The folder's first entry is ".", and offset
  // 0x1A in an entry is the low word of its cluster; flipping a bit there makes "." name another
  // cluster.
  const size_t Dot = (size_t(Fs->DataStart) + size_t(Sub - 2) * Fs->SectorsPerCluster) * Fs->BytesPerSector;
  Bytes[Dot + 0x1A] ^= 0x40;
  Mount(Bytes);
  ASSERT_TRUE(OpenFatFolder(*Fs, Sub, Ref));
  char Name[12] = {};
  std::memcpy(Name, Ref.Fat.Entry, 11);
  // For cluster 3 the name is $FR00000003: 3 characters and 8 hex digits fill the 11 bytes.
  EXPECT_EQ(std::string(Name), "$FR" + std::string(host::CommandOutput("printf %08X " + std::to_string(Sub))));
  EXPECT_EQ(Ref.Fat.ParentCluster, -1);
  FreeObjectRef(Ref);

  // A parent that does not list the folder.
  Bytes = ImageBytes(Image);
  // mkfs.fat puts the FAT32 root in cluster 2, the first of the data area, and a cluster is one
  // sector here. Changing the cluster in the SUB entry leaves the folder's own "." and ".."
  // intact, so the open gets as far as searching the parent and fails there.
  const size_t RootBytes = size_t(Fs->DataStart) * Fs->BytesPerSector;
  for (size_t e = RootBytes; e < RootBytes + Fs->BytesPerSector; e += 32)
    if (std::memcmp(&Bytes[e], "SUB        ", 11) == 0) Bytes[e + 0x1A] ^= 0x40;
  Mount(Bytes);
  ASSERT_TRUE(OpenFatFolder(*Fs, Sub, Ref));
  std::memcpy(Name, Ref.Fat.Entry, 11);
  EXPECT_EQ(std::string(Name, 3), "$FL");
  FreeObjectRef(Ref);
  FreeObjectRef(RootRef);
}

TEST_F(ObjectFat, TableEntriesOpenAtTheirBytes) {
  fattest::TFatImage Fat12(ftFat12, 1000);
  Mount(Fat12);
  // A FAT12 entry takes one and a half bytes, and the expected offset is 3 * cluster / 2 rounded
  // up: cluster 3 gives 5, as byte 4 is shared with cluster 2. Clusters 341 and 342 land on bytes
  // 512 and 513, just inside the table's second sector.
  struct {
    int32_t Cluster;
    uint32_t Byte;
  } const Cases[] = {{2, 3}, {3, 5}, {0, 0}, {341, 512}, {342, 513}};
  for (const auto& c : Cases) {
    TObjectRef Ref;
    ASSERT_TRUE(OpenFatTable(*Fs, 1, c.Cluster, Ref));
    EXPECT_EQ(Ref.UnitPos * 512 + Ref.ByteOffset, c.Byte) << c.Cluster;
    EXPECT_EQ(Ref.Range.FirstUnit, Fat12.FatStart(1));
    EXPECT_EQ(Ref.ViewKind, vkFat12Table);
  }
  TObjectRef Ref;
  EXPECT_FALSE(OpenFatTable(*Fs, 0, 1, Ref));
  EXPECT_FALSE(OpenFatTable(*Fs, 2, 5, Ref));
}

}  // namespace

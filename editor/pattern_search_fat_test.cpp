// The string search of a FAT file: its allocated sectors bound the search, but only the bytes
// of the file are searched, never the slack behind its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editor/object_open.h"
#include "editor/object_read.h"
#include "editor/pattern_search.h"
#include "fs/fat/fat_disk_testing.h"
#include "host/stores/stores_testing.h"

namespace {

// Adds to the FAT disk fixture a temporary directory, made anew for each test and removed with its
// files afterwards.
class PatternSearchFat : public fattest::TFatDiskTest {
 protected:
  std::string Dir;
  void SetUp() override {
    TFatDiskTest::SetUp();
    char Pattern[] = "/tmp/salvage-search-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Dir = Pattern;
  }
  void TearDown() override {
    TFatDiskTest::TearDown();
    std::system(("rm -rf " + Dir).c_str());
  }
};

TEST_F(PatternSearchFat, TheSlackBehindAFileIsNotSearched) {
  if (std::system("(command -v mkfs.fat && command -v mcopy && command -v istat) >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no dosfstools, mtools or sleuthkit";
  // A 600-byte file in a cluster of four sectors: its slack holds a word the search must not see.
  const std::string Make = "cd " + Dir +
                           " && mkfs.fat -C -F 16 -s 4 fat.img 20480 >/dev/null && "
                           "{ head -c 100 /dev/zero; printf inside-word; head -c 489 /dev/zero; } > a && "
                           "MTOOLS_SKIP_CHECK=1 mcopy -i fat.img a ::";
  ASSERT_EQ(std::system(Make.c_str()), 0);
  const std::string Inode =
      host::CommandOutput("fls " + Dir + "/fat.img | awk 'tolower($3) == \"a\" {sub(\":\",\"\",$2); print $2}'");
  // The line after istat's "Sectors:" heading lists the file's sectors; its first number is where
  // the data begins in the image.
  const uint32_t First = uint32_t(std::stoul(
      host::CommandOutput("istat " + Dir + "/fat.img " + Inode + " | sed -n '/^Sectors:/{n;p}' | awk '{print $1}'")));
  std::vector<uint8_t> Image = host::FileBytes(Dir + "/fat.img");
  // Byte 700 lies behind the file's 600 bytes but inside its cluster of 4 x 512 = 2048, in the
  // same sector as the file's last bytes. The word goes into the image before it is mounted.
  std::memcpy(Image.data() + size_t(First) * 512 + 700, "slack-word", 10);
  Mount(Image);

  TObjectRef Root, File;
  ASSERT_TRUE(OpenFatRoot(*Fs, Root));
  uint8_t Unit[512];
  uint32_t UnitFirst = 0, UnitEnd = 0;
  int32_t Index = -1;
  uint8_t Entry[32];
  // One 512-byte unit holds 16 directory entries of 32 bytes; the name is matched in its 11-byte
  // form, padded with spaces.
  for (uint32_t E = 0; E < 16 && Index < 0; ++E) {
    ASSERT_EQ(ReadObjectUnit(Root, 0, Unit, 512, UnitFirst, UnitEnd), 0);
    if (std::memcmp(Unit + E * 32, "A          ", 11) == 0) {
      std::memcpy(Entry, Unit + E * 32, 32);
      Index = int32_t(E);
    }
  }
  ASSERT_GE(Index, 0);
  // File starts as a copy of the root and is then turned into the entry's object; each is freed on
  // its own at the end.
  ASSERT_TRUE(CopyObjectRef(File, Root));
  ASSERT_TRUE(OpenFatDirEntry(File, Entry, Index, nullptr, 0));
  // 600 bytes need only two sectors, so a count above 2 shows that the size takes in the rest of
  // the cluster.
  ASSERT_GT(ObjectSizeInSectors(File, true), 2u);

  uint8_t Pattern[kMaxPatternLength];
  auto Search = [&](const char* Word, TObjectPos& Hit) {
    std::memcpy(Pattern, Word, std::strlen(Word));
    const TSearchParams Params{int32_t(std::strlen(Word)), Pattern, 1, 0, 0, 0};
    return SearchObjectBytes(File, Params, TObjectPos{0, 0}, Hit);
  };
  TObjectPos Hit{};
  ASSERT_EQ(Search("inside-word", Hit), seFound);
  EXPECT_EQ(Hit.Number, 0u);
  EXPECT_EQ(Hit.Offset, 100u);
  // With 600 bytes delivered, the last candidate for the ten-byte word is 590, so byte 700 is
  // never compared.
  EXPECT_EQ(Search("slack-word", Hit), seCompleted);
  FreeObjectRef(File);
  FreeObjectRef(Root);
}

}  // namespace

/*
 * Builds a descriptor table by hand, without a volume, and checks the sort order, the link between
 * extents and the lookups. No attribute record is behind it, so loading can only fail.
 */
#include "fs/ntfs/ntfs_attr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_file.h"
#include "platform/memblock.h"

namespace {

// A name of three UTF-16 units, low byte first; lengths are passed in units, so 3 and not 6.
const uint8_t Ads[6] = {'A', 0, 'D', 0, 'S', 0};

TEST(NtfsAttrTable, KeepsOrderAndSharesTheNameBetweenExtents) {
  TNtfsFile File{};
  int32_t Index = -1;
  bool Existed = false;
  ASSERT_EQ(AddAttrDesc(File, 0x80, Ads, 3, 0, Index, Existed, false), 0);
  ASSERT_EQ(AddAttrDesc(File, 0x30, nullptr, 0, 0, Index, Existed, false), 0);
  EXPECT_EQ(Index, 0);
  ASSERT_EQ(AddAttrDesc(File, 0x80, nullptr, 0, 0, Index, Existed, false), 0);
  EXPECT_EQ(Index, 1);  // unnamed before named
  // VCN 40 sorts behind the named extent at row 2, borrows its name and raises its ExtentCount to
  // 2.
  ASSERT_EQ(AddAttrDesc(File, 0x80, Ads, 3, 40, Index, Existed, false), 0);
  EXPECT_EQ(Index, 3);
  ASSERT_EQ(File.DescCount, 4);
  EXPECT_EQ(File.Descs[3].Name, File.Descs[2].Name);
  EXPECT_EQ(File.Descs[3].Continuation, 1);
  EXPECT_EQ(File.Descs[2].ExtentCount, 2);
  // With Find set, the equal row is reported and nothing is inserted.
  EXPECT_EQ(AddAttrDesc(File, 0x80, Ads, 3, 40, Index, Existed, true), 0);
  EXPECT_TRUE(Existed);
  EXPECT_EQ(Index, 3);
  Index = 3;
  EXPECT_EQ(FindAttrBaseDesc(File, Index), &File.Descs[2]);
  EXPECT_EQ(Index, 2);
  EXPECT_EQ(FindAttrDesc(File, 0x80, Ads, 3, Index), &File.Descs[2]);
  EXPECT_EQ(FindAttrDesc(File, 0x80, nullptr, 0, Index), &File.Descs[1]);
  EXPECT_EQ(FindAttrDesc(File, 0x90, nullptr, 0, Index), nullptr);
  // A descriptor no record has supplied does not load.
  EXPECT_EQ(LoadAttrDesc(File, 2), fseNotFound);
  EXPECT_EQ(File.Descs[2].LastError, fseNotFound);
  FreeNtfsFile(File);
}

}  // namespace

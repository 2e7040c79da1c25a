/*
 * Feeds hand-made boot sectors to the parser and checks the sizes it derives, then which
 * differences the comparison of two parameter sets notices.
 */
#include "fs/ntfs/ntfs_boot.h"

#include <gtest/gtest.h>

#include <array>

#include "fs/ntfs/ntfs_testing.h"

using namespace ntfstest;

namespace {

// Fixes 512-byte sectors and the MFT positions, and varies only what the record sizes depend on.
// Record is given as four bytes because the parser looks at the low byte alone first and then at
// the whole field.
std::array<uint8_t, 512> Boot(uint32_t SectorsPerCluster, std::array<uint8_t, 4> Record, uint8_t Index) {
  std::array<uint8_t, 512> b{};
  std::memcpy(&b[3], "NTFS    ", 8);
  Store16(&b[0x0B], 512);
  b[0x0D] = uint8_t(SectorsPerCluster);
  Store32(&b[0x28], 65535);
  Store32(&b[0x30], 4);
  Store32(&b[0x38], 4095);
  std::memcpy(&b[0x40], Record.data(), 4);
  b[0x44] = Index;
  return b;
}

struct TSizeCase {
  uint32_t SectorsPerCluster;
  std::array<uint8_t, 4> Record;
  uint8_t Index;
  uint32_t RecordSize, IndexSize;
};

TEST(NtfsBoot, RecordAndIndexSizes) {
  // Bytes from 0x80 up are negative: 0xF6 is -10 and gives 2^10 = 1024, 0xF4 is -12 and gives
  // 4096. Positive ones multiply the cluster: 8 with one 512-byte sector per cluster is 4096.
  const TSizeCase Cases[] = {
      {8, {0xF6, 0, 0, 0}, 1, 1024, 4096},     {8, {0x02, 0, 0, 0}, 0xF4, 8192, 4096},
      {8, {0x02, 0, 0, 1}, 0xF0, 1024, 65536}, {128, {0xF6, 0xFF, 0xFF, 0xFF}, 0xF4, 1024, 4096},  // 64 KiB clusters
      {1, {0x02, 0, 0, 0}, 8, 1024, 4096},     {8, {0x80, 0, 0, 0}, 0xC0, 0, 0},  // shifts of 128 and 64 are no sizes
      {8, {0xF7, 0, 0, 0}, 0xEF, 512, 0},                                         // 2^17 is too large
      {8, {0xF8, 0, 0, 0}, 0x00, 0, 0},                                           // 256 and 1 are too small
  };
  for (const TSizeCase& c : Cases) {
    TNtfsBootParams p{};
    const auto b = Boot(c.SectorsPerCluster, c.Record, c.Index);
    ParseNtfsBoot(63, b.data(), true, p);
    EXPECT_EQ(p.BytesPerMftRecord, c.RecordSize) << int(c.Record[0]);
    EXPECT_EQ(p.BytesPerIndexRecord, c.IndexSize) << int(c.Index);
    EXPECT_EQ(p.TotalSectors, 65536u);
    EXPECT_EQ(p.MftCluster, 4u);
    EXPECT_EQ(p.MftMirrCluster, 4095u);
    EXPECT_EQ(p.StartSector, 63u);
    EXPECT_EQ(p.Primary, 1);
    EXPECT_EQ(p.Backup, 0);
  }
}

TEST(NtfsBoot, SameParametersIgnoreTheMirrorOnlyWithAnMftCluster) {
  TNtfsBootParams a{}, b{};
  const auto s = Boot(8, {0xF6, 0, 0, 0}, 1);
  ParseNtfsBoot(63, s.data(), true, a);
  ParseNtfsBoot(63, s.data(), false, b);
  EXPECT_TRUE(SameNtfsBootParams(a, b));
  b.MftMirrCluster = 7;
  EXPECT_TRUE(SameNtfsBootParams(a, b));
  // With no MFT cluster to compare, the mirrors 4095 and 7 now decide.
  a.MftCluster = b.MftCluster = 0;
  EXPECT_FALSE(SameNtfsBootParams(a, b));
  // The mirrors are made equal again, so the start sector, 64 against 63, is the only difference
  // left.
  b.MftMirrCluster = a.MftMirrCluster;
  b.StartSector = 64;
  EXPECT_FALSE(SameNtfsBootParams(a, b));
}

}  // namespace

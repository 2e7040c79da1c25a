/*
 * Checks the path from boot sector bytes through ParseFatBoot to a TFatGeometry, and from there
 * through InitFatFs to the sector layout that the cluster conversions use. The boot sectors are
 * built from TBootFields, whose defaults describe a small valid volume, so a test changes only the
 * fields it is about. Geometries are also filled or altered by hand where options or values
 * outside a boot sector's reach are needed.
 */
#include "fs/fat/fat_boot.h"

#include <gtest/gtest.h>

#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_testing.h"

namespace {

using fattest::TBootFields;

// What labels a failing case; Bps, Spc and Type are the expected results after normalising, not
// the raw fields.
struct TParseCase {
  const char* What;
  TBootFields Fields;
  uint16_t Bps, Spc;
  TFatType Type;
};

TEST(FatBoot, ParseNormalisesSizesAndPicksTheTypeByClusterCount) {
  // Reserved 1, two FATs of 20 sectors, 512 root entries (32 sectors): 73 sectors before cluster 2.
  auto WithClusters = [](uint32_t Clusters) {
    TBootFields f;
    // One sector per cluster makes the cluster count equal to the sectors left over. The two
    // largest cases total 65597 and 65598 sectors, too many for the 16-bit field.
    f.TotalSectors = 73 + Clusters;
    return f;
  };
  TBootFields Bps0, Bps3000, Spc0, Bps4096;
  Bps0.BytesPerSector = 0;
  Bps3000.BytesPerSector = 3000;
  Spc0.SectorsPerCluster = 0;
  Bps4096.BytesPerSector = 4096;
  // The last four cases sit directly on either side of the two limits, 4085 and 65525.
  const TParseCase Cases[] = {
      {"bps 0", Bps0, 512, 1, ftFat12},
      {"bps 3000", Bps3000, 512, 1, ftFat12},
      {"spc 0", Spc0, 512, 1, ftFat12},
      {"bps 4096", Bps4096, 4096, 1, ftFat12},
      {"4084 clusters", WithClusters(4084), 512, 1, ftFat12},
      {"4085 clusters", WithClusters(4085), 512, 1, ftFat16},
      {"65524 clusters", WithClusters(65524), 512, 1, ftFat16},
      {"65525 clusters", WithClusters(65525), 512, 1, ftFat32},
  };
  for (const TParseCase& c : Cases) {
    const auto Boot = fattest::BootSector(c.Fields);
    TFatGeometry g;
    ParseFatBoot(63, Boot.data(), true, g);
    EXPECT_EQ(g.BytesPerSector, c.Bps) << c.What;
    EXPECT_EQ(g.SectorsPerCluster, c.Spc) << c.What;
    EXPECT_EQ(g.FatType, c.Type) << c.What;
    EXPECT_EQ(g.StartSector, 63u);
    EXPECT_EQ(g.Primary, 1);
    EXPECT_EQ(g.Backup, 0);
    // The OR is zero only when none of the three options is set; the parser leaves them for the
    // caller to choose.
    EXPECT_EQ(g.FatCopyOption | g.CheckFatSectors | g.SearchAllFolders, 0);
  }
}

TEST(FatBoot, ParseTakesTheWideFieldsWhenTheShortOnesAreZero) {
  TBootFields f;
  f.TotalSectors = 200000;  // does not fit the 16-bit field
  f.SectorsPerFat = 0;
  f.SectorsPerFat32 = 1550;
  f.RootEntries = 0;
  f.RootCluster = 2;
  const auto Boot = fattest::BootSector(f);
  TFatGeometry g;
  ParseFatBoot(0, Boot.data(), false, g);
  EXPECT_EQ(g.TotalSectors, 200000u);
  EXPECT_EQ(g.SectorsPerFat, 1550u);
  // 200000 - 1 - 2 * 1550 leaves 196899 clusters, well above the FAT32 limit.
  EXPECT_EQ(g.FatType, ftFat32);
  EXPECT_EQ(g.RootCluster, 2u);
  EXPECT_EQ(g.Backup, 1);
}

TEST(FatBoot, AreasPastTheEndGiveNoClusters) {
  // The FATs and root need more sectors than the volume has: no cluster count may wrap.
  TBootFields f;
  f.TotalSectors = 60;
  // 25 is below 60 / 2, so the parser's first check lets it pass; only the full sum of 1 + 50 + 32
  // = 83 sectors shows that no data area fits in 60.
  f.SectorsPerFat = 25;
  const auto Boot = fattest::BootSector(f);
  TFatGeometry g;
  ParseFatBoot(0, Boot.data(), true, g);
  EXPECT_EQ(g.FatType, ftFat12);
  TFatFs Fs{};
  InitFatFs(Fs, g, 512);
  EXPECT_EQ(Fs.ClusterCount, 0);
  // Clusters are numbered from 2, so an empty volume has 1 as its highest cluster and even cluster
  // 2 has no sector.
  EXPECT_EQ(Fs.HighestCluster, 1);
  EXPECT_EQ(FatClusterToSector(Fs, 2), -1);
}

TEST(FatBoot, SameGeometryComparesTheVolumeNotTheOptions) {
  const auto Boot = fattest::BootSector(TBootFields{});
  TFatGeometry a, b;
  ParseFatBoot(10, Boot.data(), true, a);
  ParseFatBoot(10, Boot.data(), false, b);
  b.CheckFatSectors = 1;
  b.FatCopyOption = fcSecondFat;
  EXPECT_TRUE(SameFatGeometry(a, b));
  b.RootEntries = 500;  // still 32 root sectors
  EXPECT_TRUE(SameFatGeometry(a, b));
  // 520 entries need 16640 bytes, which is 33 sectors instead of 32.
  b.RootEntries = 520;
  EXPECT_FALSE(SameFatGeometry(a, b));
  b = a;
  b.StartSector = 11;
  EXPECT_FALSE(SameFatGeometry(a, b));
  b = a;
  b.SectorsPerCluster = 2;
  EXPECT_FALSE(SameFatGeometry(a, b));
  // The two are equal in every field here, yet a zero sector size must still be refused.
  a.BytesPerSector = b.BytesPerSector = 0;
  b = a;
  EXPECT_FALSE(SameFatGeometry(a, b));
}

struct TLayoutCase {
  const char* What;
  uint16_t Bps;
  uint32_t DeviceSectorSize;
  uint32_t DeviceSectors;
};

TEST(FatFs, LayoutFollowsTheGeometry) {
  TBootFields f;
  f.SectorsPerCluster = 4;
  f.TotalSectors = 40960;
  f.SectorsPerFat = 40;
  f.ReservedSectors = 4;
  const auto Boot = fattest::BootSector(f);
  TFatGeometry g;
  ParseFatBoot(2048, Boot.data(), true, g);
  g.FatCopyOption = fcSecondFat;
  g.CheckFatSectors = 1;
  TFatFs Fs{};
  InitFatFs(Fs, g, 512);
  EXPECT_EQ(Fs.FatType, ftFat16);
  // Two FATs of 40 sectors follow the 4 reserved ones: 4 + 80 = 84. The root folder of 32 sectors
  // then puts cluster 2 at sector 116.
  EXPECT_EQ(Fs.RootStart, 84);
  EXPECT_EQ(Fs.DataStart, 116);
  EXPECT_EQ(Fs.ClusterCount, (40960 - 116) / 4);
  EXPECT_EQ(Fs.HighestCluster, Fs.ClusterCount + 1);
  // The second copy starts one FAT length behind the first: 4 + 40.
  EXPECT_EQ(Fs.FatInUse, 44);
  EXPECT_EQ(Fs.CheckFlag, 1);
  EXPECT_EQ(Fs.BytesPerCluster, 2048u);
  EXPECT_EQ(Fs.DeviceSectors, 40960u);
  EXPECT_EQ(FatClusterToSector(Fs, 2), 116);
  EXPECT_EQ(FatClusterToSector(Fs, Fs.HighestCluster), 116 + (Fs.ClusterCount - 1) * 4);
  EXPECT_EQ(FatClusterToSector(Fs, Fs.HighestCluster + 1), -1);
  EXPECT_EQ(FatClusterToSector(Fs, 1), -1);
  // (123 - 116) / 4 is 1, and counting from cluster 2 gives 3.
  EXPECT_EQ(FatSectorToCluster(Fs, 123), 3);
  EXPECT_EQ(FatSectorToCluster(Fs, 115), -1);
  // The position is a device sector, so the volume's start at 2048 comes off first; sector 120 is
  // the first one of cluster 3. Sector 2047 lies before the volume.
  EXPECT_EQ(FatPosToCluster(Fs, 2048 + 120, 511), 3);
  EXPECT_EQ(FatPosToCluster(Fs, 2047, 0), -1);

  const TLayoutCase Ratios[] = {
      {"4096 on 512", 4096, 512, 40960 * 8},
      {"512 on 4096", 512, 4096, 40960 / 8},
      {"512 on 2048, rounded up", 512, 2048, 40960 / 4},
  };
  // TotalSectors stays at 40960 volume sectors, so only the ratio of the two sector sizes changes
  // the device count.
  for (const TLayoutCase& c : Ratios) {
    g.BytesPerSector = c.Bps;
    InitFatFs(Fs, g, c.DeviceSectorSize);
    EXPECT_EQ(Fs.DeviceSectors, c.DeviceSectors) << c.What;
  }
  g.FatCopyOption = fcNoFat;
  InitFatFs(Fs, g, 512);
  EXPECT_EQ(Fs.FatInUse, -1);
}

TEST(FatFs, NumbersThatDoNotFitLeaveTheAreaOut) {
  TFatGeometry g{};
  g.FatType = ftFat32;
  g.BytesPerSector = 3000;  // from a dialog: taken as 512
  g.SectorsPerCluster = 0;
  g.ReservedSectors = 32;
  g.FatCount = 200;
  g.SectorsPerFat = 0xFFFFFFF0;
  g.TotalSectors = 0xFFFFFFFF;
  g.RootCluster = 0xFFFFFFFF;
  TFatFs Fs{};
  InitFatFs(Fs, g, 512);
  EXPECT_EQ(Fs.BytesPerSector, 512u);
  EXPECT_EQ(Fs.SectorsPerCluster, 1u);
  EXPECT_EQ(Fs.RootStart, -1);
  EXPECT_EQ(Fs.DataStart, -1);
  EXPECT_EQ(Fs.ClusterCount, 0);
  // The first FAT begins right behind the reserved sectors, so its place is known even when the
  // areas after the FATs don't fit.
  EXPECT_EQ(Fs.FatInUse, 32);

  g.FatCount = 1;
  g.SectorsPerFat = 100;
  InitFatFs(Fs, g, 512);
  // With one FAT of 100 sectors the data area fits again, at 32 + 100, while the huge total still
  // offers more clusters than can be linked.
  EXPECT_EQ(Fs.DataStart, 132);
  EXPECT_EQ(Fs.HighestCluster, FatMaxHighestCluster);  // no cluster beyond the largest link
  EXPECT_EQ(Fs.RootStart, -1);                         // root cluster beyond every sector number
}

}  // namespace

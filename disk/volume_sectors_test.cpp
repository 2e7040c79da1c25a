#include "disk/volume_sectors.h"

#include <gtest/gtest.h>

namespace {

TEST(MapVolumeSector, UnitsToDeviceSectors) {
  struct {
    uint32_t SectorSize, Start, UnitSize, Unit, Offset;
    uint32_t Sector, SectorOffset;
  } const Cases[] = {
      // Equal sizes: the offset passes as it is, even past a sector.
      {512, 1000, 512, 7, 100, 1007, 100},
      {512, 1000, 512, 7, 1300, 1007, 1300},
      // Larger units: whole sectors of the offset move into the sector number.
      {512, 1000, 2048, 3, 0, 1012, 0},
      {512, 1000, 2048, 3, 1300, 1014, 276},
      {2048, 16, 4096, 5, 2049, 27, 1},
      // Smaller units share a sector.
      {512, 1000, 256, 3, 0, 1001, 256},
      {512, 1000, 256, 4, 10, 1002, 10},
      {2048, 0, 512, 5, 7, 1, 519},
      {4096, 10, 512, 9, 0, 11, 512},
      // The last sector a 32-bit number reaches.
      {512, 0xFFFFFFF0, 512, 0xF, 0, 0xFFFFFFFF, 0},
      {512, 0, 4096, 0x1FFFFFFF, 3584, 0xFFFFFFFF, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.SectorSize << "/" << C.UnitSize << " unit " << C.Unit);
    uint32_t Sector = 0, Offset = 0;
    ASSERT_TRUE(MapVolumeSector(C.SectorSize, C.Start, C.UnitSize, C.Unit, C.Offset, Sector, Offset));
    EXPECT_EQ(Sector, C.Sector);
    EXPECT_EQ(Offset, C.SectorOffset);
  }
}

// Past sector FFFFFFFFh a 32-bit sum would wrap onto the start of the disk.
TEST(MapVolumeSector, RefusesSectorsPastThirtyTwoBits) {
  struct {
    uint32_t SectorSize, Start, UnitSize, Unit, Offset;
  } const Cases[] = {
      {512, 0xFFFFFFF0, 512, 0x10, 0},
      {512, 0, 4096, 0x20000000, 0},
      {512, 0, 4096, 0x1FFFFFFF, 4096},
      {512, 0xFFFFFFFF, 256, 2, 0},
      {4096, 0, 512, 7, 0xFFFFFF00},  // the offset itself no longer fits
  };
  for (const auto& C : Cases) {
    uint32_t Sector = 77, Offset = 77;
    EXPECT_FALSE(MapVolumeSector(C.SectorSize, C.Start, C.UnitSize, C.Unit, C.Offset, Sector, Offset))
        << C.Start << " " << C.Unit;
    EXPECT_EQ(Sector, 77u);
  }
}

}  // namespace

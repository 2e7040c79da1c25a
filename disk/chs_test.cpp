// CHS addresses: packing keeps the cylinder's bits 8-9 in the sector byte, and a sector number
// under a geometry gives 1-based sectors.
#include <gtest/gtest.h>

#include "disk/chs.h"

namespace {

TEST(Chs, PackAndUnpack) {
  const struct {
    uint16_t Cylinder, Sector, Packed;
  } kCases[] = {
      {0, 1, 0x0001},     {2, 42, 0x022A}, {0x3FF, 63, 0xFFFF},  // the largest address an entry holds
      {0x100, 1, 0x0041},                                        // bit 8 goes to bit 6 of the low byte
      {0x200, 1, 0x0081},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Packed);
    EXPECT_EQ(PackChs(c.Cylinder, c.Sector), c.Packed);
    uint16_t Cylinder = 0;
    uint8_t Sector = 0;
    UnpackChs(c.Packed, Cylinder, Sector);
    EXPECT_EQ(Cylinder, c.Cylinder);
    EXPECT_EQ(Sector, c.Sector);
  }
  // What does not fit is dropped, not carried into the other field.
  EXPECT_EQ(PackChs(0x400, 64), 0x0000);
}

TEST(Chs, SectorNumbers) {
  const struct {
    uint16_t Heads, PerTrack;
    uint32_t N, Cylinder;
    uint8_t Head, Sector;
  } kCases[] = {
      {1, 63, 0, 0, 0, 1},  // a 64-sector image: one head
      {1, 63, 62, 0, 0, 63},
      {1, 63, 63, 1, 0, 1},
      {255, 63, 2048, 0, 32, 33},  // where a partition at 1 MiB starts
      {16, 63, 16 * 63 * 5 + 63 * 3 + 7, 5, 3, 8},
      {0, 0, 9, 0, 0, 10},  // no geometry: nothing to divide by
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.N);
    TDiskGeometry G{};
    G.Heads = c.Heads;
    G.SectorsPerTrack = c.PerTrack;
    uint32_t Cylinder = 99;
    uint8_t Head = 99, Sector = 99;
    LbaToChs(G, c.N, Cylinder, Head, Sector);
    EXPECT_EQ(Cylinder, c.Cylinder);
    EXPECT_EQ(Head, c.Head);
    EXPECT_EQ(Sector, c.Sector);
  }
}

}  // namespace

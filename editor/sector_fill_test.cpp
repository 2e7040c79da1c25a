#include "editor/sector_fill.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/disk_testing.h"

namespace {

using disktest::TDiskTest;
using disktest::TFakeDevice;

class SectorFill : public TDiskTest {
 protected:
  TFakeDevice Device{100, 512, 6};
  TDisk* Disk = nullptr;
  void TearDown() override {
    if (Disk != nullptr) FreeDisk(Disk);
    TDiskTest::TearDown();
  }
};

TEST_F(SectorFill, PatternRunsOnAcrossSectorsOrStartsEachSectorAgain) {
  Settings.Buffer = 4096;  // chunks of 8 sectors: the range below takes two of them
  Disk = OpenOn(Device, disktest::FakeSpec(100));
  const uint8_t Pattern[] = {1, 2, 3};
  for (const bool Aligned : {false, true}) {
    const std::vector<uint8_t> Before = Device.Sectors;
    ASSERT_EQ(FillSectors(*Disk, 10, 10, Pattern, 3, Aligned), ceDone);
    for (size_t I = 0; I < Device.Sectors.size(); ++I) {
      const bool Inside = I >= 10 * 512 && I < 20 * 512;
      const size_t Phase = Aligned ? I % 512 : I - 10 * 512;
      ASSERT_EQ(Device.Sectors[I], Inside ? Pattern[Phase % 3] : Before[I]) << Aligned << " at " << I;
    }
  }
}

TEST_F(SectorFill, RefusesARangePastTheEndAndStopsOnBreak) {
  Disk = OpenOn(Device, disktest::FakeSpec(100));
  const std::vector<uint8_t> Before = Device.Sectors;
  const uint8_t Zero = 0;
  EXPECT_EQ(FillSectors(*Disk, 95, 6, &Zero, 1, false), ceWriteFailed);
  Reports.BreakAnswer = 1;
  EXPECT_EQ(FillSectors(*Disk, 0, 50, &Zero, 1, false), ceBroken);
  EXPECT_EQ(Device.Sectors, Before);
}

}  // namespace

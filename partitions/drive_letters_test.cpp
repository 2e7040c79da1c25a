#include "partitions/drive_letters.h"

#include <gtest/gtest.h>

#include <array>

#include "disk/disk_testing.h"

namespace {

TEST(DriveLetters, SameVolumeByNameParametersAndSerial) {
  struct TCase {
    int Byte;  // the byte that differs, -1 none
    bool Same;
  };
  // The jump (0-2), the FAT32 fields between the two compared runs (40-66) and the boot code
  // (90 on) may differ; the OEM name, the parameter block and the serial and label may not.
  const TCase Cases[] = {{-1, true}, {0, true},   {3, false},  {39, false}, {40, true},
                         {66, true}, {67, false}, {89, false}, {90, true},  {511, true}};
  for (const TCase& C : Cases) {
    std::array<uint8_t, 512> A{}, B{};
    for (size_t i = 0; i < A.size(); i++) A[i] = B[i] = uint8_t(i * 7);
    if (C.Byte >= 0) B[size_t(C.Byte)] ^= 0xFF;
    EXPECT_EQ(SameVolumeBoot(A.data(), B.data()), C.Same) << "byte " << C.Byte;
  }
}

class DriveTable : public disktest::TDiskMachine {
 protected:
  void TearDown() override {
    ResetDosDriveTable();
    disktest::TDiskMachine::TearDown();
  }
};

// D: is a host folder, which no absolute-sector method reads: the table finds no drive, says
// so, and is not built again.
TEST_F(DriveTable, NoReadableDriveGivesNoLetterOnce) {
  ResetDosDriveTable();
  TDosDriveLinks Links;
  Links.Settings = Settings;
  EXPECT_EQ(Links.DosDriveTableState(), dtNotBuilt);
  const std::array<uint8_t, 512> Boot{};
  EXPECT_EQ(DetectDosDriveLetter(Boot.data(), Links.Exclude, Links.Settings), 0);
  EXPECT_EQ(DosDriveTableCount(), -1);
  EXPECT_EQ(Links.DosDriveTableState(), dtUnavailable);
  EXPECT_EQ(DetectDosDriveLetter(Boot.data(), Links.Exclude, Links.Settings), 0);
  EXPECT_EQ(DosDriveTableCount(), -1);
}

}  // namespace

#include "partitions/drive_letters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "disk/disk_testing.h"
#include "host/dos/dos_disks.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"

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

// A FAT16 boot sector of Total sectors with serial number Serial.
std::vector<uint8_t> BootSector(uint32_t Total, uint32_t Serial) {
  std::vector<uint8_t> S(512, 0);
  S[0] = 0xEB, S[1] = 0x3C, S[2] = 0x90;
  std::memcpy(S.data() + 3, "MSWIN4.1", 8);
  S[0x0C] = 2;   // 512 bytes a sector
  S[0x0D] = 4;   // a cluster
  S[0x0E] = 1;   // reserved
  S[0x10] = 2;   // FATs
  S[0x12] = 2;   // 512 root entries
  S[0x16] = 16;  // sectors a FAT
  S[0x18] = 32, S[0x1A] = 4;
  S[0x13] = uint8_t(Total), S[0x14] = uint8_t(Total >> 8);
  for (int I = 0; I < 4; ++I) S[0x27 + I] = uint8_t(Serial >> 8 * I);
  std::memcpy(S.data() + 0x2B, "VOLUME     FAT16   ", 19);
  S[0x1FE] = 0x55, S[0x1FF] = 0xAA;
  return S;
}

// A disk with two FAT16 partitions at 100 and 5100, 5000 sectors each, as DOS drives.
void UsePartitionedDisk() {
  auto Store = std::make_unique<host::TRecordingStore>(12000);
  uint8_t* Mbr = Store->Bytes.data();
  std::fill(Mbr, Mbr + 512, 0);
  for (int I = 0; I < 2; ++I) {
    uint8_t* E = Mbr + 0x1BE + 16 * I;
    E[4] = 6;
    const uint32_t Start = 100 + 5000u * uint32_t(I), Count = 5000;
    std::memcpy(E + 8, &Start, 4);
    std::memcpy(E + 12, &Count, 4);
    const std::vector<uint8_t> Boot = BootSector(Count, 0x1111u * uint32_t(I + 1));
    std::copy(Boot.begin(), Boot.end(), Store->Bytes.begin() + Start * 512);
  }
  Mbr[0x1FE] = 0x55, Mbr[0x1FF] = 0xAA;
  host::MachineDisks().Add("disk", std::move(Store));
  host::InstallDosDisks(host::TDosDescription{}, false);
}

TEST_F(DriveTable, AVolumeGetsTheLetterOfTheDriveShowingItsBootSector) {
  ResetDosDriveTable();
  UsePartitionedDisk();
  ASSERT_EQ(host::DosDiskDrives().size(), 2u);
  const char First = host::DosDiskDrives()[0].Letter, Second = host::DosDiskDrives()[1].Letter;
  TDosDriveLinks Links;
  Links.Settings = Settings;
  TDisk Disk{};
  const TPartitionItem Item{};
  EXPECT_EQ(Links.DosDriveTableState(), dtNotBuilt);
  std::vector<uint8_t> Boot = BootSector(5000, 0x2222);
  EXPECT_EQ(Links.DetectDriveLetter(Disk, Boot.data(), Item), Second);
  EXPECT_EQ(Links.DosDriveTableState(), dtHasEntries);
  // Other boot code is the same volume; another serial number is not.
  Boot[0x100] ^= 0xFF;
  EXPECT_EQ(Links.DetectDriveLetter(Disk, Boot.data(), Item), Second);
  EXPECT_EQ(Links.DetectDriveLetter(Disk, BootSector(5000, 0x1111).data(), Item), First);
  EXPECT_EQ(Links.DetectDriveLetter(Disk, BootSector(5000, 0x3333).data(), Item), 0);
}

}  // namespace

// Drive letters of listed volumes: found by the boot sector each DOS drive shows, the table
// built once.
#include "app/drive_letters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "disk/dos_buffer.h"
#include "host/dos/dos_disks.h"
#include "host/machine.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"
#include "platform/dos/realmode.h"

namespace {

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

class DriveLetters : public ::testing::Test {
 protected:
  std::unique_ptr<TDisk> Disk = std::make_unique<TDisk>();
  TPartitionItem Item = {};

  void SetUp() override {
    host::BuildMachine(host::TMachine{});
    InitRealModeUnit();
    ResetDosBuffer();
    DriveLetterLinks().Reset();
  }
  void TearDown() override { DriveLetterLinks().Reset(); }

  // A disk with two FAT16 partitions at 100 and 5100, 5000 sectors each.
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
};

TEST_F(DriveLetters, AVolumeGetsTheLetterOfTheDriveShowingItsBootSector) {
  UsePartitionedDisk();
  ASSERT_EQ(host::DosDiskDrives().size(), 2u);
  const char First = host::DosDiskDrives()[0].Letter, Second = host::DosDiskDrives()[1].Letter;
  EXPECT_EQ(DriveLetterLinks().DosDriveTableState(), dtNotBuilt);
  std::vector<uint8_t> Boot = BootSector(5000, 0x2222);
  EXPECT_EQ(DriveLetterLinks().DetectDriveLetter(*Disk, Boot.data(), Item), Second);
  EXPECT_EQ(DriveLetterLinks().DosDriveTableState(), dtHasEntries);
  // Other boot code is the same volume; another serial number is not.
  Boot[0x100] ^= 0xFF;
  EXPECT_EQ(DriveLetterLinks().DetectDriveLetter(*Disk, Boot.data(), Item), Second);
  EXPECT_EQ(DriveLetterLinks().DetectDriveLetter(*Disk, BootSector(5000, 0x1111).data(), Item), First);
  EXPECT_EQ(DriveLetterLinks().DetectDriveLetter(*Disk, BootSector(5000, 0x3333).data(), Item), 0);
}

TEST_F(DriveLetters, WithoutDosDrivesNoneIsFoundAndTheTableIsNotTriedAgain) {
  const std::vector<uint8_t> Boot = BootSector(5000, 0x1111);
  EXPECT_EQ(DriveLetterLinks().DetectDriveLetter(*Disk, Boot.data(), Item), 0);
  EXPECT_EQ(DriveLetterLinks().DosDriveTableState(), dtUnavailable);
  // Drives that come later are not looked for.
  UsePartitionedDisk();
  EXPECT_EQ(DriveLetterLinks().DetectDriveLetter(*Disk, Boot.data(), Item), 0);
}

}  // namespace

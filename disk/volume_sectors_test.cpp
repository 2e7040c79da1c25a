#include "disk/volume_sectors.h"

#include "disk/disk_testing.h"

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
      {512, 0xFFFFFFF0, 512, 0x10, 0}, {512, 0, 4096, 0x20000000, 0}, {512, 0, 4096, 0x1FFFFFFF, 4096},
      {512, 0xFFFFFFFF, 256, 2, 0},    {4096, 0, 512, 7, 0xFFFFFF00},  // the offset itself no longer fits
  };
  for (const auto& C : Cases) {
    uint32_t Sector = 77, Offset = 77;
    EXPECT_FALSE(MapVolumeSector(C.SectorSize, C.Start, C.UnitSize, C.Unit, C.Offset, Sector, Offset))
        << C.Start << " " << C.Unit;
    EXPECT_EQ(Sector, 77u);
  }
}

}  // namespace

namespace {

using disktest::FakeSpec;
using disktest::TDiskTest;
using disktest::TFakeCall;
using disktest::TFakeDevice;

// Through a disk object over a device in memory, on 512- and 2048-byte sectors.
class VolumeSectors : public TDiskTest {
 protected:
  struct TDevice {
    TFakeDevice Device;
    TTextReports Reports;
    TDisk* Disk;
    explicit TDevice(uint16_t SectorSize)
        : Device(200, SectorSize), Disk(OpenDisk(FakeSpec(200, SectorSize), TDiskSettings{}, Reports, &Device)) {}
    ~TDevice() { FreeDisk(Disk); }
  };
};

struct TVolumeCase {
  uint16_t SectorSize;
  uint32_t UnitSize, Unit, Offset, Bytes;
  uint32_t Sector, SectorOffset;  // where the bytes lie on the device (volume start 10)
};
const TVolumeCase VolumeCases[] = {
    {512, 2048, 3, 0, 2048, 22, 0},     // unit 3 at volume start + 12
    {512, 256, 3, 0, 256, 11, 256},     // in sector volume start + 1 at byte 256
    {512, 512, 7, 100, 1000, 17, 100},  // across sectors
    {2048, 512, 6, 20, 600, 11, 1044}, {2048, 4096, 2, 2100, 100, 15, 52},
};

TEST_F(VolumeSectors, ReadTheDeviceSectorsHoldingTheUnit) {
  for (const TVolumeCase& C : VolumeCases) {
    SCOPED_TRACE(testing::Message() << C.SectorSize << "/" << C.UnitSize << " unit " << C.Unit);
    TDevice D(C.SectorSize);
    ASSERT_NE(D.Disk, nullptr);
    std::vector<uint8_t> Got(C.Bytes, 0xCC);
    EXPECT_EQ(ReadVolumeSectors(*D.Disk, 10, C.UnitSize, C.Unit, C.Offset, Got.data(), C.Bytes), 0u);
    const uint8_t* From = D.Device.At(C.Sector) + C.SectorOffset;
    EXPECT_EQ(Got, std::vector<uint8_t>(From, From + C.Bytes));
  }
}

TEST_F(VolumeSectors, WriteTheDeviceSectorsHoldingTheUnit) {
  for (const TVolumeCase& C : VolumeCases) {
    SCOPED_TRACE(testing::Message() << C.SectorSize << "/" << C.UnitSize << " unit " << C.Unit);
    TDevice D(C.SectorSize);
    ASSERT_NE(D.Disk, nullptr);
    std::vector<uint8_t> Want = D.Device.Sectors;
    const std::vector<uint8_t> Bytes = disktest::RandomBytes(C.Bytes, 9);
    std::copy(Bytes.begin(), Bytes.end(), Want.begin() + C.Sector * C.SectorSize + C.SectorOffset);
    EXPECT_EQ(WriteVolumeSectors(*D.Disk, 10, C.UnitSize, C.Unit, C.Offset, Bytes.data(), C.Bytes), 0u);
    EXPECT_EQ(D.Device.Sectors, Want);
  }
}

TEST_F(VolumeSectors, AUnitPastThirtyTwoBitSectorsIsBeyondTheDisk) {
  TDevice D(512);
  ASSERT_NE(D.Disk, nullptr);
  // Sector 100000010h would wrap onto sector 16 of a 32-bit sum.
  std::vector<uint8_t> Got(512, 0xCC);
  EXPECT_EQ(ReadVolumeSectors(*D.Disk, 0xFFFFFFF0, 512, 0x20, 0, Got.data(), 512), deInvalidSector);
  EXPECT_EQ(Got, std::vector<uint8_t>(512, 0));
  const std::vector<uint8_t> Before = D.Device.Sectors;
  EXPECT_EQ(WriteVolumeSectors(*D.Disk, 0, 4096, 0x20000002, 0, Got.data(), 512), deInvalidSector);
  EXPECT_TRUE(D.Device.Calls.empty());
  EXPECT_EQ(D.Device.Sectors, Before);
}

}  // namespace

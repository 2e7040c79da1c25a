// ReadSectors and WriteSectors over a device in memory: read-ahead runs, bad sectors, ranges
// at the end, partial sectors and what writes leave in the cache.
#include "disk/disk_testing.h"

namespace {

using disktest::TFakeCall;
using disktest::TFakeData;

class SectorIo : public disktest::TFakeDiskTest<1000> {
 protected:
  std::vector<uint8_t> Read(uint32_t Sector, uint32_t Offset, uint32_t Bytes, TDiskError& Error) {
    std::vector<uint8_t> Out(Bytes, 0xCC);
    Error = ReadSectors(*Disk, Sector, Offset, Out.data(), Bytes);
    return Out;
  }
};

TEST_F(SectorIo, AShortRunIsOneDeviceReadAndLaterReadsHitTheCache) {
  TDiskError Error = deBadCommand;
  EXPECT_EQ(Read(0, 0, 63 * 512, Error), Device.Bytes(0, 63));
  EXPECT_EQ(Error, 0u);
  EXPECT_EQ(Device.Calls, (std::vector<TFakeCall>{{xoRead, 0, 63}}));
  // The first sector went into its slot, the rest came straight from the read-ahead buffer.
  EXPECT_EQ(Read(0, 0, 512, Error), Device.Bytes(0, 1));
  EXPECT_EQ(Read(62, 0, 512, Error), Device.Bytes(62, 1));
  EXPECT_EQ(Device.Calls.size(), 1u);
}

// A run of at least a read-ahead buffer's worth goes straight to the caller in transfers of
// the device's largest, reading only the sectors asked for, on a drive as on an image.
TEST_F(SectorIo, ALongRunGoesStraightToTheCallerInTheLargestTransfers) {
  for (const bool image : {false, true}) {
    SCOPED_TRACE(image ? "image" : "drive");
    Device.FreeReadAhead = image;
    for (const uint32_t Max : {0x40000000u, 100u * 512}) {
      Device.MaxBytes = Max;
      FreeDisk(Disk);
      Disk = OpenOn(Device, disktest::FakeSpec(1000));
      ASSERT_NE(Disk, nullptr);
      Device.Calls.clear();
      TDiskError Error = deBadCommand;
      EXPECT_EQ(Read(100, 0, 250 * 512, Error), Device.Bytes(100, 250));
      EXPECT_EQ(Error, 0u);
      // A tail shorter than the read-ahead buffer goes the cache's way: an image fills the
      // whole buffer, a drive reads what is left.
      const uint32_t Tail = image ? 64 : 50;
      const std::vector<TFakeCall> Want =
          Max > 250 * 512 ? std::vector<TFakeCall>{{xoRead, 100, 250}}
                          : std::vector<TFakeCall>{{xoRead, 100, 100}, {xoRead, 200, 100}, {xoRead, 300, Tail}};
      EXPECT_EQ(Device.Calls, Want);
    }
  }
}

TEST_F(SectorIo, OffsetsBeyondASectorAndPartialSectors) {
  const struct {
    uint32_t Sector, Offset, Bytes;
  } kCases[] = {{0, 0, 1}, {0, 511, 2}, {3, 1500, 700}, {10, 512 * 40 + 7, 512 * 64}, {999, 0, 512}, {998, 100, 900}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Sector) + "+" + std::to_string(c.Offset));
    TDiskError Error = deBadCommand;
    const std::vector<uint8_t> Got = Read(c.Sector, c.Offset, c.Bytes, Error);
    EXPECT_EQ(Error, 0u);
    const uint8_t* From = Device.At(c.Sector) + c.Offset;
    EXPECT_EQ(Got, std::vector<uint8_t>(From, From + c.Bytes));
  }
}

TEST_F(SectorIo, ReadsAtTheEnd) {
  TDiskError Error = deOk;
  // Three sectors from the last one: its data, zeros for the rest, and the error.
  std::vector<uint8_t> Got = Read(999, 0, 3 * 512, Error);
  EXPECT_EQ(Error, deInvalidSector);
  std::vector<uint8_t> Want = Device.Bytes(999, 1);
  Want.resize(3 * 512, 0);
  EXPECT_EQ(Got, Want);
  // Beginning beyond the end: zeros and the error on the status line, no device command.
  Device.Calls.clear();
  Reports.StatusTexts.clear();
  for (uint32_t Sector : {1000u, kNoSector}) {
    EXPECT_EQ(Read(Sector, 0, 1024, Error), std::vector<uint8_t>(1024, 0));
    EXPECT_EQ(Error, deInvalidSector);
  }
  EXPECT_TRUE(Device.Calls.empty());
  EXPECT_EQ(Reports.StatusTexts, (std::vector<std::string>{"Invalid sector number", "Invalid sector number"}));
}

// A bad sector inside a run read ahead: its error comes back, with the data of all the others.
TEST_F(SectorIo, ABadSectorInAReadAheadRunIsReported) {
  Disk->Settings.Retries = 1;
  Device.Faults[5] = {deBadCrc};
  TDiskError Error = deOk;
  std::vector<uint8_t> Got = Read(0, 0, 10 * 512, Error);
  EXPECT_EQ(Error, deBadCrc);
  std::vector<uint8_t> Want = Device.Bytes(0, 10);
  std::fill(Want.begin() + 5 * 512, Want.begin() + 6 * 512, 0);
  EXPECT_EQ(Got, Want);
  // The bad sector keeps its mark in the cache; the good ones read back without error.
  EXPECT_EQ(Read(5, 0, 512, Error), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Error, deBadCrc);
  EXPECT_EQ(Read(4, 0, 512, Error), Device.Bytes(4, 1));
  EXPECT_EQ(Error, 0u);
  EXPECT_EQ(Read(6, 0, 2 * 512, Error), Device.Bytes(6, 2));
  EXPECT_EQ(Error, 0u);
}

TEST_F(SectorIo, WritingInsideASectorReadsItFirst) {
  // 100 bytes at offset 500: sectors 0 and 1 are read, then each written.
  const std::vector<uint8_t> Data = disktest::RandomBytes(100, 9);
  std::vector<uint8_t> Want = Device.Bytes(0, 2);
  std::copy(Data.begin(), Data.end(), Want.begin() + 500);
  EXPECT_EQ(WriteSectors(*Disk, 0, 500, Data.data(), 100), 0u);
  EXPECT_EQ(Device.Calls, (std::vector<TFakeCall>{{xoRead, 0, 1}, {xoWrite, 0, 1}, {xoRead, 1, 1}, {xoWrite, 1, 1}}));
  EXPECT_EQ(Device.Bytes(0, 2), Want);
  EXPECT_NE(Disk->WriteCount, 0u);
  // The cache holds what was written.
  Device.Calls.clear();
  TDiskError Error = deBadCommand;
  EXPECT_EQ(Read(0, 0, 1024, Error), Want);
  EXPECT_TRUE(Device.Calls.empty());
}

TEST_F(SectorIo, WholeSectorsGoInChunksWithoutReadsAndALastPartialOneIsReadFirst) {
  // 150 sectors and 12 bytes from offset 0: chunks of the read-ahead's 64 sectors, then the
  // partial sector by itself.
  const uint32_t Bytes = 150 * 512 + 12;
  const std::vector<uint8_t> Data = disktest::RandomBytes(Bytes, 3);
  std::vector<uint8_t> Want = Device.Bytes(20, 151);
  std::copy(Data.begin(), Data.end(), Want.begin());
  EXPECT_EQ(WriteSectors(*Disk, 20, 0, Data.data(), Bytes), 0u);
  EXPECT_EQ(Device.Calls,
            (std::vector<TFakeCall>{
                {xoWrite, 20, 64}, {xoWrite, 84, 64}, {xoWrite, 148, 22}, {xoRead, 170, 1}, {xoWrite, 170, 1}}));
  EXPECT_EQ(Device.Bytes(20, 151), Want);
  // A chunk's last sector written partly waits for the next chunk: from offset 100, 64
  // sectors' worth end inside sector 64.
  Device.Calls.clear();
  const std::vector<uint8_t> More = disktest::RandomBytes(64 * 512, 4);
  EXPECT_EQ(WriteSectors(*Disk, 300, 100, More.data(), 64 * 512), 0u);
  EXPECT_EQ(Device.Calls,
            (std::vector<TFakeCall>{{xoRead, 300, 1}, {xoWrite, 300, 64}, {xoRead, 364, 1}, {xoWrite, 364, 1}}));
  EXPECT_EQ(std::vector<uint8_t>(Device.At(300) + 100, Device.At(300) + 100 + More.size()), More);
}

TEST_F(SectorIo, AFailedWriteDropsItsChunkFromTheCache) {
  Disk->Settings.Retries = 1;
  TDiskError Error = deBadCommand;
  Read(0, 0, 64 * 512, Error);
  for (uint32_t S = 0; S < 8; ++S) CacheReadSector(*Disk, S, Error);
  Device.Faults[6] = {deWriteProtected, -1, TFakeData::Zeros, true};
  const std::vector<uint8_t> Data = disktest::RandomBytes(8 * 512, 5);
  EXPECT_EQ(WriteSectors(*Disk, 0, 0, Data.data(), 8 * 512), deWriteProtected);
  EXPECT_EQ(Disk->LastError, deWriteProtected << 16 | 2);
  for (uint32_t S = 0; S < 8; ++S)
    EXPECT_EQ(std::find(Disk->Keys, Disk->Keys + Disk->SlotCount, int32_t(S)), Disk->Keys + Disk->SlotCount) << S;
  // The next read goes to the device and shows what it holds: the sectors before the bad one
  // were written.
  Device.Calls.clear();
  std::vector<uint8_t> Want = Device.Bytes(0, 8);
  EXPECT_EQ(Read(0, 0, 8 * 512, Error), Want);
  EXPECT_EQ(std::vector<uint8_t>(Want.begin(), Want.begin() + 6 * 512),
            std::vector<uint8_t>(Data.begin(), Data.begin() + 6 * 512));
  EXPECT_EQ(Device.Calls, (std::vector<TFakeCall>{{xoRead, 0, 8}}));
  // A write of one sector that fails leaves its slot empty too.
  CacheReadSector(*Disk, 6, Error);
  EXPECT_FALSE(WriteSector(*Disk, 6, Data.data()));
  EXPECT_EQ(std::find(Disk->Keys, Disk->Keys + Disk->SlotCount, 6), Disk->Keys + Disk->SlotCount);
}

TEST_F(SectorIo, AWriteStopsAtAPartlyWrittenSectorThatCannotBeRead) {
  Disk->Settings.Retries = 1;
  Device.Faults[40] = {deBadCrc};
  const std::vector<uint8_t> Data(10, 7);
  const std::vector<uint8_t> Before = Device.Bytes(40, 1);
  EXPECT_EQ(WriteSectors(*Disk, 40, 3, Data.data(), 10), deBadCrc);
  EXPECT_EQ(Disk->LastError, deBadCrc << 16 | 1);
  EXPECT_EQ(Device.Bytes(40, 1), Before);
  for (const TFakeCall& C : Device.Calls) EXPECT_EQ(C.Operation, xoRead);
}

// A sector whose read failed and which is then written whole reads back without the error.
TEST_F(SectorIo, ASuccessfulWriteClearsAReadFailure) {
  Disk->Settings.Retries = 1;
  Device.Faults[12] = {deBadCrc, 2};  // the whole read and its one attempt alone fail
  TDiskError Error = deOk;
  CacheReadSector(*Disk, 12, Error);
  ASSERT_EQ(Error, deBadCrc);
  ASSERT_EQ(Read(12, 0, 512, Error), std::vector<uint8_t>(512, 0));
  ASSERT_EQ(Error, deBadCrc);
  const std::vector<uint8_t> Data = disktest::RandomBytes(512, 6);
  EXPECT_TRUE(WriteSector(*Disk, 12, Data.data()));
  EXPECT_EQ(Read(12, 0, 512, Error), Data);
  EXPECT_EQ(Error, 0u);
  uint8_t* Cached = CacheReadSector(*Disk, 12, Error);
  EXPECT_EQ(Error, 0u);
  EXPECT_EQ(std::vector<uint8_t>(Cached, Cached + 512), Data);
}

TEST_F(SectorIo, RereadingASectorGoesToTheDeviceAgain) {
  Disk->Settings.Retries = 1;
  Device.Faults[30] = {deBadCrc, 2};
  TDiskError Error = deOk;
  CacheReadSector(*Disk, 30, Error);
  EXPECT_EQ(Error, deBadCrc);
  EXPECT_EQ(CacheRereadSector(*Disk, 30), 0u);
  uint8_t* Cached = CacheReadSector(*Disk, 30, Error);
  EXPECT_EQ(Error, 0u);
  EXPECT_EQ(std::vector<uint8_t>(Cached, Cached + 512), Device.Bytes(30, 1));
  EXPECT_EQ(CacheRereadSector(*Disk, kNoSector), deInvalidSector);
  // The disk's last error follows the loads.
  Device.Faults[31] = {deBadCrc};
  EXPECT_GE(CacheLoadSlot(*Disk, 31, 1), 0);
  EXPECT_EQ(Disk->LastError, deBadCrc << 16 | 1);
  EXPECT_GE(CacheLoadSlot(*Disk, 30, 1), 0);
  EXPECT_EQ(Disk->LastError, 0u);
  EXPECT_EQ(CacheLoadSlot(*Disk, kNoSector, 1), -1);
}

}  // namespace

// The cache's order of slots, its sizes and its read-ahead buffer.
#include "disk/disk_testing.h"
#include "platform/memblock.h"

namespace {

using disktest::FakeSpec;
using disktest::TDeviceScope;
using disktest::TDiskMachine;
using disktest::TFakeDevice;

class SectorCache : public TDiskMachine {
 protected:
  TFakeDevice Device{1000};
  TDisk* Disk = nullptr;

  void Open(int32_t Slots, bool MultiSector = true) {
    cfgDiskCache = Slots * 512;
    Disk = OpenDisk(FakeSpec(1000, 512, MultiSector));
    ASSERT_NE(Disk, nullptr);
    ASSERT_EQ(Disk->SlotCount, Slots);
  }
  void TearDown() override {
    FreeDisk(Disk);
    TDiskMachine::TearDown();
  }

  // The keys from newest to oldest.
  std::vector<int32_t> Order() const {
    std::vector<int32_t> Keys;
    for (int32_t I = 0; I < Disk->SlotCount; ++I) Keys.push_back(Disk->Keys[(Disk->Cursor + I) % Disk->SlotCount]);
    return Keys;
  }
};

TEST_F(SectorCache, HitsOnBothSidesOfTheCursorKeepTheOrder) {
  TDeviceScope Scope(Device);
  Open(4);
  // Each step: the sector taken and the order afterwards. Misses reuse the oldest slot; a hit
  // becomes the newest, whether it lies at or after the cursor or before it.
  const struct {
    uint32_t Sector;
    std::vector<int32_t> Order;
  } kSteps[] = {
      {1, {1, -1, -1, -1}}, {2, {2, 1, -1, -1}}, {3, {3, 2, 1, -1}}, {4, {4, 3, 2, 1}},
      {2, {2, 4, 3, 1}},    {5, {5, 2, 4, 3}},   {4, {4, 5, 2, 3}},  {3, {3, 4, 5, 2}},
      {3, {3, 4, 5, 2}},    {2, {2, 3, 4, 5}},   {6, {6, 2, 3, 4}},  {5, {5, 6, 2, 3}},
  };
  size_t Reads = 0;
  for (const auto& Step : kSteps) {
    SCOPED_TRACE(Step.Sector);
    const bool Hit =
        std::find(Disk->Keys, Disk->Keys + Disk->SlotCount, int32_t(Step.Sector)) != Disk->Keys + Disk->SlotCount;
    const int32_t Index = CacheAcquireSlot(*Disk, Step.Sector, 1, true);
    EXPECT_EQ(Index, Disk->Cursor);
    EXPECT_EQ(Order(), Step.Order);
    // The slot holds its sector's data, read from the device only on a miss.
    Reads += Hit ? 0 : 1;
    EXPECT_EQ(Device.Reads(), Reads);
    EXPECT_EQ(std::vector<uint8_t>(Disk->Slots[Index].Buffer, Disk->Slots[Index].Buffer + 512),
              Device.Bytes(Step.Sector, 1));
  }
}

TEST_F(SectorCache, AFullLargeCacheFindsEverySectorItHolds) {
  TDeviceScope Scope(Device);
  // More slots than one block of the key search, and not a multiple of it: every cached sector
  // is a hit wherever its slot lies (a block before or after the cursor, or the tail).
  Open(100);
  for (uint32_t Sector = 0; Sector < 100; ++Sector) CacheAcquireSlot(*Disk, Sector, 1, true);
  ASSERT_EQ(Device.Reads(), 100u);
  for (uint32_t Step = 0; Step < 100; ++Step) {
    const uint32_t Sector = Step * 37 % 100;
    const int32_t Index = CacheAcquireSlot(*Disk, Sector, 1, true);
    ASSERT_EQ(Device.Reads(), 100u) << Sector;
    EXPECT_EQ(Disk->Keys[Index], int32_t(Sector));
    EXPECT_EQ(Order().front(), int32_t(Sector));
  }
  CacheAcquireSlot(*Disk, 500, 1, true);
  EXPECT_EQ(Device.Reads(), 101u);
}

TEST_F(SectorCache, TwoSlotsEvictTheOlder) {
  TDeviceScope Scope(Device);
  Open(2);
  uint32_t Error = 1;
  CacheReadSector(*Disk, 7, Error);
  EXPECT_EQ(Error, 0u);
  CacheReadSector(*Disk, 8, Error);
  CacheReadSector(*Disk, 7, Error);
  CacheReadSector(*Disk, 9, Error);  // evicts 8
  EXPECT_EQ(Order(), (std::vector<int32_t>{9, 7}));
  const size_t Reads = Device.Reads();
  CacheReadSector(*Disk, 7, Error);
  EXPECT_EQ(Device.Reads(), Reads);
  CacheReadSector(*Disk, 8, Error);
  EXPECT_EQ(Device.Reads(), Reads + 1);
  EXPECT_EQ(CacheReadSector(*Disk, kNoSector, Error), nullptr);
  EXPECT_EQ(Error, deInvalidSector);
}

TEST_F(SectorCache, AnAcquiredSlotWithoutLoadIsEmpty) {
  TDeviceScope Scope(Device);
  Open(3);
  const int32_t Index = CacheAcquireSlot(*Disk, 5, 1, false);
  EXPECT_EQ(Disk->Keys[Index], -1);
  EXPECT_EQ(Device.Reads(), 0u);
}

TEST_F(SectorCache, SlotCountLimits) {
  TDeviceScope Scope(Device);
  Open(2);
  const struct {
    int32_t Wanted, Want;
  } kCases[] = {{100000, 8192}, {0, 2}, {-5, 2}, {3, 3}, {8192, 8192}, {8193, 8192}, {700, 700}};
  for (const auto& c : kCases) {
    ResizeDiskCache(*Disk, c.Wanted);
    EXPECT_EQ(Disk->SlotCount, c.Want) << c.Wanted;
    for (int32_t I = 0; I < Disk->SlotCount; ++I) ASSERT_NE(Disk->Slots[I].Buffer, nullptr);
  }
  // At most 4 MiB of sectors: 2048 of 2048 bytes.
  TDisk* Large = OpenDisk(FakeSpec(1000, 2048));
  ASSERT_NE(Large, nullptr);
  ResizeDiskCache(*Large, 100000);
  EXPECT_EQ(Large->SlotCount, 2048);
  FreeDisk(Large);
}

TEST_F(SectorCache, GrowthStopsWhereSlotBuffersRunOut) {
  TDeviceScope Scope(Device);
  Open(4);
  CacheAcquireSlot(*Disk, 1, 1, true);
  TCountingBlockHeap Heap;
  TBlockHeapScope HeapScope(Heap);
  Heap.FailRequest(3);
  ResizeDiskCache(*Disk, 10);
  EXPECT_EQ(Disk->SlotCount, 6);
  EXPECT_EQ(Heap.BlocksHeld, 2);
  // The slots it has serve: the cached sector is still found.
  uint32_t Error = 0;
  const size_t Reads = Device.Reads();
  CacheReadSector(*Disk, 1, Error);
  EXPECT_EQ(Device.Reads(), Reads);
  // Fewer slots give their buffers back.
  ResizeDiskCache(*Disk, 4);
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

TEST_F(SectorCache, ReadAheadCapacity) {
  const struct {
    int32_t Buffer;
    uint8_t Method;
    uint32_t Want;
  } kCases[] = {
      {32768, amAta48, 64},                                // cfgBuffer rounded to sectors
      {32768, amAta28, 64},                                // 255 sectors a command, more than cfgBuffer
      {4096, amAta48, 8},       {1048576, amAta48, 2048},  // 1 MiB at most
      {1048576, amAta28, 255},                             // the largest transfer
      {1048576, amImage, 2048},
  };
  for (const auto& c : kCases) {
    cfgBuffer = c.Buffer;
    TDeviceSpec Spec = FakeSpec(1000);
    Spec.Method = c.Method;
    TDisk* D = OpenDisk(Spec);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->ReadAhead.Capacity, c.Want) << c.Buffer << " " << int(c.Method);
    EXPECT_EQ(GetBlockSize(D->ReadAhead.Buffer), int32_t(c.Want * 512));
    D->Method = amAta48;  // no image file to close
    FreeDisk(D);
  }
}

}  // namespace

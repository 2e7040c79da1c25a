// The cache's order of slots, its sizes and its read-ahead buffer.
#include "disk/disk_testing.h"
#include "disk/sector_cache.h"
#include "platform/memblock.h"

namespace {

using disktest::FakeSpec;
using disktest::TDiskTest;
using disktest::TFakeDevice;

class SectorCache : public TDiskTest {
 protected:
  TFakeDevice Device{1000};
  TDisk* Disk = nullptr;

  void Open(int32_t Slots, bool MultiSector = true) {
    Settings.DiskCache = Slots * 512;
    Disk = OpenOn(Device, FakeSpec(1000, 512, MultiSector));
    ASSERT_NE(Disk, nullptr);
    ASSERT_EQ(Disk->SlotCount, Slots);
  }
  void TearDown() override { FreeDisk(Disk); }

  // The keys from newest to oldest.
  std::vector<int32_t> Order() const {
    std::vector<int32_t> Keys;
    for (int32_t I = 0; I < Disk->SlotCount; ++I) Keys.push_back(Disk->Keys[(Disk->Cursor + I) % Disk->SlotCount]);
    return Keys;
  }
};

TEST_F(SectorCache, HitsOnBothSidesOfTheCursorKeepTheOrder) {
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
  Open(2);
  TDiskError Error = deBadCommand;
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
  Open(3);
  const int32_t Index = CacheAcquireSlot(*Disk, 5, 1, false);
  EXPECT_EQ(Disk->Keys[Index], -1);
  EXPECT_EQ(Device.Reads(), 0u);
}

TEST_F(SectorCache, SlotCountLimits) {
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
  TFakeDevice LargeDevice{1000, 2048};
  TDisk* Large = OpenOn(LargeDevice, FakeSpec(1000, 2048));
  ASSERT_NE(Large, nullptr);
  ResizeDiskCache(*Large, 100000);
  EXPECT_EQ(Large->SlotCount, 2048);
  FreeDisk(Large);
}

TEST_F(SectorCache, GrowthStopsWhereSlotBuffersRunOut) {
  Open(4);
  CacheAcquireSlot(*Disk, 1, 1, true);
  TCountingBlockHeap Heap;
  TBlockHeapScope HeapScope(Heap);
  Heap.FailRequest(3);
  ResizeDiskCache(*Disk, 10);
  EXPECT_EQ(Disk->SlotCount, 6);
  EXPECT_EQ(Heap.BlocksHeld, 2);
  // The slots it has serve: the cached sector is still found.
  TDiskError Error = deOk;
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
    uint32_t Largest;  // the device's largest transfer
    uint32_t Want;
  } kCases[] = {
      {32768, 0x40000000, 64},                                 // the buffer setting rounded to sectors
      {32768, 255 * 512, 64},                                  // 255 sectors a command, more than the buffer
      {4096, 0x40000000, 8},     {1048576, 0x40000000, 2048},  // 1 MiB at most
      {1048576, 255 * 512, 255},                               // the largest transfer
  };
  for (const auto& c : kCases) {
    Settings.Buffer = c.Buffer;
    Device.MaxBytes = c.Largest;
    TDisk* D = OpenOn(Device, FakeSpec(1000));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->ReadAhead.Capacity, c.Want) << c.Buffer << " " << c.Largest;
    EXPECT_EQ(GetBlockSize(D->ReadAhead.Buffer), int32_t(c.Want * 512));
    FreeDisk(D);
  }
}

}  // namespace

namespace {

// The key index agrees with the slots after any mix of reads, writes, drops and resizes: every
// cached sector is found at its own slot, nothing else is found, and no sector has two slots.
TEST_F(SectorCache, TheKeyIndexFollowsEverySlot) {
  // A full cache of 8192 slots, so that keys share their probe runs in the index.
  TFakeDevice Large{20000};
  Settings.DiskCache = 8192 * 512;
  TDisk* Big = OpenOn(Large, FakeSpec(20000));
  ASSERT_NE(Big, nullptr);
  ASSERT_EQ(Big->SlotCount, 8192);
  FreeDisk(Disk);
  Disk = Big;
  // The disk goes before the device it reads, on every way out of the test.
  struct TFreeFirst {
    TDisk*& Disk;
    ~TFreeFirst() {
      FreeDisk(Disk);
      Disk = nullptr;
    }
  } FreeFirst{Disk};
  std::mt19937 Random(7);
  std::vector<uint8_t> Buffer(8 * 512);
  auto Check = [&](int Step) {
    std::map<int32_t, int32_t> Held;
    for (int32_t I = 0; I < Disk->SlotCount; ++I) {
      const int32_t Key = Disk->Keys[I];
      if (Key == -1) continue;
      ASSERT_TRUE(Held.emplace(Key, I).second) << "step " << Step << ": sector " << Key << " twice";
      ASSERT_EQ(CacheFindSlot(*Disk, uint32_t(Key)), I) << "step " << Step;
    }
    int32_t Entries = 0;
    for (const TCacheKeyEntry& E : Disk->KeyIndex) Entries += E.Slot != 0;
    ASSERT_EQ(Entries, int32_t(Held.size())) << "step " << Step;
    if (Step % 500 != 499) return;  // the whole disk now and then: 20000 look-ups
    for (uint32_t Sector = 0; Sector < 20000; ++Sector) {
      if (Held.count(int32_t(Sector)) == 0) {
        ASSERT_EQ(CacheFindSlot(*Disk, Sector), -1) << "step " << Step;
      }
    }
  };
  for (int Step = 0; Step < 6000; ++Step) {
    const uint32_t Sector = Random() % 12000;  // more sectors than slots: hits, misses and evictions
    const uint32_t Count = 1 + Random() % 8;
    switch (Random() % 6) {
      case 0:
      case 1: ReadSectors(*Disk, Sector, 0, Buffer.data(), Count * 512); break;
      case 2: WriteSectors(*Disk, Sector, uint32_t(Random() % 512), Buffer.data(), Count * 400); break;
      case 3: CacheDropSector(*Disk, Sector); break;
      case 4: CacheRereadSector(*Disk, Sector); break;
      case 5:
        if (Random() % 200 == 0) ResizeDiskCache(*Disk, int32_t(4000 + Random() % 4193));
        break;
    }
    if (Step % 25 == 24) Check(Step);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

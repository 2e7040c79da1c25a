/*
 * Copies between two fake devices held in memory and compares their bytes afterwards. Open puts a
 * disk on a device and notes it in Disks, and TearDown frees the reference, then those disks, then
 * the base fixture. The cases cover a range with uneven ends, the refused combinations and a user
 * break.
 */
#include "editor/object_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/disk_testing.h"

namespace {

using disktest::TDiskTest;
using disktest::TFakeDevice;

class ObjectWriter : public TDiskTest {
 protected:
  TFakeDevice Source{200, 512, 3};
  TFakeDevice Target{100, 512, 4};
  std::vector<TDisk*> Disks;
  TObjectRef Ref;

  TDisk* Open(TFakeDevice& Device, uint16_t Size = 512) {
    // Device.Sectors is an array of bytes, so dividing its length by the sector size gives the
    // sector count.
    TDisk* Disk = OpenOn(Device, disktest::FakeSpec(uint32_t(Device.Sectors.size() / Size), Size));
    Disks.push_back(Disk);
    return Disk;
  }
  void TearDown() override {
    FreeObjectRef(Ref);
    for (TDisk* D : Disks) FreeDisk(D);
    TDiskTest::TearDown();
  }
};

TEST_F(ObjectWriter, MidSectorRangeOverManyChunksIsCopiedExactly) {
  Settings.Buffer = 4096;  // 8 sectors a chunk: the range below takes four of them
  TDisk* From = Open(Source);
  TDisk* To = Open(Target);
  InitDiskRangeRef(Ref, From);
  const std::vector<uint8_t> Before = Target.Sectors;
  // Runs from byte 100 of sector 3 to byte 7 of sector 30: 15367 - 1636 = 13731 bytes, which make
  // three chunks of 4096 and one of 1443.
  const uint64_t First = 3 * 512 + 100, Last = 30 * 512 + 7;
  uint64_t Copied = 0;
  EXPECT_EQ(CopyObjectRange(Ref, true, First, Last, TCopyTarget{0, To, 10}, Copied), ceDone);
  EXPECT_EQ(Copied, Last - First);
  const size_t Base = 10 * 512, Length = size_t(Last - First);
  for (size_t I = 0; I < Length; ++I) ASSERT_EQ(Target.Sectors[Base + I], Source.Sectors[First + I]) << I;
  // The last sector is padded with zeros; nothing outside the range changes.
  const size_t End = (Base + Length + 511) / 512 * 512;
  // The data fills 26 target sectors and 419 bytes of the next, which leaves 93 bytes of padding.
  for (size_t I = Base + Length; I < End; ++I) ASSERT_EQ(Target.Sectors[I], 0) << I;
  for (size_t I = 0; I < Target.Sectors.size(); ++I) {
    if (I < Base || I >= End) {
      ASSERT_EQ(Target.Sectors[I], Before[I]) << I;
    }
  }
}

TEST_F(ObjectWriter, RefusesOverlapOnOneDiskAndUnmatchedSectorSizes) {
  TDisk* From = Open(Source);
  InitDiskRangeRef(Ref, From);
  uint64_t Copied = 0;
  // The source is sectors 10 to 19. A target at 15 runs into its end and one at 5 into its start;
  // both are refused before anything is written.
  EXPECT_EQ(CopyObjectRange(Ref, true, 10 * 512, 20 * 512, TCopyTarget{0, From, 15}, Copied), ceSameSectors);
  EXPECT_EQ(CopyObjectRange(Ref, true, 10 * 512, 20 * 512, TCopyTarget{0, From, 5}, Copied), ceSameSectors);
  EXPECT_EQ(Copied, 0u);
  // Apart from each other the ranges of one disk may be copied.
  EXPECT_EQ(CopyObjectRange(Ref, true, 10 * 512, 20 * 512, TCopyTarget{0, From, 20}, Copied), ceDone);
  EXPECT_EQ(Source.Bytes(20, 10), Source.Bytes(10, 10));
  EXPECT_EQ(CopyUnitOf(512, 4096), 4096u);
  EXPECT_EQ(CopyUnitOf(2048, 512), 2048u);
  EXPECT_EQ(CopyUnitOf(512, 1280), 0u);
}

TEST_F(ObjectWriter, BreakStopsBeforeWriting) {
  TDisk* From = Open(Source);
  TDisk* To = Open(Target);
  InitDiskRangeRef(Ref, From);
  const std::vector<uint8_t> Before = Target.Sectors;
  // The break is asked for ahead of the first read, so not even one chunk may reach the target.
  Reports.BreakAnswer = 1;
  uint64_t Copied = 0;
  EXPECT_EQ(CopyObjectRange(Ref, true, 0, 50 * 512, TCopyTarget{0, To, 0}, Copied), ceBroken);
  EXPECT_EQ(Target.Sectors, Before);
}

}  // namespace

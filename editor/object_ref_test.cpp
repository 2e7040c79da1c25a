/*
 * Tests references as plain records first, then reads through a window on a 64-sector fake disk.
 * The first group fills TDisk and TFatFs by hand, as the functions called there use only a few of
 * their fields. The second group stores each sector's number in its first byte, so the buffer
 * shows which disk sector was read.
 */
#include "editor/object_ref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "disk/disk_testing.h"
#include "editor/object_describe.h"
#include "editor/object_pos.h"
#include "editor/object_read.h"
#include "fs/fat/fat_fs.h"

namespace {

// Comparing raw memory, padding included, works because references are cleared and copied with
// memset and memcpy over their full size.
bool IsZero(const TObjectRef& Ref) {
  static const TObjectRef Zero{};
  return std::memcmp(&Ref, &Zero, sizeof Ref) == 0;
}

TEST(ObjectRef, ZeroedReferenceFreesAndCopiesWithoutEffect) {
  TObjectRef Ref{};
  FreeObjectRef(Ref);
  FreeObjectRef(Ref);
  EXPECT_TRUE(IsZero(Ref));
  TObjectRef Copy;
  // Garbage in the target shows that the copy replaces every byte and does not depend on the old
  // contents.
  std::memset(static_cast<void*>(&Copy), 0x5A, sizeof Copy);
  EXPECT_TRUE(CopyObjectRef(Copy, Ref));
  EXPECT_TRUE(IsZero(Copy));
}

TEST(ObjectRef, RangeOverADiskOrAVolume) {
  TDisk Disk{};
  Disk.Geometry.BytesPerSector = 512;
  Disk.Geometry.TotalSectors = 1000;
  TObjectRef Ref;
  InitDiskRangeRef(Ref, &Disk);
  EXPECT_EQ(Ref.EntryIndex, -1);
  EXPECT_EQ(Ref.Range.UnitSize, 512);
  EXPECT_EQ(ObjectUnitCount(Ref), 1000u);
  EXPECT_EQ(ObjectSizeInSectors(Ref, false), 1000u);

  TFatFs Fs{};
  Fs.StartSector = 63;
  Fs.BytesPerSector = 2048;
  Fs.TotalSectors = 100;
  Fs.DeviceSectors = 400;
  InitObjectRef(Ref, &Fs, nullptr, &Disk, okSectors);
  EXPECT_EQ(Ref.Range.BaseSector, 63u);
  EXPECT_EQ(ObjectUnitSize(Ref, 0), 2048);
  EXPECT_EQ(ObjectUnitCount(Ref), 100u);
  EXPECT_EQ(ObjectSizeInSectors(Ref, true), 400u);
}

TEST(ObjectRef, CopyOfAFatFileOwnsItsOwnChain) {
  TDisk Disk{};
  Disk.Geometry.BytesPerSector = 512;
  TFatFs Fs{};
  Fs.BytesPerSector = 512;
  TObjectRef Ref;
  InitFatVolumeRef(Ref, &Disk, &Fs, okFatFile);
  // Relative clusters 0 to 3 lie in volume clusters 10 to 13, so 12 maps to 2 and 14 is outside.
  ASSERT_TRUE(ExtentsInsert(Ref.Fat.Extents, 0, 10, 4));
  TObjectRef Copy;
  ASSERT_TRUE(CopyObjectRef(Copy, Ref));
  EXPECT_NE(Copy.Fat.Extents.Runs, Ref.Fat.Extents.Runs);
  EXPECT_EQ(ObjectVcnOfCluster(Copy, 12), 2);
  EXPECT_EQ(ObjectVcnOfCluster(Copy, 14), -1);
  // The copy has to go on answering after its source is freed, which it could not do with shared
  // runs.
  FreeObjectRef(Ref);
  EXPECT_TRUE(IsZero(Ref));
  EXPECT_EQ(ObjectVcnOfCluster(Copy, 13), 3);
  FreeObjectRef(Copy);
}

}  // namespace

namespace {

class ObjectRange : public disktest::TFakeDiskMachineTest<64> {};

TEST_F(ObjectRange, ReadsStopAtTheWindowsEnd) {
  for (uint32_t s = 0; s < 64; ++s) Device.At(s)[0] = uint8_t(s);
  TObjectRef Ref;
  InitDiskRangeRef(Ref, Disk);
  // The window covers disk sectors 10 to 29. Position 18 is disk sector 28, so only two of the
  // four sectors asked for are left: 1024 bytes.
  Ref.Range.FirstUnit = 10;
  Ref.Range.UnitCount = Ref.Range.DiskSectors = 20;
  std::vector<uint8_t> Buffer(2048, 0xEE);
  uint32_t Got = 0;
  EXPECT_EQ(ReadObjectSectors(Ref, {18, 0}, 2048, Buffer.data(), Got), 0);
  EXPECT_EQ(Got, 1024u);
  EXPECT_EQ(Buffer[0], 28);
  EXPECT_EQ(Buffer[512], 29);
  EXPECT_EQ(ReadObjectSectors(Ref, {20, 0}, 512, Buffer.data(), Got), 0);
  EXPECT_EQ(Got, 0u);
  // Offset 600 in sector 19 is offset 88 in sector 20, which is already past the window.
  EXPECT_EQ(ReadObjectSectors(Ref, {19, 600}, 512, Buffer.data(), Got), 0) << "an offset past the sector moves on";
  EXPECT_EQ(Got, 0u);
  uint32_t First = 0, End = 0;
  EXPECT_EQ(ReadObjectUnit(Ref, 3, Buffer.data(), 512, First, End), 0);
  EXPECT_EQ(Buffer[0], 13);
  TObjectPos Pos{5, 100}, At{};
  ObjectToDiskSector(Ref, Pos, At);
  EXPECT_EQ(At.Number, 15u);
  EXPECT_EQ(At.Offset, 100u);
  ObjectToDiskSector(Ref, {20, 0}, At);
  EXPECT_EQ(At.Number, NoPosition);
  char Title[81];
  DescribeObject(Ref, Title, 80);
  EXPECT_STREQ(Title, "Sectors 10-29");
}

}  // namespace

#include "editor/object_ref.h"

#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk.h"
#include "fs/fat/fat_fs.h"

namespace {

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
  ASSERT_TRUE(ExtentsInsert(Ref.Fat.Extents, 0, 10, 4));
  TObjectRef Copy;
  ASSERT_TRUE(CopyObjectRef(Copy, Ref));
  EXPECT_NE(Copy.Fat.Extents.Runs, Ref.Fat.Extents.Runs);
  EXPECT_EQ(ObjectVcnOfCluster(Copy, 12), 2);
  EXPECT_EQ(ObjectVcnOfCluster(Copy, 14), -1);
  FreeObjectRef(Ref);
  EXPECT_TRUE(IsZero(Ref));
  EXPECT_EQ(ObjectVcnOfCluster(Copy, 13), 3);
  FreeObjectRef(Copy);
}

}  // namespace

/*
 * Checks how opened volumes, the scanned partition items and the focus stay in step on a fake disk
 * of 20000 sectors. Volumes are registered with parameters parsed from a generated FAT boot
 * sector, and the tests then read the item list and the opened-volume list of the same information
 * block. Two of them bump the disk's write count between registering and searching, so that the
 * items are built anew and the focus has to be found again.
 */
#include "partitions/opened_volumes.h"

#include <gtest/gtest.h>

#include "fs/fat/fat_boot.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_scan.h"
#include "partitions/partition_search.h"
#include "partitions/partition_testing.h"

namespace {

class OpenedVolumes : public parttest::TPartitionDiskTest {
 protected:
  void SetUp() override {
    TPartitionDiskTest::SetUp();
    Open(20000);
  }
  bool Detected = false;
  // Geometry detection runs once per test, before the first scan; the scan is requested at each
  // call. The result is the same object each time, so a reference taken earlier sees later
  // changes.
  TPartitionInfo& Info() {
    if (!Detected) DetectMbrGeometry(*Partitions);
    Detected = true;
    EnsurePartitionScan(*Partitions);
    return *Partitions;
  }
  static TFatGeometry Geometry(uint32_t Start, uint32_t Total = 500) {
    TFatGeometry g{};
    ParseFatBoot(Start, parttest::FatBoot(Total).data(), true, g);
    return g;
  }
  bool Register(uint32_t Start, const TFatGeometry& g, bool BootSeen = false) {
    return RegisterOpenedVolume(*Disk, Info(), ovFat, BootSeen, false, Start, g.TotalSectors, &g, int32_t(sizeof g));
  }
  // A FAT volume at 63 in the first MBR entry (type Type).
  void VolumeAt63(uint8_t Type) {
    parttest::PutEntry(At(0), 0, Type, 63, 500, 0, 0, 16);
    Put(63, parttest::FatBoot(500));
  }
};

TEST_F(OpenedVolumes, AVolumeNoTableDescribesGetsAnItemInFocus) {
  const TFatGeometry g = Geometry(5000);
  ASSERT_TRUE(Register(5000, g));
  TPartitionInfo& I = Info();
  ASSERT_EQ(I.OpenedCount, 1);
  EXPECT_EQ(I.FocusOpenedVolume, 0);
  ASSERT_GE(I.FocusItem, 0);
  const TPartitionItem& X = I.Items[I.FocusItem];
  EXPECT_EQ(X.Kind, pkFound);
  EXPECT_EQ(X.Start, 5000u);
  EXPECT_EQ(X.SectorCount, 500u);
  EXPECT_EQ(X.Parameters, I.OpenedVolumes[0].Parameters);
  // The item must point at the recorded copy, because g belongs to the caller and may be gone
  // while the list still shows the volume.
  EXPECT_NE(X.Parameters, static_cast<const void*>(&g));
  // Start sector 5000 is 0x1388, padded to eight hex digits.
  EXPECT_STREQ(X.Label, "vol00001388");
  // The same parameters again are the same entry; kind 0 ends the focus.
  ASSERT_TRUE(Register(5000, Geometry(5000)));
  EXPECT_EQ(I.OpenedCount, 1);
  EXPECT_FALSE(RegisterOpenedVolume(*Disk, I, 0, false, false, 0, 0, nullptr, 0));
  EXPECT_EQ(I.FocusItem, -1);
  EXPECT_EQ(I.FocusOpenedVolume, -1);
}

TEST_F(OpenedVolumes, TheSixtyFifthDropsTheLastAndComesFirst) {
  for (uint32_t v = 0; v < 64; v++) ASSERT_TRUE(Register(1000 + v * 10, Geometry(1000 + v * 10)));
  TPartitionInfo& I = Info();
  ASSERT_EQ(I.OpenedCount, 64);
  // The copy of the volume at 1630 (1000 + 63 * 10), which the next registration drops; the item
  // showing it is remembered to see that it lets go of the pointer.
  void* LastCopy = I.OpenedVolumes[63].Parameters;
  int32_t LastItem = -1;
  for (int32_t i = 0; i < I.ItemCount; i++)
    if (I.Items[i].Parameters == LastCopy) LastItem = i;
  ASSERT_GE(LastItem, 0);

  ASSERT_TRUE(Register(9000, Geometry(9000)));
  EXPECT_EQ(I.OpenedCount, 64);
  EXPECT_EQ(I.OpenedVolumes[0].Start, 9000u);
  EXPECT_EQ(I.OpenedVolumes[1].Start, 1000u);
  // After the shift by one, the last entry is the former number 62: 1000 + 62 * 10 = 1620.
  EXPECT_EQ(I.OpenedVolumes[63].Start, 1620u);
  EXPECT_EQ(I.FocusOpenedVolume, 0);
  EXPECT_EQ(I.Items[LastItem].Parameters, nullptr);
  for (int32_t k = 0; k < I.OpenedCount; k++) EXPECT_NE(I.OpenedVolumes[k].Parameters, LastCopy);
}

TEST_F(OpenedVolumes, TheSearchMarksAnOpenedVolumeSeenAndFocusesTheEntryThatShowsIt) {
  VolumeAt63(0x06);
  ASSERT_TRUE(Register(63, Geometry(63), true));
  TPartitionInfo& I = Info();
  // With the count raised, the next scan is expected to clear both the focus item and the seen
  // mark that Register set; only the search restores them.
  ++Disk->WriteCount;
  EnsurePartitionScan(*Partitions);
  EXPECT_EQ(I.FocusItem, -1);
  EXPECT_EQ(I.OpenedVolumes[0].BootSeen, 0);
  SearchBootSectors(I, slBootSectors);
  EXPECT_EQ(I.OpenedVolumes[0].BootSeen, 1);
  ASSERT_GE(I.FocusItem, 0);
  EXPECT_EQ(I.Items[I.FocusItem].Kind, pkPrimary);
  EXPECT_EQ(I.Items[I.FocusItem].Start, 63u);
}

TEST_F(OpenedVolumes, AnOpenedVolumeTheSearchDidNotSeeIsListedFromItsParameters) {
  ASSERT_TRUE(Register(5000, Geometry(5000)));
  TPartitionInfo& I = Info();
  ++Disk->WriteCount;
  EnsurePartitionScan(*Partitions);
  SearchBootSectors(I, slDeepSearch);
  ASSERT_GE(I.FocusItem, 0);
  const TPartitionItem& X = I.Items[I.FocusItem];
  EXPECT_EQ(X.Start, 5000u);
  // Nothing was written at sector 5000, so neither boot sector nor copy can match the recorded
  // parameters.
  EXPECT_EQ(X.BootState, bsMismatch);
  EXPECT_EQ(X.CopyState, bsMismatch);
  EXPECT_EQ(X.Parameters, I.OpenedVolumes[0].Parameters);
  EXPECT_STREQ(X.Label, "vol00001388");
}

TEST_F(OpenedVolumes, AFoundVolumeIsPreferredToAPartitionAtTheSameSector) {
  VolumeAt63(0x07);  // an NTFS entry holding a FAT volume
  TPartitionInfo& I = Info();
  SearchBootSectors(I, slBootSectors);
  // Two items now start at sector 63. The general lookup returns the found FAT volume, the volume
  // lookup the table entry.
  const int32_t Item = FindItemAtSector(*Partitions, 63);
  ASSERT_GE(Item, 0);
  EXPECT_EQ(I.Items[Item].Kind, pkFound);
  EXPECT_EQ(I.Items[Item].Class, pcFat);
  const int32_t Volume = FindVolumeAtSector(*Partitions, 63);
  ASSERT_GE(Volume, 0);
  EXPECT_EQ(I.Items[Volume].Kind, pkPrimary);
}

}  // namespace

#include "partitions/partition_scan.h"

#include <gtest/gtest.h>

#include "partitions/partition_testing.h"

namespace {

class PartitionScan : public parttest::TPartitionDiskTest {};

TEST_F(PartitionScan, LookupsPreferFoundItemsAndRescanAfterWrites) {
  Entry(0, 0, 0x06, 63, 32067);
  Open(262144);
  TPartitionInfo& Info = Scan();
  const int32_t Primary = Info.Items[0].SlotItems[0];
  EXPECT_EQ(FindItemAtSector(*Partitions, 63), Primary);
  EXPECT_EQ(FindItemAtSector(*Partitions, 64), -1);
  EXPECT_EQ(FindVolumeAtSector(*Partitions, 32129), Primary);
  EXPECT_EQ(FindVolumeAtSector(*Partitions, 32130), -1);
  // A volume found at the partition's start (as the search places one) is the item there.
  const int32_t Found = InsertPartitionItem(Info, OrderPosition(Info, Primary) + 1);
  ASSERT_GE(Found, 0);
  Info.Items[Found].Kind = pkFound;
  Info.Items[Found].Start = 63;
  Info.Items[Found].SectorCount = 32067;
  Info.Items[Found].Level = 4;
  Info.Items[Found].Parent = -1;
  EXPECT_EQ(FindItemAtSector(*Partitions, 63), Found);
  EXPECT_EQ(FindVolumeAtSector(*Partitions, 100), Primary);
  // A write makes the next lookup scan again: the found item goes.
  uint8_t Sector[512] = {};
  ASSERT_TRUE(WriteSector(*Disk, 5000, Sector));
  EXPECT_EQ(FindItemAtSector(*Partitions, 63), Primary);
  EXPECT_EQ(Info.ItemCount, 4);  // item 0, the primary, the gap behind it, the surplus
  EXPECT_FALSE(WrittenSinceScan(*Partitions));
}

TEST_F(PartitionScan, NoBlockNoItems) {
  Open(1000);
  EXPECT_EQ(FindItemAtSector(*Partitions, 0), -1);
  EXPECT_EQ(FindVolumeAtSector(*Partitions, 0), -1);
}

}  // namespace

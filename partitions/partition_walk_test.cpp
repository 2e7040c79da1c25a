#include "partitions/partition_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "partitions/partition_gaps.h"
#include "partitions/partition_links.h"
#include "partitions/partition_testing.h"

namespace {

using Strings = std::vector<std::string>;

class PartitionWalk : public parttest::TPartitionDiskTest {
 protected:
  static constexpr uint32_t kDisk = 262144;  // 128 MiB
};

TEST_F(PartitionWalk, TrackAlignedChainUnderEitherGeometry) {
  DosTables();
  struct {
    uint16_t Heads;
    Strings Tail;  // what follows the logicals: gaps and surplus by the cylinder size
  } Cases[] = {
      {16, {"Gap 176715 16065 L2", "Gap 192780 69300 L1", "Surplus 262080 64 L1"}},
      {255, {"Gap 176715 16065 L2", "Gap 192780 64260 L1", "Surplus 257040 5104 L1"}},
  };
  for (const auto& c : Cases) {
    CloseDisk(Disk, Partitions);
    Open(kDisk, psUnknown, c.Heads);
    TPartitionInfo& Info = Scan();
    EXPECT_EQ(Partitions->PartitionState, psPresent);
    Strings Want = {"Table 0 262144 L0",      "Primary 63 32067 L1",   "Extended 32130 160650 L1",
                    "Logical 32193 80262 L2", "Table 112517 64198 L2", "Logical 112518 64197 L3"};
    Want.insert(Want.end(), c.Tail.begin(), c.Tail.end());
    EXPECT_EQ(Items(), Want) << c.Heads << " heads";
    EXPECT_EQ(Info.RequestedLevel, slDeepSearch);  // gaps were found
    EXPECT_EQ(Info.MbrSlots[1].Kind, pkExtended);
    EXPECT_EQ(Info.Items[Info.MainExtended].Start, 32130u);
    // The logical of the second table is a volume of the main chain like the first.
    EXPECT_EQ(Info.Items[FindVolumeAtSector(*Partitions, 150000)].Start, 112518u);
    EXPECT_EQ(Info.Items[ItemAt(112517, pkTableHolder)].TableState, tsRead);
  }
}

TEST_F(PartitionWalk, ALoopedChainEnds) {
  // Tables at 32130 -> 96390 -> 32131 -> 96390 again.
  Entry(0, 0, 0x05, 32130, 160650);
  Entry(32130, 0, 0x06, 64, 10, 32130);
  Entry(32130, 1, 0x05, 64260, 100, 32130);
  Entry(96390, 0, 0x06, 1, 10, 96390);
  Entry(96390, 1, 0x05, 1, 100, 32130);
  Entry(32131, 0, 0x06, 100, 10, 32131);
  Entry(32131, 1, 0x05, 64260, 100, 32130);
  Open(kDisk);
  TPartitionInfo& Info = Scan();
  std::multiset<uint32_t> Tables, Logicals;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    if (Info.Items[i].Kind == pkTableHolder && i != 0) Tables.insert(Info.Items[i].Start);
    if (Info.Items[i].Kind == pkLogical) Logicals.insert(Info.Items[i].Start);
  }
  EXPECT_EQ(Tables, (std::multiset<uint32_t>{32131, 96390}));
  EXPECT_EQ(Logicals, (std::multiset<uint32_t>{32194, 32231, 96391}));
  const TPartitionItem& Last = Info.Items[ItemAt(32131, pkTableHolder)];
  EXPECT_TRUE(Last.TableErrors);  // its link back was refused
  EXPECT_EQ(Last.SlotItems[1], -1);
}

TEST_F(PartitionWalk, ASecondExtendedEntryHoldsFoundVolumes) {
  Entry(0, 0, 0x06, 63, 32067);
  Entry(0, 1, 0x05, 32130, 64260);
  Entry(0, 2, 0x05, 96390, 64260);
  Entry(32130, 0, 0x0B, 63, 64197, 32130);
  Entry(96390, 0, 0x07, 63, 64197, 96390);
  Entry(96390, 1, 0x05, 64260 - 16065, 16065, 96390);  // a link in the second chain
  Entry(96390 + 64260 - 16065, 0, 0x06, 63, 16002, 96390 + 64260 - 16065);
  Open(kDisk);
  TPartitionInfo& Info = Scan();
  const int32_t Second = ItemAt(96390, pkTableHolder);
  ASSERT_GE(Second, 0);
  EXPECT_TRUE(Info.Items[Second].EntryError);
  EXPECT_EQ(Info.Items[Second].Level, 1);
  EXPECT_EQ(Info.MbrSlots[2].Parent, -1);
  EXPECT_TRUE(Info.Items[0].TableErrors);
  EXPECT_EQ(Info.Items[ItemAt(32193, pkLogical)].Level, 2);
  EXPECT_EQ(Info.Items[ItemAt(96453, pkFound)].Level, 2);
  EXPECT_GE(ItemAt(96390 + 64260 - 16065 + 63, pkFound), 0);  // behind its link, found as well
  EXPECT_EQ(ItemAt(96453, pkLogical), -1);
}

struct TWalkCase {
  const char* Name;
  uint32_t Disk;
  int32_t State;
  std::function<void(PartitionWalk&)> Build;
  Strings Want;
};

class PartitionWalkCases : public PartitionWalk {
 public:
  using PartitionWalk::Entry;
  void Run(const TWalkCase& c) {
    Device.Sectors.clear();
    c.Build(*this);
    CloseDisk(Disk, Partitions);
    Open(c.Disk, c.State);
    Scan();
    EXPECT_EQ(Items(), c.Want) << c.Name;
  }
};

TEST_F(PartitionWalkCases, LimitsGapsAndOverlaps) {
  // 100000 sectors: 99 cylinders of 16 x 63 = 99792, surplus 208.
  const TWalkCase Cases[] = {
      {"an empty table",
       100000,
       psUnknown,
       [](PartitionWalk& t) { parttest::Sign(t.At(0)); },
       {"Disk 0 100000 L0", "Gap 1 99791 L1", "Surplus 99792 208 L1"}},
      {"a start in the first track leaves no gap",
       100000,
       psPresent,
       [](PartitionWalk& t) { t.Entry(0, 0, 0x06, 63, 99729); },
       {"Table 0 100000 L0", "Primary 63 99729 L1", "Surplus 99792 208 L1"}},
      {"a start at 2048 leaves one",
       100000,
       psPresent,
       [](PartitionWalk& t) { t.Entry(0, 0, 0x06, 2048, 97744); },
       {"Table 0 100000 L0", "Gap 1 2047 L1", "Primary 2048 97744 L1", "Surplus 99792 208 L1"}},
      {"a partition starting past the end",
       100000,
       psPresent,
       [](PartitionWalk& t) { t.Entry(0, 0, 0x06, 200000, 10); },
       // The gap ends with the disk's cylinders; the entry carries the errors.
       {"Table 0 100000 L0", "Gap 1 99791 L1", "Surplus 99792 208 L1", "Primary 200000 10 L1 SEN"}},
      {"one running past the end",
       100000,
       psPresent,
       [](PartitionWalk& t) { t.Entry(0, 0, 0x06, 63, 100000); },
       {"Table 0 100000 L0", "Primary 63 100000 L1 EN", "Surplus 99792 208 L1"}},
      {"overlapping primaries",
       100000,
       psPresent,
       [](PartitionWalk& t) {
         t.Entry(0, 0, 0x06, 63, 50000);
         t.Entry(0, 1, 0x06, 40000, 59792);
       },
       {"Table 0 100000 L0", "Primary 63 50000 L1 E", "Primary 40000 59792 L1 S", "Surplus 99792 208 L1"}},
      {"a logical past its extended partition",
       100000,
       psPresent,
       [](PartitionWalk& t) {
         t.Entry(0, 0, 0x05, 1008, 98784);
         t.Entry(1008, 0, 0x06, 63, 98784, 1008);
       },
       {"Table 0 100000 L0", "Gap 1 1007 L1", "Extended 1008 98784 L1", "Logical 1071 98784 L2 EN",
        "Surplus 99792 208 L1"}},
      {"a link past the disk is not followed",
       100000,
       psPresent,
       [](PartitionWalk& t) {
         t.Entry(0, 0, 0x05, 1008, 98784);
         t.Entry(1008, 0, 0x06, 63, 1000, 1008);
         t.Entry(1008, 1, 0x05, 150000, 100, 1008);
       },
       {"Table 0 100000 L0", "Gap 1 1007 L1", "Extended 1008 98784 L1", "Logical 1071 1000 L2", "Gap 2071 97721 L2",
        "Table 151008 100 L2 SEN", "Surplus 99792 208 L1"}},
      {"an extended entry past the disk",
       100000,
       psPresent,
       [](PartitionWalk& t) { t.Entry(0, 0, 0x05, 150000, 100); },
       {"Table 0 100000 L0", "Gap 1 99791 L1", "Surplus 99792 208 L1", "Table 150000 100 L1 SEN"}},
      // A count that runs past 32 bits must not make the next partition's start look free.
      {"a count past 32 bits",
       262144,
       psPresent,
       [](PartitionWalk& t) {
         t.Entry(0, 0, 0x06, 63, 0xFFFFFFF0u);
         t.Entry(0, 1, 0x06, 100000, 1000);
       },
       {"Table 0 262144 L0", "Primary 63 4294967280 L1 EN", "Primary 100000 1000 L1 S", "Gap 101000 161080 L1",
        "Surplus 262080 64 L1"}},
      // A logical whose start passes 32 bits lies beyond every disk, not at sector 100.
      {"a logical start past 32 bits",
       262144,
       psPresent,
       [](PartitionWalk& t) {
         t.Entry(0, 0, 0x05, 32130, 0xFFFFFF00u);
         t.Entry(32130, 0, 0x06, uint32_t(0x100000000ull - 32130 + 100), 50, 32130);
       },
       {"Table 0 262144 L0", "Gap 1 32129 L1", "Extended 32130 4294967040 L1 EN", "Gap 32131 230013 L2",
        "Logical 4294967295 50 L2 SN", "Surplus 262080 64 L1"}},
      // A gap inside an extended partition ends with it (here at the disk's end), not at the
      // last whole cylinder, where only the top level's free end stops.
      {"a gap inside an extended partition to the disk's end",
       100000,
       psPresent,
       [](PartitionWalk& t) {
         t.Entry(0, 0, 0x05, 1008, 98992);
         t.Entry(1008, 0, 0x06, 63, 1000, 1008);
       },
       {"Table 0 100000 L0", "Gap 1 1007 L1", "Extended 1008 98992 L1", "Logical 1071 1000 L2", "Gap 2071 97929 L2",
        "Surplus 99792 208 L1"}},
  };
  for (const TWalkCase& c : Cases) Run(c);
}

TEST_F(PartitionWalk, TheItemLimitEndsAChainQuietly) {
  // 130 tables, each with a one-sector logical and a link to the next.
  Entry(0, 0, 0x05, 1000, 90000);
  for (uint32_t i = 0; i < 130; i++) {
    const uint32_t T = 1000 + 3 * i;
    Entry(T, 0, 0x06, 1, 1, T);
    Entry(T, 1, 0x05, 3 * (i + 1), 3, 1000);
  }
  Open(kDisk);
  TPartitionInfo& Info = Scan();
  ASSERT_EQ(Info.ItemCount, kMaxPartitionItems);
  std::set<int32_t> Seen(Info.Order, Info.Order + Info.ItemCount);
  EXPECT_EQ(Seen.size(), size_t(kMaxPartitionItems));
  EXPECT_EQ(*Seen.rbegin(), kMaxPartitionItems - 1);
  EXPECT_EQ(Info.Order[0], 0);
  // Tree order: every item lies deeper than the table item it came from, and siblings by start.
  for (int32_t p = 1; p < Info.ItemCount; p++) {
    const TPartitionItem& X = Info.Items[Info.Order[p]];
    if (X.TableItem >= 0) {
      EXPECT_GT(p, OrderPosition(Info, X.TableItem));
    }
  }
}

// Saved tables: only the MBR has a record; the table of the extended partition has none.
class OnlyTheMbrSaved : public TPartitionLinks {
 public:
  bool ReadSavedTable(const TPartitionInfo&, uint32_t Sector, uint8_t* Entries) override {
    if (Sector != 0) return false;
    std::memcpy(Entries, Mbr + 446, 64);
    return true;
  }
  uint8_t Mbr[512] = {};
};

TEST_F(PartitionWalk, ATableWithoutSavedRecordIsUnreadable) {
  OnlyTheMbrSaved Saved;
  parttest::PutEntry(Saved.Mbr, 0, 0x06, 63, 32067);
  parttest::PutEntry(Saved.Mbr, 1, 0x05, 32130, 160650);
  DosTables();  // the disk's own tables are not read while the saved ones are shown
  TPartitionLinks* Previous = SetPartitionLinks(&Saved);
  Open(kDisk, psPresent);
  TPartitionInfo* Info = Partitions;
  Info->Source = slSavedTables;
  ScanPartitions(*Info);
  SetPartitionLinks(Previous);
  // No entry of the MBR is taken for the extended partition's table: it is empty and unreadable.
  EXPECT_EQ(Items(), (Strings{"Table 0 262144 L0", "Primary 63 32067 L1", "Extended 32130 160650 L1",
                              "Gap 32131 160649 L2", "Gap 192780 69300 L1", "Surplus 262080 64 L1"}));
  const TPartitionItem& Ext = Info->Items[Info->MainExtended];
  EXPECT_EQ(Ext.TableState, tsUnreadable);
  EXPECT_TRUE(Ext.TableUnreadable);
  EXPECT_EQ(Info->RequestedLevel, 0);
}

TEST_F(PartitionWalk, ABootSectorInSectorZeroIsNoTable) {
  Put(0, parttest::FatBoot(50000));
  Open(50000);
  TPartitionInfo& Info = Scan();
  EXPECT_EQ(Partitions->PartitionState, psNone);
  EXPECT_EQ(Items(), Strings{"Disk 0 50000 L0"});
  EXPECT_EQ(Info.RequestedLevel, slBootSectors);
}

TEST_F(PartitionWalk, ARepeatedLinkIsRefusedAndAKnownTableMarked) {
  DosTables();
  Open(kDisk);
  TPartitionInfo& Info = Scan();
  const int32_t Link = ItemAt(112517, pkTableHolder);
  const int32_t Before = Info.ItemCount;
  EXPECT_EQ(AddTableEntryItem(Info, Info.MainExtended, 2, 0, 0x05, 112517 - 32130, 10), -1);
  EXPECT_EQ(Info.ItemCount, Before);
  EXPECT_TRUE(IsTableKnown(Info, 112517));
  EXPECT_FALSE(IsTableKnown(Info, 112518));  // a volume whose boot sector was not looked at
  Info.Items[Link].TableState = tsNotRead;
  EXPECT_FALSE(IsTableKnown(Info, 112517));
}

}  // namespace

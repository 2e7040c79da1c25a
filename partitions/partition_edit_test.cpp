#include "partitions/partition_edit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "disk/sector_cache.h"
#include "partitions/partition_testing.h"
#include "partitions/saved_tables.h"
#include "platform/memblock.h"

namespace {

using parttest::Sector;

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Type, relative start and count of slot s of a table sector.
struct TEntry {
  uint8_t Type;
  uint32_t Relative, Count;
  bool operator==(const TEntry&) const = default;
};

TEntry EntryOf(const uint8_t* Table, int s) {
  const uint8_t* e = Table + 446 + 16 * s;
  return {e[4], Le32(e + 8), Le32(e + 12)};
}

std::vector<TEntry> UsedEntries(const uint8_t* Table) {
  std::vector<TEntry> Out;
  for (int s = 0; s < 4; s++)
    if (Table[446 + 16 * s + 4] != 0) Out.push_back(EntryOf(Table, s));
  return Out;
}

class PartitionEditTest : public parttest::TPartitionDiskTest {
 protected:
  // Yes to every question; the kind of a new partition is the preset one, no save first.
  void SetUp() override {
    TPartitionDiskTest::SetUp();
    for (TAnswer& A : Reports.Answers)
      if (A == anNo) A = anYes;
    Reports.Answers[qnSaveBeforeChange] = anNo;
  }

  // The track-aligned layout of a 255-head disk: FAT16 63, extended 32130 with the FAT32
  // logical 32193 in its first record and the NTFS logical NtfsStart in the record Ebr2.
  void Layout(uint32_t Ebr2 = 112517, uint32_t NtfsStart = 112518) {
    Entry(0, 0, 0x06, 63, 32067);
    Entry(0, 1, 0x05, 32130, 160650);
    Entry(32130, 0, 0x0B, 63, 80262, 32130);
    Entry(32130, 1, 0x05, Ebr2 - 32130, NtfsStart + 64197 - Ebr2, 32130);
    Entry(Ebr2, 0, 0x07, NtfsStart - Ebr2, 64197, Ebr2);
    Put(63, parttest::FatBoot(32067));
    Put(32193, parttest::Fat32Boot(80262));
    Put(NtfsStart, parttest::NtfsBoot(64197));
  }
  // The link of the first record cleared, as a deleting partitioner leaves it.
  void DeleteSecondLogical() { std::memset(At(32130) + 446 + 16, 0, 16); }

  TPartitionInfo& DeepScan() {
    TPartitionInfo& Info = Scan();
    Info.RequestedLevel = slDeepSearch;
    RefreshPartitionRows(Info);
    return Info;
  }
  std::map<uint32_t, Sector> Snapshot() const { return Device.Sectors; }
};

TEST_F(PartitionEditTest, ActivatingADeletedLogicalLinksItBehindThePreviousOne) {
  Open(262144, psUnknown, 255);
  Layout();
  DeleteSecondLogical();
  TPartitionInfo& Info = DeepScan();
  const int32_t Found = ItemAt(112518, pkFound);
  ASSERT_GE(Found, 0);
  ASSERT_TRUE(AddFoundPartition(Info, Found));
  // The new record sits a track before the volume; the first record links to it.
  EXPECT_EQ(UsedEntries(At(112455)), (std::vector<TEntry>{{0x07, 63, 64197}}));
  EXPECT_EQ(UsedEntries(At(32130)), (std::vector<TEntry>{{0x0B, 63, 80262}, {0x05, 112455 - 32130, 64260}}));
  EXPECT_EQ(Reports.Questions.back(), qnConfirmOverwrite);
  EXPECT_EQ(Reports.QuestionTexts.back(), "\003Following sectors will be overwrote:\r112455, 32130.\r\003Continue?");
  ScanPartitions(Info);
  EXPECT_GE(ItemAt(112518, pkLogical), 0);
}

// Whatever changes the tables, No to the list of sectors leaves every sector as it was.
TEST_F(PartitionEditTest, NoToTheSectorListWritesNothing) {
  struct TCase {
    const char* Name;
    bool Deleted;
    uint32_t Start;
    int32_t Kind;
  };
  const TCase Cases[] = {
      {"activate a logical", true, 112518, pkFound},
      {"remove a primary", false, 63, pkPrimary},
      {"remove the first record's logical", false, 32193, pkLogical},
      {"remove a later record's logical", false, 112518, pkLogical},
      {"remove the extended partition", false, 32130, pkExtended},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    Device.Sectors.clear();
    Open(262144, psUnknown, 255);
    Reports.Answers[qnConfirmOverwrite] = anNo;
    Layout();
    if (C.Deleted) DeleteSecondLogical();
    TPartitionInfo& Info = DeepScan();
    const auto Before = Snapshot();
    const uint32_t Writes = Disk->WriteCount;
    const int32_t Item = ItemAt(C.Start, C.Kind);
    ASSERT_GE(Item, 0);
    EXPECT_FALSE(C.Kind == pkFound ? AddFoundPartition(Info, Item) : RemovePartition(Info, Item));
    EXPECT_EQ(Disk->WriteCount, Writes);
    EXPECT_EQ(Snapshot(), Before);
  }
}

// After a later record is unlinked it still holds its entry; putting the volume back at the
// same record must not list it twice.
TEST_F(PartitionEditTest, RemovedThenActivatedLogicalIsListedOnce) {
  Open(262144, psUnknown, 255);
  Layout(112455, 112518);
  TPartitionInfo& Info = DeepScan();
  ASSERT_TRUE(RemovePartition(Info, ItemAt(112518, pkLogical)));
  EXPECT_EQ(UsedEntries(At(32130)), (std::vector<TEntry>{{0x0B, 63, 80262}}));
  EXPECT_EQ(UsedEntries(At(112455)).size(), 1u);  // left as it was
  ScanPartitions(Info);
  Info.Source = slTablesOnly;
  RefreshPartitionRows(Info);
  const int32_t Found = ItemAt(112518, pkFound);
  ASSERT_GE(Found, 0);
  ASSERT_TRUE(AddFoundPartition(Info, Found));
  EXPECT_EQ(UsedEntries(At(112455)), (std::vector<TEntry>{{0x07, 63, 64197}}));
  ScanPartitions(Info);
  int32_t Listed = 0;
  for (int32_t i = 0; i < Info.ItemCount; i++)
    Listed += Info.Items[i].Kind == pkLogical && Info.Items[i].Start == 112518;
  EXPECT_EQ(Listed, 1);
}

TEST_F(PartitionEditTest, RemovingTheFirstRecordsLogicalPullsTheNextRecordIn) {
  Open(262144, psUnknown, 255);
  Layout();
  TPartitionInfo& Info = Scan();
  ASSERT_TRUE(RemovePartition(Info, ItemAt(32193, pkLogical)));
  EXPECT_EQ(UsedEntries(At(32130)), (std::vector<TEntry>{{0x07, 112518 - 32130, 64197}}));
}

TEST_F(PartitionEditTest, VolumeNearTheDiskStartIsOfferedAsPrimary) {
  // No extended partition: both kinds can be chosen, primary preset within the first
  // cylinder, logical beyond it.
  struct TCase {
    uint32_t Start;
    TEntry Mbr1;
  };
  const TCase Cases[] = {{126, {0x06, 126, 2000}}, {300000, {0x05, 300000 - 63, 2063}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Start);
    TearDown();
    Device.Sectors.clear();
    Open(1000000, psPresent, 255);
    Entry(0, 0, 0x01, 63, 63);
    TPartitionInfo& Info = Scan();
    ASSERT_TRUE(AddPartition(Info, 0x06, C.Start, 2000));
    EXPECT_EQ(EntryOf(At(0), 1).Relative, C.Mbr1.Relative);
    EXPECT_EQ(EntryOf(At(0), 1).Count, C.Mbr1.Count);
    EXPECT_EQ(EntryOf(At(0), 1).Type == 0x06, C.Mbr1.Type == 0x06);
  }
}

TEST_F(PartitionEditTest, LogicalPastTheExtendedEndGrowsIt) {
  Open(262144, psUnknown, 255);
  Layout();
  TPartitionInfo& Info = Scan();
  ASSERT_TRUE(AddPartition(Info, 0x0C, 192780 + 63, 10000));
  EXPECT_EQ(EntryOf(At(0), 1).Count, 192780 + 63 + 10000 - 32130);
  EXPECT_NE(std::find_if(Reports.QuestionTexts.begin(), Reports.QuestionTexts.end(),
                         [](const std::string& T) { return T.find("(MBR)") != std::string::npos; }),
            Reports.QuestionTexts.end());
}

TEST_F(PartitionEditTest, SavingRefusesATableThatCannotBeRead) {
  Open(262144, psUnknown, 255);
  Layout();
  TPartitionInfo& Info = Scan();
  // The first extended record, read by the walk, fails to read when the tables are saved.
  Device.Total = 32130;
  CacheDropSector(*Disk, 32130);
  Reports.FileAnswer = "D:\\NEVER.DAT";
  EXPECT_FALSE(SaveTablesToFile(Info));
  EXPECT_FALSE(Info.ConfigurationSaved);
  ASSERT_FALSE(Reports.QuestionTexts.empty());
  EXPECT_EQ(Reports.QuestionTexts.back(), "\003Current partitions configuration has not been saved.");
  EXPECT_EQ(std::count(Reports.Questions.begin(), Reports.Questions.end(), qnSaveTablesFile), 0);
}

// A configuration loaded in place of the disk's tables is written back only on Yes to the
// question and to the list of its sectors; then the disk's tables are the source again and
// list what the configuration held.
TEST_F(PartitionEditTest, SavedTablesAreAppliedOnYesOnly) {
  // No to the question, No to the list of the file's sectors, Yes to both.
  for (const TQuestion Refused : {qnApplySavedTables, qnConfirmOverwrite, qnCount}) {
    SCOPED_TRACE(Refused);
    TearDown();
    Device.Sectors.clear();
    Open(262144, psUnknown, 255);
    Layout();
    TPartitionInfo& Info = Scan();
    // The configuration as saved, then the NTFS logical deleted on the disk.
    auto* Tables = static_cast<TSavedTable*>(AllocZeroBlock(3 * int32_t(sizeof(TSavedTable))));
    ASSERT_NE(Tables, nullptr);
    const uint32_t Sectors[3] = {0, 32130, 112517};
    for (int i = 0; i < 3; i++) {
      std::memcpy(Tables[i].Sector, &Sectors[i], 4);
      std::memcpy(Tables[i].Entries, At(Sectors[i]) + 446, 64);
    }
    DeleteSecondLogical();
    ScanPartitions(Info);
    const auto Before = Snapshot();
    UseSavedTables(Info, Tables, 3);
    EXPECT_GE(ItemAt(112518, pkLogical), 0);  // listed from the configuration
    Reports.Answers[qnApplySavedTables] = Reports.Answers[qnConfirmOverwrite] = anYes;
    if (Refused != qnCount) Reports.Answers[Refused] = anNo;
    EXPECT_EQ(ApplySavedTables(Info), Refused == qnCount);
    if (Refused != qnCount) {
      EXPECT_EQ(Snapshot(), Before);
      continue;
    }
    EXPECT_EQ(Info.Source, slTablesOnly);
    EXPECT_EQ(UsedEntries(At(32130)), (std::vector<TEntry>{{0x0B, 63, 80262}, {0x05, 112517 - 32130, 64198}}));
    EXPECT_GE(ItemAt(112518, pkLogical), 0);
  }
}

TEST(PutTableEntryTest, KeepsOrderAndChoosesSlots) {
  TDisk Disk{};
  Disk.Geometry = {1024, 16, 63, 512, 1032192};
  Disk.Method = amBiosChs;
  struct TCase {
    const char* Name;
    std::vector<TEntry> Before;  // slots 0..3; no entries: a sector without signature
    int32_t Slot;
    TEntry Put;
    bool Lba;
    bool Result;
    std::vector<TEntry> After;  // all four slots
  };
  const TEntry None{0, 0, 0};
  const TCase Cases[] = {
      {"behind the entries, into the first free slot, in start order",
       {{0x06, 63, 100}, {0x07, 5000, 100}, None, None},
       -1,
       {0x0C, 2000, 100},
       false,
       true,
       {{0x06, 63, 100}, {0x0C, 2000, 100}, {0x07, 5000, 100}, None}},
      {"no signature: slot 0 of a cleared table",
       {},
       -1,
       {0x07, 63, 100},
       false,
       true,
       {{0x07, 63, 100}, None, None, None}},
      {"a full table",
       {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}},
       -1,
       {0x07, 9, 1},
       false,
       false,
       {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}}},
      {"an extended entry past cylinder 1023 is typed for LBA",
       {{0x06, 63, 100}, None, None, None},
       -1,
       {0x05, 2000000, 100},
       true,
       true,
       {{0x06, 63, 100}, {0x0F, 2000000, 100}, None, None}},
      {"within the CHS range it stays 05h",
       {{0x06, 63, 100}, None, None, None},
       -1,
       {0x05, 2000, 100},
       true,
       true,
       {{0x06, 63, 100}, {0x05, 2000, 100}, None, None}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Sector S{};
    for (size_t s = 0; s < C.Before.size(); s++)
      parttest::PutEntry(S.data(), int(s), C.Before[s].Type, C.Before[s].Relative, C.Before[s].Count);
    if (C.Before.empty()) S[446 + 4] = 0x83;  // a stray type byte that must not survive
    EXPECT_EQ(PutTableEntry(S.data(), C.Slot, C.Put.Type, C.Put.Relative, C.Put.Count, C.Put.Relative, C.Lba, Disk),
              C.Result);
    for (int s = 0; s < 4; s++) EXPECT_EQ(EntryOf(S.data(), s), C.After[size_t(s)]) << "slot " << s;
    EXPECT_EQ(S[510], 0x55);
    EXPECT_EQ(S[511], 0xAA);
  }
}

TEST(PutTableEntryTest, WritesChsOfTheDiskGeometry) {
  TDisk Disk{};
  Disk.Geometry = {16, 255, 63, 512, 262144};
  Disk.Method = amBiosChs;
  Sector S{};
  ASSERT_TRUE(PutTableEntry(S.data(), -1, 0x07, 1, 64197, 112518, false, Disk));
  // 112518 = (7 * 255 + 1) * 63 + 0; 176714 = (10 * 255 + 254) * 63 + 62.
  const uint8_t Expected[8] = {0x00, 1, 1, 7, 0x07, 254, 63, 10};
  EXPECT_EQ(0, std::memcmp(S.data() + 446, Expected, sizeof Expected));
}

}  // namespace

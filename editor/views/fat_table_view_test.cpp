#include "editor/views/fat_table_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/views/structure_view_testing.h"

namespace {

constexpr uint32_t DiskSectors = 64;

// Packs Value into FAT12 entry Entry of a table laid out from Table.
void PutFat12(uint8_t* Table, uint32_t Entry, uint16_t Value) {
  uint8_t* p = Table + 3 * Entry / 2;
  if (Entry & 1) {
    p[0] = uint8_t((p[0] & 0x0F) | (Value << 4));
    p[1] = uint8_t(Value >> 4);
  } else {
    p[0] = uint8_t(Value);
    p[1] = uint8_t((p[1] & 0xF0) | ((Value >> 8) & 0x0F));
  }
}

TEST(FatTableRecord, PackedEntriesOfThreeSectorsTileTheTable) {
  struct TCase {
    uint32_t Record;
    int32_t Size;
    int64_t First;
    int32_t Count;
    int32_t FirstOffset;  // of the record's first entry
    int32_t LastOffset;
  } const kCases[] = {
      // Sector 0 carries byte 0 of sector 1, so entry 341 (bytes 511-512) is whole.
      {0, 513, 0, 342, 0, 511},
      // Entry 342 starts at byte 1 of sector 1; 682 ends on byte 0 of sector 2.
      {1, 513, 342, 341, 1, 511},
      // Entry 683 is odd and starts at byte 0; 1023 ends on the sector's last byte.
      {2, 512, 683, 341, 0, 510},
      // Without the borrowed byte the crossing entry is left to the next record.
      {0, 512, 0, 341, 0, 510},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Record);
    const TFatTableRecord R = FatTableRecord(vkFat12Table, c.Record, 512, c.Size);
    EXPECT_EQ(R.FirstEntry, c.First);
    EXPECT_EQ(R.Count, c.Count);
    EXPECT_EQ(FatTableEntryOffset(vkFat12Table, c.Record, 512, c.Size, 0), c.FirstOffset);
    EXPECT_EQ(FatTableEntryOffset(vkFat12Table, c.Record, 512, c.Size, c.Count - 1), c.LastOffset);
    EXPECT_EQ(FatTableEntryOffset(vkFat12Table, c.Record, 512, c.Size, c.Count), -1);
  }
  EXPECT_EQ(FatTableRecord(vkFat16Table, 3, 512, 512).FirstEntry, 768);
  EXPECT_EQ(FatTableRecord(vkFat32Table, 3, 512, 512).FirstEntry, 384);
  EXPECT_EQ(FatTableRecord(vkFat32Table, 3, 512, 512).Count, 128);
}

TEST(FatTableRecord, ValuesUseTheirWholeWidth) {
  uint8_t Buffer[513] = {};
  // FAT12 entries 0 and 1 share byte 1.
  PutFat12(Buffer, 0, 0xABC);
  PutFat12(Buffer, 1, 0x123);
  EXPECT_EQ(FatTableEntryValue(vkFat12Table, Buffer, 0, 512, 513, 0), 0xABCu);
  EXPECT_EQ(FatTableEntryValue(vkFat12Table, Buffer, 0, 512, 513, 1), 0x123u);
  const uint8_t Wide[4] = {0x78, 0x56, 0x34, 0xF2};
  std::memcpy(Buffer + 8, Wide, 4);
  // The reserved top bits of a FAT32 entry are shown, not masked.
  EXPECT_EQ(FatTableEntryValue(vkFat32Table, Buffer, 0, 512, 512, 2), 0xF2345678u);
  EXPECT_EQ(FatTableEntryValue(vkFat16Table, Buffer, 0, 512, 512, 4), 0x5678u);
}

class FatTableView : public viewtest::TStructureViewTest<TFatTableView, DiskSectors> {
 protected:
  void SetUp() override {
    TStructureViewTest::SetUp();
    // Sectors 1-3 hold a FAT12 table whose entry n is n + 1 (4095 wraps to 0).
    uint8_t Table[3 * 512 + 2] = {};
    for (uint32_t n = 0; n < 1024; ++n) PutFat12(Table, n, uint16_t((n + 1) & 0xFFF));
    for (uint32_t s = 0; s < 3; ++s) std::memcpy(Device.At(1 + s), Table + 512 * s, 512);
  }
  // The values the view decodes on Line of the current record.
  std::vector<uint32_t> LineValues(int32_t Line) {
    const uint8_t* Data = Viewer->GetLineData(Viewer->RecordBuffer, Viewer->CurrentRecord(), Line, nullptr);
    std::vector<uint32_t> Values;
    const int32_t Size = Viewer->Ref.ViewKind == vkFat32Table ? 4 : 2;
    for (int32_t i = 0; i < Viewer->ItemsInLine(Viewer->CurrentRecord(), Line); ++i) {
      uint32_t v = 0;
      std::memcpy(&v, Data + Size * i, size_t(Size));
      Values.push_back(v);
    }
    return Values;
  }
  uint32_t ItemValue(int32_t Item) {
    const int32_t n = Viewer->PerLine();
    return LineValues(Item / n)[size_t(Item % n)];
  }
};

TEST_F(FatTableView, EightyColumnsOfFat16SpreadEntriesEvenly) {
  Show(0, vkFat16Table);
  EXPECT_EQ(Viewer->ItemsPerLine, 13);
  EXPECT_EQ(Viewer->ItemWidth, 6);
  EXPECT_EQ(Viewer->LineCount(0), 20);
  EXPECT_EQ(Viewer->ItemCount(0), 256);
  char Title[16];
  Viewer->GetTitle(Title, sizeof Title);
  EXPECT_STREQ(Title, "FAT16");
}

TEST_F(FatTableView, PackedEntryAcrossSectorsIsShownWholeAtTheEndOfTheFirst) {
  // The table starts at sector 1: records are counted from the disk's start, so the
  // straddling entries lie where sectors 1|2 and 2|3 meet only for a range starting there.
  TObjectRef Source;
  InitDiskRangeRef(Source, Disk);
  Source.Range.FirstUnit = 1;
  Source.Range.UnitCount = 3;
  Source.Range.DiskSectors = 3;
  Source.ViewKind = vkFat12Table;
  Viewer = MakeIn<TFatTableView>(Source, 80, 25);
  ASSERT_NE(Viewer, nullptr);
  ASSERT_TRUE(Viewer->SetPosition(0, 0, 0, true));
  EXPECT_EQ(Viewer->LoadedSize, 513);
  ASSERT_EQ(Viewer->ItemCount(0), 342);
  EXPECT_EQ(ItemValue(341), 342u);
  ASSERT_TRUE(Viewer->SetPosition(1, 0, 0, true));
  EXPECT_EQ(Viewer->CursorCluster, 342);
  EXPECT_EQ(Viewer->ItemOffset(1, 0), 1);
  EXPECT_EQ(ItemValue(0), 343u);
  EXPECT_EQ(ItemValue(340), 683u);
  ASSERT_TRUE(Viewer->SetPosition(2, 0, 0, true));
  EXPECT_EQ(Viewer->LoadedSize, 512) << "the last record has no next sector to borrow from";
  EXPECT_EQ(Viewer->CursorCluster, 683);
  EXPECT_EQ(ItemValue(0), 684u);
  EXPECT_EQ(ItemValue(340), 1024u);  // entry 1023, on the sector's last two bytes
}

TEST_F(FatTableView, EntriesPastTheLastClusterAreDimmed) {
  Show(0, vkFat16Table);
  Viewer->MaxEntry = 20;
  uint8_t Colors[64] = {};
  // Line 1 holds entries 13-25.
  Viewer->GetLineData(Viewer->RecordBuffer, 0, 1, Colors);
  for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(Colors[i], 13 + i > 20 ? ecDimmed : 0) << i;
}

TEST_F(FatTableView, F5StepsTheWidthsAndComesBackToTheSameByte) {
  Show(0, vkFat16Table);
  // Entry 7 of FAT16 is bytes 14-15.
  ASSERT_TRUE(Viewer->SetPosition(0, 7, 0, true));
  const uint8_t Kinds[] = {vkFat32Table, vkFat12Table, vkFat16Table};
  const char* Titles[] = {"FAT32", "FAT12", "FAT16"};
  const uint32_t Offsets[] = {12, 13, 14};  // the entry holding byte 14 at each width
  for (int i = 0; i < 3; ++i) {
    Send(cmdViewFatTable);
    EXPECT_EQ(Viewer->Ref.ViewKind, Kinds[i]);
    EXPECT_EQ(Viewer->Ref.ByteOffset, Offsets[i]);
    char Title[16];
    Viewer->GetTitle(Title, sizeof Title);
    EXPECT_STREQ(Title, Titles[i]);
  }
  EXPECT_EQ(Viewer->CurrentItem(), 7);
  EXPECT_EQ(Viewer->ItemsPerLine, 13);
}

TEST_F(FatTableView, Fat16EditsItsTwoBytesAndFat12StoresNothing) {
  Show(5, vkFat16Table);
  uint8_t Before[512];
  std::memcpy(Before, Viewer->RecordBuffer, 512);
  Edit(3);
  for (int i = 0; i < 5; ++i) Press(scDel);
  TypeText("65534");
  ASSERT_TRUE(Viewer->SetPosition(5, 4, 0, true));
  Before[6] = 0xFE;
  Before[7] = 0xFF;
  EXPECT_EQ(std::memcmp(Viewer->RecordBuffer, Before, 512), 0) << "only entry 3 changed";
  EXPECT_TRUE(Viewer->Modified);

  Viewer->SetEditMode(false);
  Viewer->Modified = 0;
  Show(2, vkFat12Table);
  std::memcpy(Before, Viewer->RecordBuffer, 512);
  Edit(3);
  for (int i = 0; i < 4; ++i) Press(scDel);
  TypeText("7");
  ASSERT_TRUE(Viewer->SetPosition(2, 4, 0, true));
  EXPECT_EQ(std::memcmp(Viewer->RecordBuffer, Before, 512), 0);
  EXPECT_FALSE(Viewer->Modified);
}

}  // namespace

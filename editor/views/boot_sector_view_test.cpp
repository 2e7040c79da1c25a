/*
 * Tests the boot sector view against boot sectors written to a 4096-sector disk in memory. The
 * typical test puts a sector on the disk, scans the partition tables where the marks depend on
 * them, and then opens the viewer on that sector. Marks are read from the colour GetLineData
 * returns, texts from the painted screen rows, and edits from the viewer's record buffer. Tests
 * with a case table rebuild the machine for each case, so that no sector, partition or queued
 * event carries over.
 */
#include "editor/views/boot_sector_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/editor_draw.h"
#include "editor/views/structure_view_testing.h"
#include "partitions/partition_testing.h"

namespace {

using TSectorBytes = parttest::Sector;

// Several expected marks are worked out from this size, such as DiskSectors - 199 for a volume
// that runs one sector past the end.
constexpr uint32_t DiskSectors = 4096;

class BootView : public viewtest::TStructureViewTest<TBootSectorView, DiskSectors> {
 protected:
  // Comes before Open in the tests, since Marked reads the viewer's record buffer and not the
  // disk.
  void Put(uint32_t s, const TSectorBytes& Bytes) { std::memcpy(Device.At(s), Bytes.data(), 512); }
  void Open(uint32_t Record, uint8_t Kind, int32_t UnitSize = 0) { Show(Record, Kind, UnitSize); }
  // Whether the line showing table row Row is in the mark colour.
  bool Marked(int32_t Row) {
    for (int32_t Line = 0; Line < BootLineCount(Viewer->Ref.ViewKind); ++Line) {
      if (BootFieldRow(Viewer->Ref.ViewKind, Line) != Row) continue;
      uint8_t Colors[64] = {};
      EXPECT_NE(Viewer->GetLineData(Viewer->RecordBuffer, Viewer->CurrentRecord(), Line, Colors), nullptr);
      return Colors[0] == ecMark;
    }
    // A row the template lacks is a failure and not just false, so a case with a wrong row number
    // cannot pass as "not marked".
    ADD_FAILURE() << "row " << Row << " is not shown";
    return false;
  }
  std::string Row(int32_t Y) const { return ScreenRow(Y); }
};

TEST_F(BootView, EachKindShowsItsRowsWithLabelsAndValuesAtColumn25) {
  const struct {
    uint8_t Kind;
    int32_t Lines;
    const char* Line13;  // the first line after the common ones
    const char* Last;
  } kCases[] = {
      {vkFatBoot, 20, "Drive Number", "Boot Signature(0xAA55)"},
      {vkFat32Boot, 29, "Big Sectors per FAT", "Boot Signature(0xAA55)"},
      {vkFat32BootCopy, 29, "Big Sectors per FAT", "Boot Signature(0xAA55)"},
      {vkNtfsBoot, 22, "NotUsed(0x00800080)", "Boot Signature(0xAA55)"},
      {vkNtfsBootCopy, 22, "NotUsed(0x00800080)", "Boot Signature(0xAA55)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.Kind));
    EXPECT_EQ(BootLineCount(c.Kind), c.Lines);
    EXPECT_STREQ(BootFields[BootFieldRow(c.Kind, 13)].Label, c.Line13);
    EXPECT_STREQ(BootFields[BootFieldRow(c.Kind, c.Lines - 1)].Label, c.Last);
    EXPECT_EQ(BootFieldRow(c.Kind, c.Lines), -1);
  }
  EXPECT_EQ(BootFieldRow(vkHex, 0), -1);
  // 80000 sectors are more than the disk has. That affects the mark of the total but not its text,
  // which is what this test reads.
  Put(0, parttest::Fat32Boot(80000));
  Open(0, vkFat32Boot);
  Viewer->Redraw();
  // Row 0 is the record's header; the lines follow.
  EXPECT_EQ(Row(1), " OEM identifier          MSWIN4.1");
  EXPECT_EQ(Row(2), " Bytes per Sector        512");
  EXPECT_EQ(Row(8), " Media Descriptor        F8h");
  EXPECT_EQ(Row(13), " Total Sectors           80000");
  EXPECT_EQ(Row(17), " Root Start Cluster      2");
}

TEST_F(BootView, MarksFollowTheKindAndTheFileSystemsRules) {
  const struct {
    const char* Name;
    uint8_t Kind;
    int32_t Offset;  // the byte changed in a FAT16 boot sector, then
    uint32_t Value;
    int32_t Size;
    int32_t Row;
    bool Marked;
  } kCases[] = {
      {"FAT: root entries are normal", vkFatBoot, 0x11, 512, 2, 5, false},
      {"FAT32: root entries", vkFat32Boot, 0x11, 512, 2, 5, true},
      {"FAT: 16-bit total", vkFatBoot, 0x13, 4000, 2, 6, false},
      {"FAT32: 16-bit total", vkFat32Boot, 0x13, 4000, 2, 6, true},
      {"FAT32: sectors per FAT", vkFat32Boot, 0x16, 20, 2, 8, true},
      {"3 sectors per cluster", vkFatBoot, 0x0D, 3, 1, 2, true},
      {"4 sectors per cluster", vkFatBoot, 0x0D, 4, 1, 2, false},
      {"bytes per sector unlike the disk's", vkFatBoot, 0x0B, 1024, 2, 1, true},
      {"three FATs", vkFatBoot, 0x10, 3, 1, 4, true},
      {"NTFS: FATs at all", vkNtfsBoot, 0x10, 2, 1, 4, true},
      {"NTFS: records of F6h", vkNtfsBoot, 0x40, 0xF6, 4, 40, false},
      {"NTFS: records of F8h", vkNtfsBoot, 0x40, 0xF8, 4, 40, true},
      {"NTFS: records of 256", vkNtfsBoot, 0x40, 256, 4, 40, true},
      {"NTFS: records of 2 clusters", vkNtfsBoot, 0x44, 2, 4, 41, false},
      {"no signature", vkFatBoot, 0x1FE, 0, 2, 19, true},
      {"FAT32 root cluster 1", vkFat32Boot, 0x2C, 1, 4, 23, true},
      {"FAT32 backup at 7", vkFat32Boot, 0x32, 7, 2, 25, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The framework has already called SetUp, so each case first undoes the previous set-up; the
    // framework's own TearDown then matches the last one.
    TearDown();
    SetUp();
    // The same FAT16 sector serves the FAT32 and NTFS cases as well: just one row is asked for, so
    // the other fields need not suit the kind.
    TSectorBytes b = parttest::FatBoot(4000);
    // Stores the value little-endian: 512 in two bytes becomes 00 02.
    for (int32_t i = 0; i < c.Size; ++i) b[size_t(c.Offset + i)] = uint8_t(c.Value >> (8 * i));
    Put(10, b);
    Open(10, c.Kind);
    EXPECT_EQ(Marked(c.Row), c.Marked);
  }
}

TEST_F(BootView, TotalsAndHiddenSectorsAreComparedWithTheDiskAndItsPartitions) {
  // A FAT32 volume at 63 of 2000 sectors (its backup at 69), or the same boot sector at 200,
  // where no partition starts.
  const struct {
    const char* Name;
    uint32_t At;
    uint8_t Kind;
    uint32_t Hidden;
    uint32_t Total;
    bool HiddenMarked;
    bool TotalMarked;
  } kCases[] = {
      {"as the table says", 63, vkFat32Boot, 63, 2000, false, false},
      {"the copy, as the table says", 69, vkFat32BootCopy, 63, 2000, false, false},
      {"one sector more than the partition", 63, vkFat32Boot, 63, 2001, false, true},
      {"the copy, one sector less", 69, vkFat32BootCopy, 63, 1999, false, true},
      {"a table sector of 1", 63, vkFat32Boot, 62, 2000, true, false},
      {"no partition: only the disk counts", 200, vkFat32Boot, 62, 1999, false, false},
      {"no partition, past the disk's end", 200, vkFat32Boot, 62, DiskSectors - 199, false, true},
      {"more hidden sectors than lie before it", 200, vkFat32Boot, 201, 1000, true, false},
  };
  // The copy at 69 is compared as a volume at 69 - 6 = 63, so 2000 fits and 1999 is marked. At 200
  // no partition starts, which leaves the disk's end, 4096 - 200 = 3896 sectors away, and the rule
  // that 201 hidden sectors cannot lie before sector 200.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    parttest::PutEntry(Device.At(0), 0, 0x0C, 63, 2000);
    TSectorBytes b = parttest::Fat32Boot(2000);
    fattest::Store16(&b[0x13], 0);
    fattest::Store32(&b[0x20], c.Total);
    fattest::Store32(&b[0x1C], c.Hidden);
    Put(c.At, b);
    // The entry must be on the disk before the scan, and the hidden sectors are judged only when
    // the table state is psPresent.
    ScanTables(psPresent);
    Open(c.At, c.Kind);
    EXPECT_EQ(Marked(11), c.HiddenMarked);
    EXPECT_EQ(Marked(12), c.TotalMarked);
  }
}

TEST_F(BootView, HiddenSectorsNeedAValidTableAndCopiesNearTheStartAreNotCompared) {
  TSectorBytes b = parttest::Fat32Boot(80000);  // larger than the disk
  fattest::Store32(&b[0x1C], 100);
  Put(3, b);
  // With no valid table the hidden sectors go unmarked although 100 is more than the 3 sectors
  // before the volume. The total is still marked, as 80000 exceeds the disk.
  ScanTables(psNone);
  Open(3, vkFat32Boot);
  EXPECT_FALSE(Marked(11));
  EXPECT_TRUE(Marked(12));
  Open(3, vkFat32BootCopy);
  EXPECT_FALSE(Marked(12)) << "no boot sector lies 6 sectors before sector 3";
}

TEST_F(BootView, AnNtfsBackupAtThePartitionsLastSectorIsComparedWithThatPartition) {
  // A partition of 1000 sectors at 100; its boot sector counts all but the backup at 1099.
  const struct {
    const char* Name;
    uint32_t At;
    uint8_t Kind;
    uint32_t Total;
    bool Marked;
  } kCases[] = {
      {"the boot sector", 100, vkNtfsBoot, 999, false},
      {"its backup", 1099, vkNtfsBootCopy, 999, false},
      {"one sector short", 100, vkNtfsBoot, 998, true},
      {"the backup of a volume one sector short", 1098, vkNtfsBootCopy, 998, true},
      {"more sectors than lie before the backup", 1099, vkNtfsBootCopy, 1100, true},
      {"past the disk's end", 100, vkNtfsBoot, DiskSectors - 100, true},
      {"a zero total", 100, vkNtfsBoot, 0, true},
  };
  // Value + 1 must equal the entry's 1000 sectors. The backup at 1099 leads to 1099 - 999 = 100
  // and fits; the one at 1098 also leads to 100, but with 999 sectors. A total of 3996 needs 3997
  // sectors from sector 100, where the disk has 3996 left.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    parttest::PutEntry(Device.At(0), 0, 0x07, 100, 1000);
    TSectorBytes b = parttest::NtfsBoot(1000);
    // Sets the low half of the 8-byte total; the unmarked cases depend on the high half being
    // zero.
    fattest::Store32(&b[0x28], c.Total);
    Put(c.At, b);
    ScanTables(psPresent);
    Open(c.At, c.Kind);
    EXPECT_EQ(Marked(37), c.Marked);
  }
}

TEST_F(BootView, F7StepsThroughTheTemplatesKeepingTheFieldUnderTheCursor) {
  Put(0, parttest::NtfsBoot());
  Open(0, vkFat32Boot);
  ASSERT_TRUE(Viewer->SetPosition(0, 2, 0, true));  // Sectors per Cluster, at 0Dh
  const uint8_t Expected[] = {vkFat32BootCopy, vkNtfsBoot, vkNtfsBootCopy, vkFatBoot, vkFat32Boot};
  const char* Titles[] = {"FAT32 Boot (Copy)", "NTFS Boot", "NTFS Boot (Copy)", "FAT Boot", "FAT32 Boot"};
  // The elements are single bytes, so sizeof is also their number. Five steps lead back to the
  // kind the test started with.
  for (size_t i = 0; i < sizeof Expected; ++i) {
    Send(cmdViewBoot);
    EXPECT_EQ(Viewer->Ref.ViewKind, Expected[i]);
    char Title[64] = {};
    Viewer->GetTitle(Title, sizeof Title);
    EXPECT_STREQ(Title, Titles[i]);
    EXPECT_EQ(Viewer->CursorLine, 2);
    EXPECT_EQ(Viewer->Ref.ByteOffset, 0x0Du);
  }
  // A field the next template lacks: the cursor goes to the line whose field holds its byte.
  ASSERT_TRUE(Viewer->SetPosition(0, 18, 0, true));  // FAT32 "Backup Boot Sector" at 32h
  Send(cmdViewBoot);
  Send(cmdViewBoot);
  EXPECT_EQ(Viewer->Ref.ViewKind, vkNtfsBoot);
  EXPECT_EQ(Viewer->CursorLine, 15) << "32h lies in NTFS \"MFT Start Cluster\"";
}

TEST_F(BootView, EnterAsksTheMainWindowToOpenTheVolumeOfTheSector) {
  const struct {
    uint8_t Kind;
    uint32_t Command;
  } kCases[] = {{vkFatBoot, cmdOpenFatVolumeAt},
                {vkFat32Boot, cmdOpenFatVolumeAt},
                {vkFat32BootCopy, cmdOpenFatCopyAt},
                {vkNtfsBoot, cmdOpenNtfsVolumeAt},
                {vkNtfsBootCopy, cmdOpenNtfsCopyAt}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.Kind));
    TearDown();
    SetUp();
    // Sector 77 holds no boot sector: the command depends on the view kind and the sector number,
    // not on the contents.
    Open(77, c.Kind);
    // Drops whatever opening the view queued, so that the single event expected below comes from
    // Enter.
    EventQueueCount = 0;
    Press(scEnter, '\r');
    ASSERT_EQ(EventQueueCount, 1);
    EXPECT_EQ(EventQueue[0].Message.Command, c.Command);
    EXPECT_EQ(EventQueue[0].Message.Info, 77u);
  }
}

TEST_F(BootView, EditsStoreExactlyTheFieldsBytes) {
  TSectorBytes b = parttest::NtfsBoot();
  Put(5, b);
  Open(5, vkNtfsBoot);
  // Serial Number, line 19: both halves as one text.
  Edit(19);
  EXPECT_STREQ(Viewer->FieldEdit.Text, "00000000-00000000");
  // Seventeen characters: two halves of eight digits and the dash.
  for (int i = 0; i < 17; ++i) Press(scDel);
  TypeText("89abcdef-01234567");
  // Each half is a little-endian 32-bit number, and the first half of the text is the one at the
  // lower offset, 48h.
  const uint8_t Serial[] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  EXPECT_EQ(std::memcmp(Viewer->RecordBuffer + 0x48, Serial, 8), 0);
  std::memcpy(b.data() + 0x48, Serial, 8);
  // Comparing the whole sector shows that no byte outside the eight was changed.
  EXPECT_EQ(std::memcmp(Viewer->RecordBuffer, b.data(), 512), 0);
  EXPECT_TRUE(Viewer->Modified);
}

TEST_F(BootView, ValuesThatDoNotFitTheFieldAreRefused) {
  Put(5, parttest::FatBoot());
  Open(5, vkFatBoot);
  Edit(2);  // Sectors per Cluster, one byte
  Press(scDel);
  // The text is stored as it is typed: 3, then 30. 300 does not fit one byte, so the last digit is
  // refused.
  TypeText("300");
  EXPECT_EQ(Viewer->RecordBuffer[0x0D], 30) << "the last text that fitted";
  EXPECT_EQ(Viewer->RecordBuffer[0x0E], 1) << "the next field is untouched";
  // Leaving the field and coming back shows that 30 is what was kept, in the record as well as in
  // the text.
  ASSERT_TRUE(Viewer->SetPosition(5, 3, 0, true));
  EXPECT_EQ(Viewer->RecordBuffer[0x0D], 30);
  ASSERT_TRUE(Viewer->SetPosition(5, 2, 0, true));
  EXPECT_STREQ(Viewer->FieldEdit.Text, "30");
}

TEST_F(BootView, RecordsSmallerThanATemplateShowNoFields) {
  // Units of 256 bytes make records that end before the signature at 1FEh, so TemplateBytes gives
  // 0 and the whole template is withheld, even the fields that would fit.
  Open(0, vkFatBoot, 256);
  ASSERT_EQ(Viewer->LoadedSize, 256);
  for (int32_t Line = 0; Line < 20; ++Line) {
    uint8_t Colors[64] = {};
    EXPECT_EQ(Viewer->GetLineData(Viewer->RecordBuffer, 0, Line, Colors), nullptr) << Line;
    EXPECT_EQ(Viewer->GetFieldDesc(0, Line, 0), nullptr) << Line;
  }
  // Without a field description there is nothing to edit, so switching edit mode on must not start
  // a field edit.
  Viewer->SetEditMode(true);
  EXPECT_FALSE(Viewer->FieldEditActive);
}

}  // namespace

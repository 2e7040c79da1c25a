#include "editor/views/part_table_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk/sector_io.h"
#include "editor/editor_draw.h"
#include "editor/views/structure_view_testing.h"
#include "partitions/partition_testing.h"

namespace {

constexpr uint32_t DiskSectors = 4096;

TEST(PartEntry, DecodingAndEncodingGiveTheSameBytes) {
  const uint8_t kEntries[][16] = {
      // As sfdisk writes them: 0/32/33 to 2/172/42, 2048 + 40960.
      {0x80, 0x20, 0x21, 0x00, 0x0C, 0xAC, 0x2A, 0x02, 0x00, 0x08, 0, 0, 0x00, 0xA0, 0, 0},
      // Cylinders with their bits 8-9 in the sector bytes, and the 1023/254/63 mark.
      {0x00, 0xFE, 0xFF, 0xFF, 0x07, 0xFE, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x00, 0x01, 0x81, 0x2C, 0x05, 0x10, 0x4A, 0x3C, 1, 0, 0, 0, 2, 0, 0, 0},
  };
  for (const auto& Entry : kEntries) {
    TPartLineData Line;
    DecodePartEntry(Entry, Line);
    uint8_t Again[16] = {};
    EncodePartEntry(Line, Again);
    EXPECT_EQ(std::memcmp(Again, Entry, 16), 0);
  }
  TPartLineData Line;
  DecodePartEntry(kEntries[0], Line);
  EXPECT_EQ(Line.StartCylinder, 0);
  EXPECT_EQ(Line.StartHead, 32);
  EXPECT_EQ(Line.StartSector, 33);
  EXPECT_EQ(Line.EndCylinder, 2);
  EXPECT_EQ(Line.EndHead, 172);
  EXPECT_EQ(Line.EndSector, 42);
  EXPECT_EQ(Line.RelativeSector, 2048u);
  EXPECT_EQ(Line.SectorCount, 40960u);
  DecodePartEntry(kEntries[2], Line);
  EXPECT_EQ(Line.StartCylinder, 0x22C);
  EXPECT_EQ(Line.EndCylinder, 0x13C);
}

class PartTableView : public viewtest::TStructureViewTest<TPartTableView, DiskSectors> {
 protected:
  uint8_t* At(uint32_t s) { return Device.At(s); }
  void ClearTable(uint32_t s) { std::memset(At(s) + 446, 0, 66); }
  void Entry(uint32_t s, int Slot, uint8_t Type, uint32_t Start, uint32_t Count, uint8_t Boot = 0) {
    parttest::PutEntry(At(s), Slot, Type, Start, Count, s, Boot, 16);
  }
  void Open(uint32_t Record, bool Scanned = true) {
    if (Scanned) ScanTables(psPresent);
    Show(Record, vkPartTable);
  }
  // The fields of Line in the mark colour, as a set of columns.
  std::string Marks(int32_t Line) {
    uint8_t Colors[64] = {};
    EXPECT_NE(Viewer->GetLineData(Viewer->RecordBuffer, Viewer->CurrentRecord(), Line, Colors), nullptr);
    std::string Out;
    for (int32_t i = 0; i < 10; ++i) {
      if (Colors[i] == ecMark) Out += std::to_string(i);
    }
    return Out;
  }
};

TEST_F(PartTableView, EntriesShowTypeNameFlagChsAndSizeInTheirColumns) {
  ClearTable(0);
  Entry(0, 0, 0x0C, 63, 2000, 0x80);
  Open(0);
  Viewer->Redraw();
  // Two header rows, the record's header, then the entries.
  EXPECT_EQ(ScreenRow(0), " System ID  Boot   Starting      Ending     Relative   Number of");
  EXPECT_EQ(ScreenRow(1), "            Flag Cyl/Head/Sec Cyl/Head/Sec   Sector     Sectors");
  EXPECT_EQ(ScreenRow(3), " 0Ch FAT32x 80h    0   1   1     2   0  47         63       2000  1000 kiB");
  EXPECT_EQ(ScreenRow(4), " 00h        00h    0   0   0     0   0   0          0          0");
  EXPECT_EQ(ScreenRow(7), " Boot sector signature (0xAA55): AA55");
  // The empty entries are dimmed.
  EXPECT_EQ(AttrAt(1, 4) & 0x0F, 7);
  EXPECT_NE(AttrAt(1, 3) & 0x0F, 7);
}

TEST_F(PartTableView, BootFlagsSeveralActiveEntriesAndTheSignatureAreMarked) {
  const struct {
    const char* Name;
    uint8_t Flags[4];
    uint8_t Types[4];
    const char* Marked[4];  // the marked fields of each entry line
  } kCases[] = {
      {"one active entry", {0x80, 0, 0, 0}, {0x0C, 0x07, 0, 0}, {"", "", "", ""}},
      {"two active entries", {0x80, 0x80, 0, 0}, {0x0C, 0x07, 0, 0}, {"1", "1", "", ""}},
      {"81h", {0x81, 0, 0, 0}, {0x0C, 0x07, 0, 0}, {"1", "", "", ""}},
      {"an empty entry's flag", {0x80, 0x80, 0x01, 0}, {0x0C, 0, 0, 0}, {"", "", "", ""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    ClearTable(7);
    for (int i = 0; i < 4; ++i) {
      uint8_t* e = At(7) + 446 + 16 * i;
      e[0] = c.Flags[i];
      e[4] = c.Types[i];
      e[12] = 1;
    }
    parttest::Sign(At(7));
    Open(7, false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Marks(i), c.Marked[i]) << i;
    EXPECT_EQ(Marks(4), "");
  }
  TearDown();
  SetUp();
  Open(7, false);
  EXPECT_EQ(Marks(4), "0") << "no signature";
}

TEST_F(PartTableView, EntriesThePartitionEngineFoundInconsistentAreMarked) {
  ClearTable(0);
  Entry(0, 0, 0x06, 63, 1000);
  Entry(0, 1, 0x07, 900, 5000);  // inside the first one and past the disk's end
  Open(0);
  EXPECT_EQ(Marks(0), "9") << "it reaches into the next one";
  EXPECT_EQ(Marks(1), "89");
  // Without the partition record nothing is marked; a record not scanned yet is scanned when
  // the view reads its sector.
  Viewer->Partitions = nullptr;
  EXPECT_EQ(Marks(1), "");
  Close();
  Info = AllocPartitionInfo(*Disk, psPresent);
  ASSERT_NE(Info, nullptr);
  Show(0, vkPartTable);
  EXPECT_TRUE(Info->Scanned);
  EXPECT_EQ(Marks(1), "89");
  // The entry mended on the disk: the items found before say nothing until it is read again.
  std::vector<uint8_t> Mended = Sector(0);
  fattest::Store32(Mended.data() + 446 + 16 + 8, 1063);
  fattest::Store32(Mended.data() + 446 + 16 + 12, 1000);
  ASSERT_TRUE(WriteSector(*Disk, 0, Mended.data()));
  EXPECT_EQ(Marks(0), "");
  EXPECT_EQ(Marks(1), "");
  // Read again (as after a save), the table is scanned anew: the mended entries are sound.
  Viewer->Refresh();
  EXPECT_FALSE(WrittenSinceScan(*Info));
  EXPECT_EQ(Marks(0), "");
  EXPECT_EQ(Marks(1), "");
}

TEST_F(PartTableView, EnterOpensTheEntrysBootSectorOrTheNextTable) {
  // An MBR with a FAT32, an NTFS and an extended partition; the first EBR at 1000 holds a
  // logical and a link to the second one at 1000 + 500.
  ClearTable(0);
  Entry(0, 0, 0x0C, 63, 400);
  Entry(0, 1, 0x07, 463, 500);
  Entry(0, 2, 0x05, 1000, 2000);
  ClearTable(1000);
  Entry(1000, 0, 0x06, 63, 400);
  Entry(1000, 1, 0x05, 500, 600);
  Entry(1000, 2, 0x05, 1500, 600);         // beyond the extended partition: the whole disk
  Entry(1000, 3, 0x06, 0xFFFFFF00u, 300);  // wraps round in 32 bits
  ClearTable(3500);
  Entry(3500, 0, 0x0F, 100, 100);  // a link in a table outside every extended partition
  const struct {
    const char* Name;
    uint32_t Table;
    int32_t Line;
    bool Opens;
    uint8_t Kind;
    uint32_t First, Count, Unit;
  } kCases[] = {
      {"FAT32", 0, 0, true, vkFat32Boot, 63, 400, 0},
      {"NTFS", 0, 1, true, vkNtfsBoot, 463, 500, 0},
      {"the extended partition", 0, 2, true, vkPartTable, 1000, 2000, 0},
      {"an empty entry", 0, 3, false, 0, 0, 0, 0},
      {"a logical", 1000, 0, true, vkFatBoot, 1063, 400, 0},
      {"a link", 1000, 1, true, vkPartTable, 1000, 2000, 500},
      {"a link past the extended partition", 1000, 2, true, vkPartTable, 0, DiskSectors, 2500},
      {"an entry wrapping round", 1000, 3, false, 0, 0, 0, 0},
      {"a link outside the extended partitions", 3500, 0, false, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    Close();
    Open(c.Table, false);
    TObjectRef Target;
    ASSERT_EQ(Viewer->EntryTarget(c.Line, Target), c.Opens);
    if (!c.Opens) continue;
    EXPECT_EQ(Target.Kind, okSectors);
    EXPECT_EQ(Target.ViewKind, c.Kind);
    EXPECT_EQ(Target.Range.FirstUnit, c.First);
    EXPECT_EQ(Target.Range.UnitCount, c.Count);
    EXPECT_EQ(Target.Range.DiskSectors, c.Count);
    EXPECT_EQ(Target.UnitPos, c.Unit);
  }
}

TEST_F(PartTableView, EnterQueuesTheTargetForTheMainWindow) {
  ClearTable(0);
  Entry(0, 0, 0x07, 3000, 5000);  // reaches past the disk: cut to it
  Open(0);
  TObjectRef Pending;
  Viewer->SourceRef = &Pending;
  EventQueueCount = 0;
  Press(scEnter, '\r');
  ASSERT_EQ(EventQueueCount, 1);
  EXPECT_EQ(EventQueue[0].Message.Command, cmdOpenPendingMode2);
  EXPECT_EQ(EventQueue[0].Message.Info, uintptr_t(&Pending));
  EXPECT_EQ(Pending.ViewKind, vkNtfsBoot);
  EXPECT_EQ(Pending.Range.FirstUnit, 3000u);
  EXPECT_EQ(Pending.Range.UnitCount, DiskSectors - 3000);
  FreeObjectRef(Pending);
  Viewer->SourceRef = nullptr;
}

TEST_F(PartTableView, TypedFieldsAreStoredAsTheEntrysBytes) {
  ClearTable(0);
  Entry(0, 0, 0x0C, 63, 2000);
  std::vector<uint8_t> Before = Sector(0);
  Open(0);
  // The type: Del, then "b".
  Edit(0, 0);
  Press(scDel);
  TypeText("b");
  EXPECT_EQ(Viewer->RecordBuffer[446 + 4], 0x0B);
  // Starting cylinder 1023 and sector 63: bytes 2 and 3 are FFh FFh.
  Edit(0, 2);
  for (int i = 0; i < 4; ++i) Press(scDel);
  TypeText("1023");
  Edit(0, 4);
  for (int i = 0; i < 2; ++i) Press(scDel);
  TypeText("63");
  EXPECT_EQ(Viewer->RecordBuffer[446 + 2], 0xFF);
  EXPECT_EQ(Viewer->RecordBuffer[446 + 3], 0xFF);
  // The signature line: its two bytes at 510.
  Edit(4, 0);
  for (int i = 0; i < 4; ++i) Press(scDel);
  TypeText("1234");
  Before[446 + 4] = 0x0B;
  Before[446 + 2] = 0xFF;
  Before[446 + 3] = 0xFF;
  Before[510] = 0x34;
  Before[511] = 0x12;
  EXPECT_EQ(std::memcmp(Viewer->RecordBuffer, Before.data(), 512), 0) << "no other byte changed";
  EXPECT_TRUE(Viewer->Modified);
}

TEST_F(PartTableView, ChsValuesThePackedFormCannotHoldAreRefused) {
  ClearTable(0);
  Entry(0, 0, 0x0C, 63, 2000);
  Open(0);
  const std::vector<uint8_t> Before = Sector(0);
  const struct {
    int32_t Column;
    const char* Text;
    uint32_t Limit;
  } kCases[] = {{2, "1024", 1023}, {5, "2000", 1023}, {4, "64", 63}, {7, "99", 63}, {3, "256", 255}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    Edit(0, c.Column);
    for (int i = 0; i < 4; ++i) Press(scDel);
    TypeText(c.Text);
    ASSERT_TRUE(Viewer->SetPosition(0, 1, 0, true));
    // What was stored on the way is a shorter text that fitted, never the value cut to its bits.
    TPartLineData Line;
    DecodePartEntry(Viewer->RecordBuffer + 446, Line);
    uint16_t Values[10] = {Line.Type,        Line.BootFlag,    Line.StartCylinder, Line.StartHead,
                           Line.StartSector, Line.EndCylinder, Line.EndHead,       Line.EndSector};
    EXPECT_EQ(std::to_string(Values[c.Column]), std::string(c.Text).substr(0, std::strlen(c.Text) - 1));
    EXPECT_LE(Values[c.Column], c.Limit);
    for (int32_t i = 0; i < 512; ++i) {
      if (i >= 446 && i < 446 + 16) continue;
      ASSERT_EQ(Viewer->RecordBuffer[i], Before[size_t(i)]) << i;
    }
  }
}

TEST_F(PartTableView, OffsetsOfTheSectorLeadToTheirLines) {
  Open(0, false);
  const struct {
    int32_t Offset, Line;
  } kCases[] = {{0, 0}, {445, 0}, {446, 0}, {461, 0}, {462, 1}, {509, 3}, {510, 4}, {511, 4}, {512, 0}};
  for (const auto& c : kCases) EXPECT_EQ(Viewer->ItemAtOffset(0, c.Offset), c.Line) << c.Offset;
}

TEST_F(PartTableView, RecordsSmallerThanASectorShowNoTable) {
  // Bytes 446-461 of the 512 hold an entry, which lies in the second 256-byte record.
  ClearTable(0);
  Entry(0, 0, 0x0C, 63, 2000);
  Show(0, vkPartTable, 256);
  ASSERT_EQ(Viewer->LoadedSize, 256);
  for (int32_t Line = 0; Line < 5; ++Line) {
    EXPECT_EQ(Viewer->GetLineData(Viewer->RecordBuffer, 0, Line, nullptr), nullptr);
    EXPECT_EQ(Viewer->GetFieldDesc(0, Line, 0), nullptr);
  }
  TObjectRef Target;
  EXPECT_FALSE(Viewer->EntryTarget(0, Target)) << "the next record's bytes are no entry of this one";
}

}  // namespace

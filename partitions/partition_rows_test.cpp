#include "host/machine.h"
#include "partitions/partition_rows.h"

#include <gtest/gtest.h>

#include "host/bios/video.h"
#include "host/console/glyphs.h"
#include "host/console/render.h"
#include "partitions/partition_row_text.h"
#include "partitions/partition_testing.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen.h"

namespace {

using Strings = std::vector<std::string>;

class PartitionRows : public parttest::TPartitionDiskTest {
 protected:
  TPartitionInfo* Info = nullptr;

  void DosLayout() {
    DosTables();
    Open(262144);
    Info = &Scan();
  }

  // The rows as "start:type:indent".
  Strings Rows(int32_t Level, bool Tables, int32_t Detailed = 0) {
    Info->RequestedLevel = Level;
    Info->ShowTables = Tables;
    Info->DetailedRows = Detailed;
    BuildPartitionRows(*Info);
    Strings Out;
    for (int32_t r = 0; r < Info->RowCount; r++) {
      const TPartitionRow& R = Info->Rows[r];
      Out.push_back(std::to_string(Info->Items[R.Item].Start) + ":" + "IEBC"[R.RowType] + ":" +
                    std::to_string(R.Indent));
    }
    return Out;
  }

  std::string Text(int32_t Row) {
    char Line[kPartitionRowColumns + 1];
    FormatPartitionRow(*Info, Info->Rows, Info->RowCount, Row, Line);
    return Line;
  }
};

TEST_F(PartitionRows, WhatIsListedByLevelAndFlags) {
  DosLayout();
  EXPECT_EQ(Rows(1, false), (Strings{"0:I:0", "63:I:1", "32130:I:1", "32193:I:2", "112518:I:2", "176715:I:2",
                                     "192780:I:1", "262080:I:1"}));
  EXPECT_EQ(Rows(1, true), (Strings{"0:I:0", "63:I:1", "32130:I:1", "32193:I:2", "112517:I:2", "112518:I:3",
                                    "176715:I:2", "192780:I:1", "262080:I:1"}));
  // Detailed: each table entry's row, then its boot sector's; gaps show as items.
  EXPECT_EQ(Rows(1, false, 1), (Strings{"0:B:0", "63:E:1", "63:B:1", "32130:E:1", "32130:B:1", "32193:E:2", "32193:B:2",
                                        "112518:E:2", "112518:B:2", "176715:I:2", "192780:I:1", "262080:I:1"}));
}

TEST_F(PartitionRows, FoundVolumesOfASecondChainShowFromTheDeepLevel) {
  Entry(0, 0, 0x05, 63, 64197);
  Entry(0, 1, 0x05, 96390, 64260);
  Entry(63, 0, 0x06, 63, 60000, 63);
  Entry(96390, 0, 0x07, 63, 64197, 96390);
  Open(262144);
  Info = &Scan();
  const Strings Level1 = Rows(1, false);
  const Strings Level2 = Rows(2, false);
  EXPECT_EQ(std::count(Level1.begin(), Level1.end(), "96453:I:2"), 0);
  EXPECT_EQ(std::count(Level2.begin(), Level2.end(), "96453:I:2"), 1);
  EXPECT_EQ(std::count(Level1.begin(), Level1.end(), "126:I:2"), 1);  // the main chain's logical
}

TEST_F(PartitionRows, RowTextColumns) {
  DosLayout();
  Rows(1, true);
  struct {
    int32_t Row;
    int32_t Column;
    std::string Text;
  } Cases[] = {
      // The whole disk reads "Disk" also when its first sector holds the MBR.
      {0, 18, "Disk  "},
      {0, 35, " 128 Mb"},
      {0, 45, "T"},
      {0, 48, "\xFE"},
      {0, 52, "         0 -    262143"},
      {1, 1, "            (?:) Pri.  FAT   (06)"},
      {1, 44, "E."},
      {1, 48, "\xC3 "},
      {1, 52, "        63 -     32129"},
      {2, 18, "Extended    (05)"},
      {2, 44, "ET"},
      {3, 18, "Log.  FAT32 (0b)"},
      {3, 44, "E.."},
      {4, 18, "            (05)"},
      {5, 48, "\xB3\xB3\xC0"},  // the last logical, drawn at depth 3
      {6, 18, "unallocated"},
      {6, 48, "\xB3\xD4["},  // a gap of the extended partition
      {8, 18, "surplus sectors"},
      {8, 48, "\xD4 "},
  };
  for (const auto& c : Cases) EXPECT_EQ(Text(c.Row).substr(size_t(c.Column), c.Text.size()), c.Text) << "row " << c.Row;
  EXPECT_EQ(Text(0).size(), size_t(kPartitionRowColumns));
}

TEST_F(PartitionRows, ErrorMarks) {
  Entry(0, 0, 0x06, 63, 50000);
  Entry(0, 1, 0x06, 40000, 300000);
  Open(262144, psPresent);
  Info = &Scan();
  Rows(1, false);
  ASSERT_EQ(Info->Items[Info->Rows[1].Item].Start, 63u);
  EXPECT_EQ(Text(1).substr(62), " -     50062!");  // runs into the next
  EXPECT_EQ(Text(2).substr(62), "!-    339999!");  // starts inside the one before, ends past the disk
}

// A label is the disk's bytes; the screen shows each byte through its glyph table, so an
// escape sequence in a label never reaches the terminal as one.
TEST_F(PartitionRows, ALabelWithAnEscapeReachesTheTerminalAsGlyphs) {
  DosLayout();
  TPartitionItem& Primary = Info->Items[Info->Items[0].SlotItems[0]];
  std::strcpy(Primary.Label, "\x1B]0;x\x07\x1B[2J");
  Rows(1, false);
  const std::string Line = Text(1);
  ASSERT_EQ(Line.substr(1, 10), std::string(Primary.Label));

  // The screen is the virtual PC's: a fresh one for this test alone.
  host::BuildMachine(host::TMachine{});
  InitRealModeUnit();
  StartVideo();
  const TCellRect Whole = {{0, 0}, {ScreenWidth, ScreenHeight}};
  ScreenWriteText(0, 3, Whole, Line.c_str(), int32_t(Line.size()), 0x07);
  FlushScreen();
  host::TScreenFrame Frame;
  host::CaptureScreen(Frame);
  std::string Out;
  host::TRenderer Renderer;
  Renderer.Render(Frame, Out);
  StopVideo();

  std::string Glyphs;
  for (const char c : std::string(Primary.Label)) host::AppendGlyph(Glyphs, uint8_t(c));
  EXPECT_NE(Out.find(Glyphs), std::string::npos);
  EXPECT_EQ(Out.find("\x1B]"), std::string::npos);
  EXPECT_EQ(Out.find('\x07'), std::string::npos);
  EXPECT_EQ(Out.find(Primary.Label), std::string::npos);
  for (size_t at = Out.find('\x1B'); at != std::string::npos; at = Out.find('\x1B', at + 1))
    EXPECT_EQ(Out[at + 1], '[') << "an escape other than the renderer's own";
}

}  // namespace

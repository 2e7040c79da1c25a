// The sector view over 64 pattern sectors: the layout at every width that changes it, the
// drawn rows, typing hex nibbles and characters in each encoding, the record's end, Backspace,
// the caption, the kind switch and the encoding menu.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_draw.h"
#include "editor/sector_view_testing.h"
#include "platform/text/codepage.h"
#include "ui/menu.h"

namespace {

using sectortest::TSectorViewTest;

class SectorView : public TSectorViewTest<64> {
 protected:
  void SetUp() override {
    TSectorViewTest::SetUp();
    // The geometry of a 64-sector image: one head of 63 sectors.
    Disk->Geometry.Heads = 1;
    Disk->Geometry.SectorsPerTrack = 63;
  }
  void CursorTo(uint32_t Record, int32_t Item) { ASSERT_TRUE(View->SetPosition(Record, Item, 0, true)); }
  uint8_t Byte(int32_t i) const { return View->RecordBuffer[i]; }
};

TEST(SectorLayout, EveryWidthThatChangesIt) {
  const struct {
    int32_t Width;
    bool Text;
    TSectorLayout Want;
  } kCases[] = {
      // Hex: 4n + 6 cells at most, a blank before the offset from 4n + 8, one after it
      // while a cell is left over.
      {22, false, {4, 0, 5, 17}},
      {38, false, {8, 0, 5, 29}},
      {70, false, {16, 0, 5, 53}},
      {71, false, {16, 0, 5, 53}},
      {72, false, {16, 1, 6, 54}},
      {78, false, {16, 1, 7, 55}},
      {80, false, {16, 1, 7, 55}},
      // Text: n + 6 cells at most.
      {22, true, {16, 0, 5, 5}},
      {38, true, {32, 0, 5, 5}},
      {70, true, {64, 0, 5, 5}},
      {71, true, {64, 0, 5, 5}},
      {72, true, {64, 1, 6, 6}},
      {78, true, {64, 1, 7, 7}},
      {80, true, {64, 1, 7, 7}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Width) + (c.Text ? " text" : " hex"));
    const TSectorLayout L = SectorLayout(c.Width, c.Text);
    EXPECT_EQ(L.PerLine, c.Want.PerLine);
    EXPECT_EQ(L.HexGap, c.Want.HexGap);
    EXPECT_EQ(L.FirstItemX, c.Want.FirstItemX);
    EXPECT_EQ(L.TextColumn, c.Want.TextColumn);
  }
}

TEST_F(SectorView, RowsOfTheHexView) {
  ASSERT_NE(Make(80, 12), nullptr);
  View->RedrawAll();
  EXPECT_EQ(ScreenRow(0), " phys.sec:0         [CHS:0:0:1]");
  // Sector 0 starts with its number, 0 0 0 0; then the pattern.
  EXPECT_EQ(ScreenRow(1),
            " 0000: 00 00 00 00-04 05 06 07-08 09 0A 0B-0C 0D 0E 0F"
            " ....\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F");
  EXPECT_EQ(ScreenRow(2).substr(0, 20), " 0010: 10 11 12 13-1");
  // The offset column in the header colour, the bytes in the line colour, the cursor byte
  // (focused) on the cursor's background.
  EXPECT_EQ(AttrAt(1, 1), 0x8B);
  EXPECT_EQ(AttrAt(10, 1), 0x8F);
  View->Select();
  View->RedrawAll();
  EXPECT_EQ(AttrAt(7, 1), 0x0F);
  EXPECT_EQ(AttrAt(8, 1), 0x0F);
  EXPECT_EQ(AttrAt(10, 1), 0x8F);
  EXPECT_EQ(AttrAt(55, 1), 0x0F);  // and its text cell
  // The last sector of the first track is on head 0, the next one on cylinder 1.
  CursorTo(63, 0);
  View->RedrawAll();
  bool Found = false;
  for (int32_t y = 0; y < 12; ++y) Found |= ScreenRow(y) == " phys.sec:63        [CHS:1:0:1]";
  EXPECT_TRUE(Found);
}

TEST_F(SectorView, EndOfRecordsAfterTheLastSector) {
  ASSERT_NE(Make(80, 12), nullptr);
  CursorTo(63, 511);
  View->RedrawAll();
  EXPECT_EQ(ScreenRow(10).substr(0, 6), " 01F0:");
  EXPECT_EQ(ScreenRow(11), " [End of records]");
}

TEST_F(SectorView, TextViewInUnicodeShowsTwoBytesACharacter) {
  SetTextEncoding(&UnicodeCodePage);
  ASSERT_NE(Make(80, 12, vkText), nullptr);
  EXPECT_EQ(View->ItemCount(0), 256);
  EXPECT_EQ(View->LineCount(0), 4);  // 64 characters a line
  View->RedrawAll();
  // Units 0000h, 0000h, 0504h, 0706h ...: none of them a character of code page 866.
  EXPECT_EQ(ScreenRow(1).substr(0, 9), " 0000: ..");
  EXPECT_EQ(ScreenRow(2).substr(0, 6), " 0080:");
}

TEST_F(SectorView, HexDigitsFillHighThenLowNibble) {
  ASSERT_NE(Make(), nullptr);
  EditOn();
  CursorTo(0, 5);
  Type("4");
  EXPECT_EQ(Byte(5), 0x45);
  EXPECT_EQ(View->CurrentItem(), 5);
  EXPECT_EQ(View->Cursor.X, 7 + 3 * 5 + 1);
  Type("a");
  EXPECT_EQ(Byte(5), 0x4A);
  EXPECT_EQ(View->CurrentItem(), 6);
  EXPECT_EQ(View->Cursor.X, 7 + 3 * 6);
  EXPECT_TRUE(View->Modified);
  // The second digit of the record's last byte leaves the cursor on it.
  CursorTo(0, 511);
  Type("7f");
  EXPECT_EQ(Byte(511), 0x7F);
  EXPECT_EQ(View->CurrentRecord(), 0u);
  EXPECT_EQ(View->CurrentItem(), 511);
}

TEST_F(SectorView, CharactersInEachEncoding) {
  const struct {
    const char* Name;
    const TCodePage* Page;
    uint8_t Kind;
    int32_t Item;
    uint8_t Typed;                // a code page 866 character
    std::vector<uint8_t> Stored;  // at the item's byte
    int32_t NextItem;
  } kCases[] = {
      {"OEM-DOS hex: not a digit", nullptr, vkHex, 10, 'G', {0x47}, 11},
      {"CP-1251 text", &Win1251CodePage, vkText, 10, 0x80 /* А */, {0xC0}, 11},
      {"Unicode text", &UnicodeCodePage, vkText, 10, 'A', {0x41, 0x00}, 11},
      {"Unicode hex: a unit of two bytes", &UnicodeCodePage, vkHex, 10, 0x80, {0x10, 0x04}, 11},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    SetTextEncoding(c.Page);
    ASSERT_NE(Make(80, 12, c.Kind), nullptr);
    EditOn();
    CursorTo(0, c.Item);
    const int32_t At = View->ItemOffset(0, c.Item);
    Key(0x02, c.Typed);
    for (size_t i = 0; i < c.Stored.size(); ++i) EXPECT_EQ(Byte(At + int32_t(i)), c.Stored[i]) << i;
    EXPECT_EQ(Byte(At + int32_t(c.Stored.size())), Pattern(0)[size_t(At) + c.Stored.size()]);
    EXPECT_EQ(View->CurrentItem(), c.NextItem);
  }
}

TEST_F(SectorView, UnicodeUnitOnTheLastByteIsNotStored) {
  SetTextEncoding(&UnicodeCodePage);
  ASSERT_NE(Make(80, 12, vkHex), nullptr);
  EditOn();
  CursorTo(0, 511);
  Type("Z");
  // Two bytes do not fit before the record's end: nothing changes.
  EXPECT_EQ(Byte(511), 0xFF);
  EXPECT_FALSE(View->Modified);
  EXPECT_EQ(View->CurrentItem(), 511);
  // One byte before the end the unit fits.
  CursorTo(0, 510);
  Type("Z");
  EXPECT_EQ(Byte(510), 'Z');
  EXPECT_EQ(Byte(511), 0x00);
  EXPECT_TRUE(View->Modified);
}

TEST_F(SectorView, TypingNeedsEditMode) {
  ASSERT_NE(Make(), nullptr);
  TEventRecord Event = view_testing::KeyEvent(0x1E, 'a');
  View->HandleEvent(Event);
  EXPECT_EQ(Event.Kind, 0u);  // consumed all the same
  EXPECT_EQ(Byte(0), 0x00);
  EXPECT_FALSE(View->Modified);
}

TEST_F(SectorView, BackspaceRestoresTheByteAsRead) {
  ASSERT_NE(Make(), nullptr);
  EditOn();
  CursorTo(0, 20);
  Type("9");  // the high nibble only: the cursor stays on the byte
  ASSERT_EQ(Byte(20), 0x94);
  Key(scBackspace, 0x08);
  EXPECT_EQ(Byte(20), 0x14);
  EXPECT_TRUE(View->Modified);
  EXPECT_EQ(View->CurrentItem(), 19);  // one item back
  // Item 0 keeps the cursor.
  CursorTo(0, 0);
  Type("E");
  Key(scBackspace, 0x08);
  EXPECT_EQ(Byte(0), 0x00);
  EXPECT_EQ(View->CurrentItem(), 0);
}

TEST_F(SectorView, TitleNamesTheEncodingAndTheByte) {
  ASSERT_NE(Make(), nullptr);
  char Title[64];
  View->GetTitle(Title, 40);
  EXPECT_STREQ(Title, "OEM-DOS (=0  |+0  )");
  CursorTo(0, 255);
  View->GetTitle(Title, 40);
  EXPECT_STREQ(Title, "OEM-DOS (=255|-1  )");
  View->GetTitle(Title, 7);
  EXPECT_STREQ(Title, "OEM-DOS");
  SetTextEncoding(&Win1251CodePage);
  CursorTo(0, 0x85);
  View->GetTitle(Title, 40);
  EXPECT_STREQ(Title, "CP-1251 (=133|-123)");
}

TEST_F(SectorView, KindSwitchKeepsTheCursorByte) {
  SetTextEncoding(&UnicodeCodePage);
  ASSERT_NE(Make(), nullptr);
  CursorTo(2, 101);
  Command(cmdViewText);
  EXPECT_EQ(View->Ref.ViewKind, vkText);
  EXPECT_EQ(LastHexTextKind, vkText);
  EXPECT_EQ(View->CurrentRecord(), 2u);
  EXPECT_EQ(View->CurrentItem(), 50);  // the character holding byte 101
  EXPECT_EQ(View->ItemsPerLine, 64);
  Command(cmdViewHex);
  EXPECT_EQ(View->CurrentItem(), 100);
  EXPECT_EQ(View->ItemsPerLine, 16);
}

TEST_F(SectorView, EncodingMenuChoosesAndMarks) {
  BuildEncodingMenu();
  ASSERT_NE(EncodingMenu, nullptr);
  ASSERT_NE(Make(), nullptr);
  // The menu opens on the current encoding; Down, Enter takes the next one.
  Answer({scDown, scEnter});
  EXPECT_TRUE(ChooseTextEncoding(View));
  EXPECT_EQ(CurrentEncoding, &Win1251CodePage);
  EXPECT_EQ(CharShift, 0);
  EXPECT_TRUE(Queued(cmdEncodingChanged));
  EventQueueCount = 0;
  Answer({scDown, scEnter});
  EXPECT_TRUE(ChooseTextEncoding(View));
  EXPECT_EQ(CurrentEncoding, &UnicodeCodePage);
  EXPECT_EQ(CharShift, 1);
  // Esc changes nothing; the menu showed the current encoding checked.
  EventQueueCount = 0;
  Answer({scEsc});
  EXPECT_FALSE(ChooseTextEncoding(View));
  EXPECT_TRUE(FindMenuItem(EncodingMenu, 3, false)->Flags & miChecked);
  EXPECT_FALSE(FindMenuItem(EncodingMenu, 2, false)->Flags & miChecked);
  EXPECT_EQ(CurrentEncoding, &UnicodeCodePage);
  EXPECT_FALSE(Queued(cmdEncodingChanged));
}

TEST_F(SectorView, LineMarksDataBlockAndChangedBytes) {
  ASSERT_NE(Make(), nullptr);
  View->Select();
  uint8_t Shown[512], AsRead[512];
  for (int32_t i = 0; i < 512; ++i) Shown[i] = AsRead[i] = uint8_t(i);
  Shown[2] = 0x99;
  // The object's data ends at byte 12 (a resident value in its record); a block covers
  // bytes 4-5.
  const TRecordDrawInfo Info{512, Shown, AsRead, 0, 0, 12};
  View->BlockStart = {0, 4};
  View->BlockEnd = {0, 6};
  TCell Row[80];
  FillCells(Row, ' ', 0x8F, 80);
  View->DrawLine(0, 0, 0x8F, Info, Row, 80);
  const auto AttrOfHex = [&](int32_t j) { return uint8_t(Row[7 + 3 * j] >> 8); };
  const auto AttrOfText = [&](int32_t j) { return uint8_t(Row[55 + j] >> 8); };
  EXPECT_EQ(AttrOfHex(0), 0x8F);
  EXPECT_EQ(AttrOfHex(2), 0x8E);  // changed
  EXPECT_EQ(uint8_t(Row[7 + 6]), '9');
  EXPECT_EQ(AttrOfHex(4), 0x70);                      // the block
  EXPECT_EQ(uint8_t(Row[7 + 3 * 4 + 2] >> 8), 0x70);  // between two block bytes
  EXPECT_EQ(AttrOfHex(12), 0x87);                     // past the data: dimmed
  EXPECT_EQ(AttrOfText(12), 0x87);
  EXPECT_EQ(AttrOfText(0), 0x8F);
  EXPECT_EQ(uint8_t(Row[55]), '.');  // code 0
}

}  // namespace

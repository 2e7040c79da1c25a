/*
 * Checks how text becomes cells: the limits of the cell-row functions, the measuring and breaking
 * of lines, and the clipped writers on a real screen buffer. The first tests need only local
 * arrays and strings. The ScreenWriters tests start an 80x25 screen and fill it with dots in
 * attribute 0x1F, so a cell that no writer touched reads 0x1F2E. They look at ScreenBuffer alone
 * and leave text memory to other tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/screen.h"
#include "platform/screen/screen_testing.h"

namespace {

using namespace screen_testing;

TEST(ScreenCellRows, CountsAreResolvedCutAndBoundedByTheText) {
  const std::string Long(200, 'x');
  struct {
    const char* Text;
    int32_t Count;
    int32_t Written;
  } kCases[] = {
      {"hello", -1, 5},                         // -1 is the text's length, resolved before anything else
      {Long.c_str(), -1, 132},                  // then cut to 132
      {Long.c_str(), 150, 132}, {"hi", 10, 2},  // never past the text's end
      {"hello", 0, 0},          {"hello", -2, 0},
  };
  for (const auto& c : kCases) {
    // Eight cells more than the 132 column limit, so that a write past the limit would be seen
    // instead of leaving the array.
    TCell Cells[140];
    FillCells(Cells, '.', 0x07, 140);
    PutTextCells(Cells, c.Text, c.Count, 0x1F);
    // Counts the leading cells that hold the text in the new attribute. For "hi" with a count of
    // 10 it stops at 2: the text's NUL would make 0x1F00, but the cell still holds 0x072E.
    int32_t Written = 0;
    while (Written < 140 && Cells[Written] == TCell(0x1F00 | uint8_t(c.Text[Written]))) ++Written;
    EXPECT_EQ(Written, c.Written) << c.Count;
    EXPECT_EQ(Cells[Written], 0x072E) << "the cells after it are untouched";
  }
}

TEST(ScreenCellRows, StringsAndBytes) {
  TCell Cells[300] = {};
  // Length byte 3, then the three characters, one of them zero.
  const uint8_t Str[] = {3, 'a', 0, 'b'};
  PutStrCells(Cells, Str, 0x2F);
  EXPECT_EQ(Cells[0], 0x2F61);
  EXPECT_EQ(Cells[1], 0x2F00) << "a string's bytes are all characters";
  EXPECT_EQ(Cells[2], 0x2F62);
  uint8_t Bytes[250];
  for (int I = 0; I < 250; ++I) Bytes[I] = uint8_t(I);
  // Byte 249 is 0xF9 and only 07 of the attribute 0x1F07 is used, which gives 0x07F9.
  PutBytesCells(Cells, Bytes, 0x1F07, 250);
  EXPECT_EQ(Cells[249], 0x07F9) << "no 132 limit; the attribute's low byte";
  FillCells(Cells, 'z', 0x4E, 0);
  // A count of 0 leaves the cell as the call before wrote it: character 0 in attribute 07.
  EXPECT_EQ(Cells[0], 0x0700);
}

// As the cases show, flag 1 leaves out hot marks, 2 breaks at blanks and 4 wraps lines, so 6 is
// wrapping at blanks. In the quoted case with width 6, the first line is "say" because the blank
// between 'a' and 'b' is quoted; the second is the quoted part, 5 wide, and the third is "c".
TEST(ScreenMeasureText, LinesAndWidestLine) {
  struct {
    const char* Text;
    uint16_t Flags;
    int32_t Width;
    int32_t Widest, Lines;
  } kCases[] = {
      {"AAAAAAAA\rBBBBBBBB", 6, 66, 8, 2},
      {"AAAAAAAA\rBBBBBBBB", 1, 66, 17, 1},  // without wrapping the CR is a counted character
      {"", 6, 66, 0, 0},
      {nullptr, 6, 66, 0, 0},
      {"&File", 1, 0, 4, 1},
      {"a&&b", 1, 0, 2, 1},           // "&&" counts nothing
      {"one two three", 6, 5, 5, 3},  // breaks after "one" and "two"
      {"abcdefgh", 4, 3, 3, 3},       // no break points: cut at the width
      {"ab", 4, 0, 1, 2},             // a first character wider than the width keeps its line
      {"say \"a b\" c", 6, 6, 5, 3},  // never inside quotes; a re-walked quote does not flip twice
      {"\x03"
       "ab\r\x03"
       "cde",
       4, 66, 3, 2},  // centring marks are not counted
      {"abc\r", 4, 66, 3, 1},
  };
  for (const auto& c : kCases) {
    // Starting from -1 shows that both results are set for null and empty text too.
    int32_t Widest = -1, Lines = -1;
    MeasureText(c.Text, c.Flags, c.Width, Widest, Lines);
    EXPECT_EQ(Widest, c.Widest) << (c.Text ? c.Text : "nil") << " flags " << c.Flags;
    EXPECT_EQ(Lines, c.Lines) << (c.Text ? c.Text : "nil") << " flags " << c.Flags;
  }
}

// Index counts characters of the source, Columns what they take up on the screen. "&&ab&c" has 6
// characters but only 4 columns when marks are hot. The centred text ends at index 3 and still
// reports all 10 columns.
TEST(ScreenFindLineBreak, WhereTheFirstLineEnds) {
  struct {
    const char* Text;
    int32_t Length;
    bool Hot;
    int32_t Width;
    int32_t Index, Columns;
    bool Outside;
  } kCases[] = {
      {"a \"b c\" d", 0, false, 4, 1, 1, true},  // at the first blank, not the quoted one
      {"ab\rcd", 0, false, 10, 2, 2, true},
      {"&&ab&c", 0, true, 10, 6, 4, true},  // "&&" is one column, "&c" one
      {"&&ab&c", 0, false, 10, 6, 6, true},
      {"abcdef", 0, false, 4, 4, 4, true},  // at the overflowing character
      {"abc&def", 0, true, 3, 3, 3, true},  // ... its hot mark included
      {"abcdef", 3, false, 10, 3, 3, true},
      {"\x03"
       "ab",
       0, false, 10, 3, 10, true},  // a centred line takes the width
      {"", 0, false, 10, 0, 0, true},
      {"x", 0, false, 0, 1, 1, true},  // a lone wide character still ends a line
      {"ab \"cd", 0, false, 10, 6, 6, false},
  };
  for (const auto& c : kCases) {
    int32_t Columns = -1;
    // Starts as the opposite of the expected value, so a function that never sets it fails.
    bool Outside = !c.Outside;
    EXPECT_EQ(FindLineBreak(c.Text, c.Length, c.Hot, c.Width, Columns, Outside), c.Index) << c.Text;
    EXPECT_EQ(Columns, c.Columns) << c.Text;
    EXPECT_EQ(Outside, c.Outside) << c.Text;
  }
  // "ab cd" after its length byte. With width 3 the 'c' overflows, and the break goes back to the
  // blank at index 2, counted from the first character and not from the length byte.
  const uint8_t Str[] = {5, 'a', 'b', ' ', 'c', 'd'};
  const uint8_t Empty[] = {0};
  int32_t Columns = -1;
  bool Outside = false;
  EXPECT_EQ(FindLineBreakStr(Str, false, 3, Columns, Outside), 2);
  EXPECT_EQ(Columns, 2);
  EXPECT_EQ(FindLineBreakStr(Empty, false, 3, Columns, Outside), 0);
  // Columns held 2 from the call before, so 0 proves that an empty string resets it.
  EXPECT_EQ(Columns, 0);
  EXPECT_EQ(HotTextWidth("&File"), 4);
  EXPECT_EQ(HotTextWidth("a\rbcd"), 1);
  EXPECT_EQ(HotTextWidth("\x03"
                         "ab"),
            2)
      << "the width of the text, not of the line it is centred in";
}

class ScreenWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    Build(ScreenMachine(80, 25));
    StartVideo();
    // Stops the set-up here if the video did not start, before the fill writes through the
    // pointer.
    ASSERT_NE(ScreenBuffer, nullptr);
    FillCells(ScreenBuffer, '.', 0x1F, ScreenWidth * ScreenHeight);
  }
  void TearDown() override { StopVideo(); }

  // Row 0 from column 0 as characters and attribute classes: N normal, H hot, . untouched.
  void ExpectRow(const std::string& Chars, const std::string& Kinds, uint8_t Normal, uint8_t Hot) {
    // Kinds sets how many columns are compared, so Chars must be at least as long. A '.' in Kinds
    // expects the attribute of the fill, and Chars then needs a '.' in the same place.
    for (size_t I = 0; I < Kinds.size(); ++I) {
      const TCell Cell = ScreenBuffer[I];
      const uint8_t Attr = Kinds[I] == 'N' ? Normal : Kinds[I] == 'H' ? Hot : 0x1F;
      EXPECT_EQ(Cell, TCell(Attr << 8 | uint8_t(Chars[I]))) << "column " << I;
    }
  }
  const TCellRect Whole = {{0, 0}, {80, 25}};
};

TEST_F(ScreenWriters, WriteTextCutsAt132AndClips) {
  std::string Long;
  // Neighbouring characters differ and the pattern repeats only after 64, the number of columns
  // that are visible in the first check, so a shift by fewer columns shows.
  for (int I = 0; I < 200; ++I) Long += char('0' + I % 64);
  // From column -68 on, characters 68..131 land on columns 0..63; nothing beyond the 132nd.
  ScreenWriteText(-68, 0, Whole, Long.c_str(), 200, 0x70);
  // 132 - 68 = 64 columns are written. Columns 64 to 79 keep their dots although the text has 200
  // characters.
  for (int Col = 0; Col < 80; ++Col) {
    EXPECT_EQ(ScreenBuffer[Col], Col < 64 ? TCell(0x7000 | uint8_t(Long[Col + 68])) : 0x1F2E) << Col;
  }
  // The text starts at column 0 but the clip covers columns 2 to 4, so only "cde" appears, each
  // letter in the column it would have without a clip.
  ScreenWriteText(0, 1, {{2, 1}, {5, 2}}, "abcdefg", 0, 0x70);
  EXPECT_EQ(ScreenBuffer[80 + 1], 0x1F2E);
  EXPECT_EQ(ScreenBuffer[80 + 2], 0x7063);
  EXPECT_EQ(ScreenBuffer[80 + 4], 0x7065);
  EXPECT_EQ(ScreenBuffer[80 + 5], 0x1F2E);
  // The clip's lower edge is exclusive, so row 3 is the first one outside it.
  ScreenWriteText(0, 3, {{0, 1}, {80, 3}}, "abc", 0, 0x70);
  EXPECT_EQ(ScreenBuffer[3 * 80], 0x1F2E) << "a row outside the clip";
  ScreenWriteText(0, 2, Whole, "ab", 10, 0x10E);
  EXPECT_EQ(ScreenBuffer[2 * 80], 0x1E61) << "10Eh keeps the background of 1Fh";
  EXPECT_EQ(ScreenBuffer[2 * 80 + 2], 0x1F2E) << "the text ends before the length";
}

TEST_F(ScreenWriters, HotTextMarksTheLetterAfterTheAmpersand) {
  struct {
    const char* Text;
    int32_t Length;
    const char* Chars;
    const char* Kinds;
  } kCases[] = {
      {"&File", 0, "File.", "HNNN."}, {"a&&b", 0, "a&b.", "NNN."}, {"ab&", 0, "ab.", "NN."}, {"&&&x", 0, "&x.", "NH."},
      {"&File", 3, "Fi.", "HN."},     {"&File", -1, ".", "."},  // only 0 means the text's length
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    // Without a fresh row, letters of a longer earlier case would stand where this one expects
    // dots.
    FillCells(ScreenBuffer, '.', 0x1F, 80);
    // The high half, 0x4E, is the hot attribute and the low half, 0x70, the normal one.
    ScreenWriteHotText(0, 0, Whole, c.Text, c.Length, 0x004E0070);
    ExpectRow(c.Chars, c.Kinds, 0x70, 0x4E);
  }
  FillCells(ScreenBuffer, '.', 0x1F, 80);
  // Over the fill's 0x1F, the background 1 stays and the low digits come from the two attributes:
  // 0x1E for normal, 0x14 for hot.
  ScreenWriteHotText(0, 0, Whole, "&ab", 0, 0x0004010E);
  ExpectRow("ab", "HN", 0x1E, 0x14);  // bit 100h of the normal attribute: both keep the background
  const uint8_t Str[] = {4, '&', 'x', 0, 'y'};
  ScreenWriteHotStr(0, 0, Whole, Str, 0x004E0070);
  // The length is given because the string holds a zero character, at which a plain literal would
  // end.
  ExpectRow(std::string("x\0y", 3), "HNN", 0x70, 0x4E);
  const uint8_t Empty[] = {0};
  ScreenWriteStr(0, 0, Whole, Empty, 0x07);
  // The empty string wrote nothing, so the 'x' of the call before is still there.
  ExpectRow("x", "H", 0x70, 0x4E);
}

TEST_F(ScreenWriters, RepeatTextPadsAShortTextAndFillsEveryRow) {
  // Columns 1 to 6 of rows 2 to 4: three letters and three blanks in each row, with the dots of
  // columns 0 and 7 left on either side.
  ScreenRepeatText({{1, 2}, {7, 5}}, "abc", 0x30);
  ScreenRepeatText({{10, 2}, {14, 3}}, "abcdefgh", 0x30);
  for (int32_t Row = 2; Row < 5; ++Row) {
    std::string Got;
    for (int32_t Col = 0; Col < 8; ++Col) Got += char(ScreenBuffer[Row * 80 + Col] & 0xFF);
    EXPECT_EQ(Got, ".abc   .") << Row;
    // The last padding blank carries the new attribute too.
    EXPECT_EQ(ScreenBuffer[Row * 80 + 6] >> 8, 0x30);
  }
  // A rectangle 4 wide takes "abcd" of the longer text: 'd' (0x64) is in column 13, and column 14,
  // the exclusive edge, keeps its dot.
  EXPECT_EQ(ScreenBuffer[2 * 80 + 13], 0x3064);
  EXPECT_EQ(ScreenBuffer[2 * 80 + 14], 0x1F2E);
  EXPECT_EQ(ScreenBuffer[5 * 80 + 1], 0x1F2E);
}

}  // namespace

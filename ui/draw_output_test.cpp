// The region's output operations, painted by a view on the desktop and read back from text
// memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/desktop.h"
#include "ui/draw_region.h"
#include "ui/menu.h"
#include "ui/view_testing.h"

using view_testing::Rect;

namespace {

// A view at the screen's top-left whose Draw first fills its extent with 'x' in 40h, then
// runs the test's painting.
class TPaintView : public TView {
 public:
  // Called at the end of each Draw, so a callback that captures by reference needs its captures
  // alive for as long as the view can be redrawn.
  std::function<void(TDrawRegion&)> Paint;
  // Region.CursorPos as the last Draw left it. It is a screen cell, and equals a view cell here
  // because the view starts at (0, 0).
  TCellPoint CursorSeen{};
  void Draw(TDrawRegion& Region) override {
    // The attribute is the high byte and the character the low byte, so an untouched cell reads
    // back as 'x' with 40h.
    const TCell Cell = 0x4000 | 'x';
    std::vector<TCell> Row(size_t(Size.X), Cell);
    Region.WriteCellRow(0, 0, Size.X, Size.Y, Row.data());
    if (Paint) Paint(Region);
    // Copied before Draw returns, since the region is reset when it is next acquired.
    CursorSeen = Region.CursorPos;
  }
};

class Output : public view_testing::DesktopTest {
 protected:
  // Paints by inserting the view, so the callback has to be set before Insert for the screen to be
  // readable on return. The caller gets the view back to inspect it or to take it off the desktop.
  TPaintView* Paint(std::function<void(TDrawRegion&)> Painting, const TCellRect& Bounds = Rect(0, 0, 20, 5)) {
    TPaintView* View = NewObject<TPaintView>(Bounds);
    View->Paint = std::move(Painting);
    Desktop.Insert(View);
    return View;
  }
  // Two hex digits and a blank per cell of [From, To), so expected strings end in a blank. AttrAt
  // takes the column first, unlike RowText and this helper.
  std::string Attrs(int32_t Row, int32_t From, int32_t To) const {
    std::string Text;
    // Two digits, the blank and the terminating null.
    char Hex[4];
    for (int32_t Col = From; Col < To; ++Col) {
      std::snprintf(Hex, sizeof Hex, "%02X ", AttrAt(Col, Row));
      Text += Hex;
    }
    return Text;
  }
};

TEST_F(Output, WriteTextFillsCentresOrKeepsTheBackground) {
  struct TCase {
    const char* Name;
    uint32_t Colour;
    // The centring 03h stands in a literal of its own: in "\x03ab" the letters a and b would be
    // read as further hex digits of the escape.
    const char* Text;
    int32_t Length;
    std::string Chars;  // columns 0..11 of row 0, the text's rect being 1..11
    std::string Attrs;
  } Cases[] = {
      {"plain: the rest of the rect is filled", 0x1E, "abc", 0, "xabc       x", "40 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E 40 "},
      {"a length cuts the text", 0x1E, "abcdef", 2, "xab        x", "40 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E 40 "},
      {"centred: the margins are left alone", 0x1E,
       "\x03"
       "ab",
       0, "xxxxxabxxxxx", "40 40 40 40 40 1E 1E 40 40 40 40 40 "},
      {"transparent: no fill, each cell keeps its background", KeepBackgroundAttr | 0x0E, "abc", 0, "xabcxxxxxxxx",
       "40 4E 4E 4E 40 40 40 40 40 40 40 40 "},
      {"too long: cut at the rect", 0x1E, "abcdefghijklmnop", 0, "xabcdefghijx",
       "40 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E 40 "},
  };
  // The centred case starts at (1 + 11 - 2) div 2 = 5. The transparent one puts foreground 0Eh on
  // background 40h, giving 4Eh.
  for (const TCase& Case : Cases) {
    TPaintView* View = Paint([&](TDrawRegion& Region) {
      Region.Colour = Case.Colour;
      // The rect is three rows high, so that a write spilling past its first row would show in row
      // 1.
      Region.WriteText(Rect(1, 0, 11, 3), Case.Text, Case.Length);
    });
    EXPECT_EQ(RowText(0, 0, 12), Case.Chars) << Case.Name;
    EXPECT_EQ(Attrs(0, 0, 12), Case.Attrs) << Case.Name;
    EXPECT_EQ(RowText(1, 0, 12), "xxxxxxxxxxxx") << Case.Name << ": one line only";
    // Delete only takes the view off the desktop and the test frees it. Both happen before Case
    // goes out of scope, as the callback refers to it, and the next case starts on a fresh
    // background.
    Desktop.Delete(View);
    delete View;
  }
}

TEST_F(Output, HotTextsMarkTheirLetterAndCentreByTheirShownWidth) {
  Paint([](TDrawRegion& Region) {
    Region.Colour = MakeRegionColour(0x70, 0x74);
    Region.WriteHotText(Rect(0, 0, 8, 1), "&Open");
    // The '&' takes no cell: counted in the width, it would move the start to (0 + 10 - 3) div 2 =
    // 3.
    Region.WriteHotText(Rect(0, 1, 10, 2),
                        "\x03"
                        "&No");
  });
  EXPECT_EQ(RowText(0, 0, 9), "Open    x");
  EXPECT_EQ(Attrs(0, 0, 4), "74 70 70 70 ");
  EXPECT_EQ(Attrs(0, 4, 9), "70 70 70 70 40 ");
  EXPECT_EQ(RowText(1, 0, 10), "xxxxNoxxxx") << "(0 + 10 - 2) div 2 = 4";
  EXPECT_EQ(AttrAt(4, 1), 0x74);
}

TEST_F(Output, WrappedTextBreaksAtBlanksAndLineEndsAndStopsAtTheBottom) {
  Paint([](TDrawRegion& Region) {
    Region.Colour = 0x1F;
    // "one two three" needs 13 columns of the 10, so it breaks before "three"; the CR then ends
    // that line early. "four five" takes 9, and "six seven" is dropped because the third row is
    // the last.
    Region.WriteWrapped(Rect(0, 0, 10, 3), "one two three\rfour five six seven");
  });
  EXPECT_EQ(RowText(0, 0, 11), "one two   x");
  EXPECT_EQ(RowText(1, 0, 11), "three     x");
  EXPECT_EQ(RowText(2, 0, 11), "four five x");
  EXPECT_EQ(RowText(3, 0, 11), "xxxxxxxxxxx") << "below the rect";
}

TEST_F(Output, BoxesCarryACentredTitleCutToTheWidthLessFour) {
  struct TCase {
    const char* Name;
    TCellRect Box;
    int32_t Margin;
    const char* Title;
    std::vector<std::string> Rows;  // columns 0..9 of rows 0..3
  } Cases[] = {
      {"width 5: one title character",
       Rect(0, 0, 5, 3),
       1,
       "Long",
       {"\xC9 L \xBBxxxxx", "\xBAxxx\xBAxxxxx", "\xC8\xCD\xCD\xCD\xBCxxxxx", "xxxxxxxxxx"}},
      {"margin: blanks outside the sides",
       Rect(0, 0, 8, 3),
       2,
       nullptr,
       {" \xC9\xCD\xCD\xCD\xCD\xBB xx", " \xBAxxxx\xBA xx", " \xC8\xCD\xCD\xCD\xCD\xBC xx", "xxxxxxxxxx"}},
      {"width 4: no title",
       Rect(0, 0, 4, 2),
       1,
       "T",
       {"\xC9\xCD\xCD\xBBxxxxxx", "\xC8\xCD\xCD\xBCxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx"}},
      {"a title in a wide box",
       Rect(0, 0, 10, 2),
       1,
       "Ab",
       {"\xC9\xCD\xCD Ab \xCD\xCD\xBB", "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", "xxxxxxxxxx", "xxxxxxxxxx"}},
  };
  // The title limit is width - 4: one character at width 5, none at width 4. "Ab" in width 10
  // starts at (0 + 10 - 2) div 2 = 4 with a blank on each side. The inside of a box keeps its 'x'
  // cells.
  for (const TCase& Case : Cases) {
    TPaintView* View = Paint([&](TDrawRegion& Region) {
      Region.Colour = 0x8F;
      Region.DrawBox(Case.Box, Case.Margin, DoubleLineBox, Case.Title);
    });
    // All four rows are compared, so those below a box of two or three rows must be unchanged.
    for (int32_t Row = 0; Row < 4; ++Row) EXPECT_EQ(RowText(Row, 0, 10), Case.Rows[size_t(Row)]) << Case.Name;
    EXPECT_EQ(AttrAt(1, 0), 0x8F) << Case.Name;
    Desktop.Delete(View);
    delete View;
  }
}

TEST_F(Output, RaisedButtonsCastTheirOwnShadowAndPressedOnesShiftRight) {
  TPaintView* View = Paint([](TDrawRegion& Region) {
    // The last column and the bottom row belong to the shadow, leaving a face 7 wide: the caption
    // starts at (0 + 7 - 2) div 2 = 2. Only this button asks for the cursor, so the two drawn
    // later must leave it there.
    Region.DrawButton(Rect(0, 0, 8, 2), MakeRegionColour(0xF0, 0xF4), "&Ok", bsRaised | bsCursorAtText);
    Region.DrawButton(Rect(10, 0, 18, 2), MakeRegionColour(0xF0, 0xF4), "&Ok", bsPressed);
    Region.DrawButton(Rect(0, 3, 6, 4), MakeRegionColour(0xF0, 0xF4), "A", bsRaised);
  });
  EXPECT_EQ(RowText(0, 0, 8), "  Ok   \xDC");
  EXPECT_EQ(Attrs(0, 0, 8), "F0 F0 F4 F0 F0 F0 F0 70 ");
  EXPECT_EQ(RowText(1, 0, 8), " \xDF\xDF\xDF\xDF\xDF\xDF\xDF");
  EXPECT_EQ(Attrs(1, 0, 2), "70 70 ");
  EXPECT_EQ(View->CursorSeen.X, 2) << "the caption's first cell";
  EXPECT_EQ(View->CursorSeen.Y, 0);

  EXPECT_EQ(RowText(0, 10, 18), "   Ok   ");
  // The face moves one column right, which puts the hot letter at column 13 instead of 12.
  EXPECT_EQ(Attrs(0, 10, 18), "70 F0 F0 F4 F0 F0 F0 F0 ") << "the left column in background 7";
  EXPECT_EQ(Attrs(1, 10, 18), "70 70 70 70 70 70 70 70 ") << "the bottom row in background 7";

  EXPECT_EQ(RowText(3, 0, 6), "  A   ") << "one row: a blank in the right column";
  EXPECT_EQ(AttrAt(5, 3), 0x70);
}

TEST_F(Output, TitleBarsShowTheirStateAndMenuBarsTheirItems) {
  // Each item takes its successor as the last argument, so the list is built from the end.
  TMenu* Menu =
      CreateMenu(CreateMenuItem("&File", nullptr, 0, 1, 0,
                                CreateMenuSeparator(CreateMenuItem(
                                    "&Edit", nullptr, 0, 2, 0, CreateMenuItem("&Tools", nullptr, 0, 3, 0, nullptr)))));
  // The painting dereferences Menu, so the test stops here without one.
  ASSERT_NE(Menu, nullptr);
  // Makes item 2, "Edit", the one the bar draws highlighted.
  SetMenuLastUsed(Menu, FindMenuItem(Menu, 2, false));
  Paint(
      [&](TDrawRegion& Region) {
        Region.DrawTitleBar(Rect(0, 0, 20, 1), "Title", woClosable | woMaximizable, true);
        Region.DrawTitleBar(Rect(0, 1, 20, 2),
                            "\x03"
                            "Mid",
                            0, false);
        Region.DrawMenuBar(Rect(0, 2, 16, 3), *Menu);
      },
      Rect(0, 0, 30, 5));
  EXPECT_EQ(RowText(0, 0, 21), " Title              x") << "no title buttons at a metric of one row";
  EXPECT_EQ(AttrAt(0, 0), TitleActiveAttr);
  EXPECT_EQ(AttrAt(19, 0), TitleActiveAttr);
  EXPECT_EQ(RowText(1, 0, 20), "        Mid         ");
  EXPECT_EQ(AttrAt(9, 1), TitleInactiveAttr);
  EXPECT_EQ(RowText(2, 0, 17), " File  Edit  Toox") << "the separator takes no room; cut at the right edge";
  // " File " fills columns 0 to 5. The highlight starts with the blank before "Edit" at column 6
  // and ends with the one after it at column 11.
  EXPECT_EQ(Attrs(2, 0, 7), "F0 F4 F0 F0 F0 F0 0F ");
  EXPECT_EQ(Attrs(2, 7, 13), "0C 0F 0F 0F 0F F0 ");
  DisposeMenu(Menu);
}

}  // namespace

// Painting view trees on the real screen path: regions, the screen buffer, the flush and the
// adapter's text memory of the virtual PC.
#include <gtest/gtest.h>

#include "ui/desktop.h"
#include "ui/draw_region.h"
#include "ui/view.h"
#include "ui/view_testing.h"

using view_testing::Rect;
using view_testing::TProbeView;

namespace {

constexpr uint8_t DesktopAttr = 0x80;  // background 8 under the region's default colour
constexpr uint8_t BackAttr = 0x1F;
constexpr uint8_t FrontAttr = 0x2F;

// Each test starts on a fresh desktop with no views inserted. The checks read two places: CharAt
// and AttrAt see text memory after a flush, while MarkBuffer and the Painted counts see the screen
// buffer and tell which cells a painting wrote.
class Painting : public view_testing::DesktopTest {
 protected:
  // A behind B; B casts a shadow that falls on A.
  void BuildOverlap() {
    // Back goes in first because the last view inserted takes index 0, the front. Both views are
    // selectable, so Front ends up as the desktop's Current.
    Back = TProbeView::MakeSelectable(Rect(10, 5, 50, 20), 'A', BackAttr);
    Front = TProbeView::MakeSelectable(Rect(20, 8, 40, 14), 'B', FrontAttr);
    Front->Options |= voShadow;
    Desktop.Insert(Back);
    Desktop.Insert(Front);
  }
  // Area is half-open, as rectangles are elsewhere. ASSERT_EQ returns from this helper at the
  // first wrong cell but does not end the calling test, so a later ExpectCells still reports its
  // own area.
  void ExpectCells(const TCellRect& Area, uint8_t Ch, uint8_t Attr, const char* What) {
    for (int32_t Y = Area.A.Y; Y < Area.B.Y; ++Y) {
      for (int32_t X = Area.A.X; X < Area.B.X; ++X) {
        ASSERT_EQ(CharAt(X, Y), Ch) << What << " at " << X << "," << Y;
        ASSERT_EQ(AttrAt(X, Y), Attr) << What << " at " << X << "," << Y;
      }
    }
  }

  TProbeView* Back = nullptr;
  TProbeView* Front = nullptr;
};

TEST_F(Painting, TheDesktopFillsTheScreen) { ExpectCells(Rect(0, 0, 80, 25), ' ', DesktopAttr, "desktop"); }

TEST_F(Painting, ViewsPaintFrontToBackAndShadowsDarkenWithoutChangingCharacters) {
  BuildOverlap();
  ExpectCells(Rect(20, 8, 40, 14), 'B', FrontAttr, "front window");
  ExpectCells(Rect(10, 5, 50, 8), 'A', BackAttr, "back window above the front one");
  // The shadow is Front's rectangle moved two columns right and one row down: (20, 8, 40, 14)
  // becomes (22, 9, 42, 15). What sticks out is columns 40 and 41 on rows 9 to 14, and row 14 from
  // column 22. The characters stay 'A'; the attribute is replaced.
  ExpectCells(Rect(40, 9, 42, 15), 'A', ShadowAttr, "shadow on the right, one row down");
  ExpectCells(Rect(22, 14, 40, 15), 'A', ShadowAttr, "shadow below, two columns right");
  ExpectCells(Rect(20, 14, 22, 15), 'A', BackAttr, "left of the shadow");
  ExpectCells(Rect(40, 8, 42, 9), 'A', BackAttr, "above the shadow");
  ExpectCells(Rect(0, 0, 10, 25), ' ', DesktopAttr, "desktop");
}

TEST_F(Painting, AWindowBehindRepaintsOnlyItsUncoveredCells) {
  BuildOverlap();
  Back->Char = 'a';
  MarkBuffer();
  // Back was already drawn when it was inserted, so the count is compared with its value here and
  // not with a fixed number.
  const int32_t Draws = Back->Draws;
  Back->Redraw();
  EXPECT_EQ(Back->Draws, Draws + 1);
  EXPECT_EQ(PaintedOutside(Back->GetBounds()), 0);
  EXPECT_EQ(PaintedInside(Front->GetBounds()), 0) << "the front window is not painted over";
  // Back has 600 cells and Front hides 120 of them, which leaves 480. The shadowed cells belong to
  // the 480: Back paints them itself, with the shadow's attribute.
  EXPECT_EQ(PaintedInside(Back->GetBounds()), 40 * 15 - 20 * 6);
  EXPECT_EQ(CharAt(10, 5), 'a');
  EXPECT_EQ(CharAt(40, 9), 'a');
  EXPECT_EQ(AttrAt(40, 9), ShadowAttr) << "the shadow stays on the repainted cells";
}

TEST_F(Painting, HidingAWindowRestoresExactlyItsRectangleAndShadow) {
  BuildOverlap();
  // The smallest rectangle around Front and its shadow, 22 by 7 cells. It also holds two corners
  // that neither covered, at (40, 8) and (20, 14), and these are repainted too, so the count below
  // is the full 154.
  const TCellRect Former = Rect(20, 8, 42, 15);
  MarkBuffer();
  Front->Hide();
  EXPECT_EQ(PaintedOutside(Former), 0);
  EXPECT_EQ(PaintedInside(Former), 22 * 7);
  ExpectCells(Former, 'A', BackAttr, "what was behind");
  EXPECT_FALSE(Front->IsExposed());
  EXPECT_FALSE(Front->HasState(vsSelected)) << "a hidden view stops being current";
  // Hiding leaves the desktop without a current view although Back could be selected; deleting
  // Front, in the next test, passes the selection on to Back.
  EXPECT_EQ(Desktop.Current, nullptr);

  Front->Show();
  ExpectCells(Rect(20, 8, 40, 14), 'B', FrontAttr, "shown again");
  ExpectCells(Rect(40, 9, 42, 15), 'A', ShadowAttr, "with its shadow");
}

TEST_F(Painting, DeletingAnExposedWindowErasesItAndFocusMovesOn) {
  BuildOverlap();
  Desktop.Delete(Front);
  ExpectCells(Rect(20, 8, 42, 15), 'A', BackAttr, "what was behind");
  EXPECT_EQ(Desktop.Current, Back);
  EXPECT_TRUE(Back->HasState(vsFocused));
  // Once Delete has taken the view off the desktop's list, no owner frees it any more, so the test
  // has to.
  delete Front;
}

TEST_F(Painting, ZOrderChangesRepaintTheOverlap) {
  BuildOverlap();
  // Index 0 is the front. Front and its shadow, up to column 42 and row 15, lie wholly within
  // Back's rectangle, so raising Back must hide both.
  Desktop.MoveChildTo(Back, 0);
  ExpectCells(Rect(10, 5, 50, 20), 'A', BackAttr, "the raised window whole, without the shadow");
  ExpectCells(Rect(50, 8, 52, 15), ' ', DesktopAttr, "nothing of the lowered one shows");

  Desktop.MoveChildTo(Back, 1);
  ExpectCells(Rect(20, 8, 40, 14), 'B', FrontAttr, "the front window again");
  ExpectCells(Rect(40, 9, 42, 15), 'A', ShadowAttr, "with its shadow on the lowered window");
  EXPECT_EQ(Desktop.IndexOf(Front), 0);
}

TEST_F(Painting, AFullyVisibleWindowMovesByScreenCopy) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(10, 5, 30, 10), 'W', BackAttr);
  Desktop.Insert(Window);
  ASSERT_EQ(Window->Draws, 1);
  // Nothing overlaps the window at its old or new place, so its 20 by 5 cells can be copied on the
  // screen. Draws staying at 1 proves that Draw was not called for the move.
  Window->MoveTo(40, 12);
  EXPECT_EQ(Window->Draws, 1) << "copied, not painted";
  ExpectCells(Rect(40, 12, 60, 17), 'W', BackAttr, "moved window");
  ExpectCells(Rect(10, 5, 30, 10), ' ', DesktopAttr, "where it was");

  // Partly under another window: the copy would carry the other's cells, so it is painted.
  TProbeView* Cover = TProbeView::Make(Rect(0, 0, 15, 8), 'C', FrontAttr);
  Desktop.Insert(Cover);
  // The new bounds are (5, 3, 25, 8). Cover hides columns 5 to 14 of them, so the window's own
  // cells show from column 15 on.
  Window->MoveTo(5, 3);
  EXPECT_EQ(Window->Draws, 2);
  ExpectCells(Rect(0, 0, 15, 8), 'C', FrontAttr, "the window in front");
  ExpectCells(Rect(15, 3, 25, 8), 'W', BackAttr, "the moved window beside it");
  ExpectCells(Rect(40, 12, 60, 17), ' ', DesktopAttr, "where it was");
}

TEST_F(Painting, RelocateRepaintsWhatTheSmallerWindowFreed) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(10, 5, 30, 10), 'W', BackAttr);
  Desktop.Insert(Window);
  Window->Relocate(Rect(10, 5, 20, 8));
  ExpectCells(Rect(10, 5, 20, 8), 'W', BackAttr, "the window");
  // The area given up is L-shaped and is checked as two rectangles: the columns right of the new
  // edge over the full old height, then the rows below the new bottom edge.
  ExpectCells(Rect(20, 5, 30, 10), ' ', DesktopAttr, "freed on the right");
  ExpectCells(Rect(10, 8, 20, 10), ' ', DesktopAttr, "freed below");
}

// A splitter's case: an aligned pane resized against the fill pane beside it.
TEST_F(Painting, ResizingAnAlignedPaneKeepsTheFillPaneAtItsMinimum) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(0, 0, 40, 10), 'W', BackAttr);
  Desktop.Insert(Window);
  TProbeView* Left = TProbeView::Make(Rect(0, 0, 10, 1), 'L', 0x3F);
  Left->Align = laLeft;
  TProbeView* Fill = TProbeView::Make(Rect(0, 0, 1, 1), 'F', 0x4F);
  Fill->Align = laFill;
  // Aligned children are placed in insertion order, so Left takes its 10 columns before Fill gets
  // the other 30.
  Window->Insert(Left);
  Window->Insert(Fill);
  ASSERT_TRUE(Fill->GetBounds().Equals(Rect(10, 0, 40, 10)));

  // The window is 40 columns wide and the fill pane keeps at least one, so a width of 200 is cut
  // to 39. A width of 0 is raised to 1. The cases run on the same tree, each starting from the
  // width the previous one left.
  struct TCase {
    int32_t Width;
    int32_t Expected;
  } Cases[] = {{15, 15}, {200, 39}, {0, 1}};
  for (const TCase& Case : Cases) {
    Left->Relocate(Rect(0, 0, Case.Width, 10));
    EXPECT_EQ(Left->Size.X, Case.Expected) << Case.Width;
    EXPECT_TRUE(Fill->GetBounds().Equals(Rect(Case.Expected, 0, 40, 10))) << Case.Width;
    ExpectCells(Rect(0, 0, Case.Expected, 10), 'L', 0x3F, "left pane");
    ExpectCells(Rect(Case.Expected, 0, 40, 10), 'F', 0x4F, "fill pane");
  }
}

// The focused view's cursor cell gets the hardware cursor; a view without a cursor painted
// over that cell hides it.
TEST_F(Painting, TheHardwareCursorFollowsTheFocusedViewAndHidesUnderOthers) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(10, 5, 30, 10), 'W', BackAttr);
  TProbeView* Input = TProbeView::MakeSelectable(Rect(2, 1, 12, 2), 'i', 0x70);
  Input->State |= vsCursorShown;
  Input->Cursor = {3, 0};
  Window->Insert(Input);
  Desktop.Insert(Window);
  ASSERT_TRUE(Input->HasState(vsFocused));
  EXPECT_TRUE(TextCursorShown);
  // The position holds the row in the high byte and the column in the low one. The column is 10 +
  // 2 + 3 = 15 and the row 5 + 1 + 0 = 6, adding the origins of Window and Input to the cursor.
  EXPECT_EQ(TextCursorPos, 6 << 8 | 15);

  Input->SetCursor(5, 0, nullptr);
  EXPECT_EQ(TextCursorPos, 6 << 8 | 17);

  // Cover lies over screen columns 16 to 19 of the input's row. Cursor offsets 5 and 6 land on
  // columns 17 and 18, behind it; offset 1 lands on column 13, in the open. Cover is not
  // selectable, so Input keeps the focus.
  TProbeView* Cover = TProbeView::Make(Rect(16, 4, 20, 8), 'C', FrontAttr);
  Desktop.Insert(Cover);
  EXPECT_FALSE(TextCursorShown);
  Input->SetCursor(6, 0, nullptr);
  EXPECT_FALSE(TextCursorShown) << "a cell behind the cover gets no cursor";
  Input->SetCursor(1, 0, nullptr);
  EXPECT_TRUE(TextCursorShown) << "a cell that can be seen does";
  EXPECT_EQ(TextCursorPos, 6 << 8 | 13);
  Input->SetCursor(6, 0, nullptr);
  EXPECT_EQ(TextCursorPos, 6 << 8 | 13) << "the cursor moves only to a cell that can be seen";
  Cover->Hide();
  EXPECT_TRUE(TextCursorShown);
  // The view remembered offset 6 while the hardware cursor stayed at column 13; uncovering the
  // cell puts the cursor at 10 + 2 + 6 = 18.
  EXPECT_EQ(TextCursorPos, 6 << 8 | 18);
}

// More children than the visible list holds pieces of the owner's surface: the owner paints
// less, never over a child, and everything stays inside the region's arrays.
TEST_F(Painting, AWindowWithHundredsOfChildrenNeverPaintsOverThem) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(0, 0, 60, 20), 'W', BackAttr);
  Desktop.Insert(Window);
  int32_t Count = 0;
  for (int32_t Y = 0; Y < 20; Y += 2) {
    // Rows start at column 0 or 2 in turn, giving 30 or 29 children. Ten such rows make 295, above
    // the 256 asserted below.
    for (int32_t X = Y % 4; X < 60; X += 2, ++Count) {
      Window->Insert(TProbeView::Make(Rect(X, Y, X + 1, Y + 1), 'c', 0x3F));
    }
  }
  ASSERT_GT(Count, 256);
  Window->Char = 'w';
  Window->RedrawAll();
  for (int32_t Y = 0; Y < 20; Y += 2) {
    for (int32_t X = Y % 4; X < 60; X += 2) ASSERT_EQ(CharAt(X, Y), 'c') << X << "," << Y;
  }
  EXPECT_EQ(CharAt(0, 1), 'w') << "the rows between the children are painted";
}

// A view whose rows show lines from First on, as a list does.
class TLinesView : public TProbeView {
 public:
  // Raising First by one moves every line up a row, which is what the scroll tests ask ScrollRect
  // to show.
  int32_t First = 0;
  void Draw(TDrawRegion& Region) override {
    ++Draws;
    DrawClips.push_back(Region.Clip);
    for (int32_t Y = 0; Y < Size.Y; ++Y) {
      const TCell Cell = TCell(0x1F00 | ('a' + First + Y));
      std::vector<TCell> Row(size_t(Size.X), Cell);
      Region.WriteCells(0, Y, Size.X, 1, Row.data());
    }
  }
};

TEST_F(Painting, ScrollingAFullyVisibleViewCopiesAndPaintsOnlyTheNewRow) {
  TLinesView* Lines = NewObject<TLinesView>(Rect(10, 5, 20, 10));
  Desktop.Insert(Lines);
  ASSERT_EQ(Lines->Draws, 1);
  // First has to change before ScrollRect, which calls Draw at once for the row it cannot copy.
  Lines->First = 1;
  // The second argument is the cell of the view whose content moves to the rectangle's top left
  // corner. Rows 1 to 4 are copied to rows 0 to 3; row 4 would need row 5, which does not exist,
  // so Draw supplies it on screen row 9.
  Lines->ScrollRect(Lines->GetExtent(), {0, 1});
  ASSERT_EQ(Lines->Draws, 2);
  EXPECT_TRUE(Lines->DrawClips.back().Equals(Rect(10, 9, 20, 10))) << "Draw sees the new row only";
  for (int32_t Y = 0; Y < 5; ++Y) EXPECT_EQ(CharAt(12, 5 + Y), 'b' + Y) << Y;

  // What row 0 shows moves to row 1 of the rect below it; the rect is covered whole.
  Lines->ScrollRect(Rect(0, 1, 10, 5), {0, 0});
  EXPECT_EQ(Lines->Draws, 2);
  for (int32_t Y = 1; Y < 5; ++Y) EXPECT_EQ(CharAt(12, 5 + Y), 'b' + Y - 1) << Y;
}

TEST_F(Painting, ScrollingAPartlyCoveredViewPaintsTheWholeArea) {
  TLinesView* Lines = NewObject<TLinesView>(Rect(10, 5, 20, 10));
  Desktop.Insert(Lines);
  TProbeView* Cover = TProbeView::Make(Rect(15, 3, 25, 7), 'C', FrontAttr);
  Desktop.Insert(Cover);
  Lines->First = 1;
  // Cover hides columns 15 to 19 on screen rows 5 and 6. Copying would drag its cells along, so
  // the whole extent is drawn again. The letters are then read at column 12, left of the cover.
  Lines->ScrollRect(Lines->GetExtent(), {0, 1});
  ASSERT_EQ(Lines->Draws, 2);
  EXPECT_TRUE(Lines->DrawClips.back().Equals(Rect(10, 5, 20, 10)));
  for (int32_t Y = 0; Y < 5; ++Y) EXPECT_EQ(CharAt(12, 5 + Y), 'b' + Y) << Y;
  ExpectCells(Rect(15, 5, 20, 7), 'C', FrontAttr, "the cover");
}

}  // namespace

/*
 * Checks the arithmetic of a scroll action alone, then scroll views placed on a test desktop. The
 * views draw each content row with its own number, so the text read back from the screen proves
 * which position is shown, while a count of draws and the last clip tell moved cells from
 * repainted ones. AddRows gives a view its size and steps before insertion, after which the tests
 * scroll it directly, through reports of its bars or by changing its limits and bounds, and
 * compare position, bar and screen.
 */
#include "ui/scroll_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/dispatch.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

TEST(ScrollActionTargetTest, StepsThumbsAndEndsClampToTheRange) {
  // Never inserted into a view, so the test deletes it itself; it serves only to supply a Max for
  // the scaling cases.
  TScrollBar* Bar = NewObject<TScrollBar>(Rect(0, 0, 1, 10), sbVertical);
  struct TCase {
    const char* Name;
    int32_t Action, Amount;
    int32_t BarMax;  // -1: no bar
    int32_t Position, Range, Expected;
  };
  // Line step 1, page step 10, limit = range + 10.
  const TCase Cases[] = {
      {"line forward", saLineForward, 0, -1, 5, 50, 6},
      {"line forward at the end stays at the end", saLineForward, 0, -1, 50, 50, 50},
      {"line back at the start", saLineBack, 0, -1, 0, 50, 0},
      {"page back past the start", saPageBack, 0, -1, 5, 50, 0},
      {"page forward past the end", saPageForward, 0, -1, 45, 50, 50},
      {"thumb value used unchanged without a bar", saThumbReleased, 30, -1, 0, 50, 30},
      {"thumb value scaled to the range", saThumbDragged, 50, 100, 0, 50, 25},
      {"thumb value past the range", saThumbReleased, 80, -1, 0, 50, 50},
      {"to the start", saToStart, 0, -1, 33, 50, 0},
      {"to the end", saToEnd, 0, -1, 3, 50, 50},
      // 99 999 x 99 990 needs more than 32 bits.
      {"thumb on a long list", saThumbReleased, 99999, 100000, 0, 99990, 99989},
      {"an unknown action keeps the position", 9, 0, -1, 7, 50, 7},
  };
  for (const TCase& Case : Cases) {
    if (Case.BarMax >= 0) Bar->SetMax(Case.BarMax);
    const TScrollBar* Reporter = Case.BarMax >= 0 ? Bar : nullptr;
    // With a bar the amount is scaled by Range / Max: 50 of 100 on a range of 50 gives 25. On the
    // long list 99999 * 99990 / 100000 leaves 99989 after the fraction is dropped.
    EXPECT_EQ(ScrollActionTarget(Case.Action, Case.Amount, Reporter, Case.Position, 1, 10, Case.Range + 10, Case.Range),
              Case.Expected)
        << Case.Name;
  }
  delete Bar;
}

// Content of LimitY rows "row N", each drawn at its place for the scroll position; counts
// the Draw calls and keeps their clips.
class TRowsView : public TScrollView {
 public:
  int32_t Draws = 0;
  TCellRect LastClip{};

  // Writes every client row whatever the clip is, so the clip has to be checked separately to
  // learn what was really exposed.
  void Draw(TDrawRegion& Region) override {
    ++Draws;
    LastClip = Region.Clip;
    TCellRect Client;
    GetClientRect(Client);
    for (int32_t Y = Client.A.Y; Y < Client.B.Y; ++Y) {
      char Text[32];
      // Screen row to content row: with ScrollY 1, the tenth client row shows 1 + 9 = "row 10".
      std::snprintf(Text, sizeof Text, "row %d", int(ScrollY + Y - Client.A.Y));
      Region.Colour = 0x1F;
      Region.WriteText({{Client.A.X, Y}, {Client.B.X, Y + 1}}, Text);
    }
  }
};

class ScrollViewTest : public view_testing::DesktopTest {
 protected:
  // A page step of 5 and a line step of 1 are used by the tests that send actions. The counter is
  // zeroed last, so that drawing caused by the insertion is not counted.
  TRowsView* AddRows(const TCellRect& Bounds, uint16_t Bars, int32_t Rows) {
    TRowsView* View = NewObject<TRowsView>(Bounds, Bars);
    View->SetLimit(0, Rows);
    View->SetVSteps(5, 1);
    Desktop.Insert(View);
    View->Draws = 0;
    return View;
  }
};

// The horizontal bar keeps the full width and the corner cell; the vertical one ends a row higher,
// which leaves 10 - 1 = 9 client rows.
TEST_F(ScrollViewTest, BothBarsShareTheCorner) {
  TRowsView* View = AddRows(Rect(0, 0, 30, 10), hbHorizontal | hbVertical, 100);
  ASSERT_NE(View->HBar, nullptr);
  ASSERT_NE(View->VBar, nullptr);
  EXPECT_TRUE(View->HBar->GetBounds().Equals(Rect(0, 9, 30, 10)));
  EXPECT_EQ(View->HBar->BarOptions, sbCorner);
  EXPECT_TRUE(View->VBar->GetBounds().Equals(Rect(29, 0, 30, 9)));
  EXPECT_EQ(View->VBar->Max, 91) << "100 rows less the 9 of the client area";
  EXPECT_TRUE(View->HasState(vsSelected));
}

// Nine of the ten rows are still valid after a step of one and are moved on screen, so a single
// Draw clipped to the bottom row must be enough.
TEST_F(ScrollViewTest, ScrollingAFullyVisibleViewDrawsOnlyTheNewRow) {
  TRowsView* View = AddRows(Rect(0, 0, 20, 10), 0, 100);
  View->ScrollBy(0, 1);
  EXPECT_EQ(RowText(0, 0, 5), "row 1");
  EXPECT_EQ(RowText(9, 0, 6), "row 10");
  EXPECT_EQ(View->Draws, 1);
  EXPECT_TRUE(View->LastClip.Equals(Rect(0, 9, 20, 10)));
}

TEST_F(ScrollViewTest, LineDownAtTheEndScrollsToTheEndOnly) {
  TRowsView* View = AddRows(Rect(0, 0, 20, 10), hbVertical, 30);
  const int32_t Range = View->RangeY();
  ASSERT_EQ(Range, 20);
  View->ScrollTo(0, 19);
  // Brings the bar to the position by hand, since moving the contents leaves the bars alone.
  View->VBar->SetValue(19);
  View->VBar->Report(19, saPageForward);  // 19 + 5 passes the range
  EXPECT_EQ(View->ScrollY, 20);
  // Already at the end: 20 + 1 is clamped back to 20, and the last client row keeps showing 20 + 9
  // = 29.
  View->VBar->Report(20, saLineForward);
  EXPECT_EQ(View->ScrollY, 20);
  EXPECT_EQ(View->VBar->Value, 20);
  EXPECT_EQ(RowText(9, 0, 6), "row 29");
}

TEST_F(ScrollViewTest, ShrinkingTheContentScrollsBackToTheNewEnd) {
  TRowsView* View = AddRows(Rect(0, 0, 20, 10), hbVertical, 100);
  // No bar reports here, so a null one is passed; the end of 100 rows in a client area of 10 is
  // 90.
  View->VScrollAction(saToEnd, 0, nullptr);
  ASSERT_EQ(View->ScrollY, 90);
  // The range falls to 40 - 10 = 30, below the position of 90, so contents and bar both have to
  // come back.
  View->SetLimit(0, 40);
  EXPECT_EQ(View->ScrollY, 30);
  EXPECT_EQ(View->VBar->Max, 30);
  EXPECT_EQ(View->VBar->Value, 30);
  EXPECT_EQ(RowText(9, 0, 6), "row 39");
}

TEST_F(ScrollViewTest, NewBoundsPullThePositionBackWithoutScrolling) {
  TRowsView* View = AddRows(Rect(0, 0, 20, 10), hbVertical, 30);
  View->ScrollTo(0, 20);
  // Doubling the height halves the range from 20 to 10. Relocate leads to the repaint that makes
  // the screen agree with the position pulled back.
  View->Relocate(Rect(0, 0, 20, 20));
  EXPECT_EQ(View->ScrollY, 10) << "30 rows less the 20 shown";
  EXPECT_EQ(View->VBar->Max, 10);
  EXPECT_EQ(View->VBar->Value, 10);
  EXPECT_EQ(RowText(0, 0, 6), "row 10");
}

TEST_F(ScrollViewTest, TheCursorMovesWithTheContents) {
  TRowsView* View = AddRows(Rect(0, 0, 20, 10), 0, 100);
  View->State |= vsCursorShown;
  View->Cursor = {3, 5};
  // The cursor belongs to a content cell: two rows of scrolling take it from row 5 to row 3. Four
  // more would give row -1, outside the client area.
  View->ScrollBy(0, 2);
  EXPECT_EQ(View->Cursor.Y, 3);
  View->ScrollBy(0, 4);  // it would leave the client area: it stays
  EXPECT_EQ(View->Cursor.Y, 3);
}

TEST_F(ScrollViewTest, AHostTakesOnlyTheReportsOfItsOwnBars) {
  // A bar of the window reports to the window; the focused scroll view inside the window
  // sees the report first and must leave it alone.
  TView* Window = view_testing::TProbeView::MakeSelectable(Rect(0, 0, 40, 20));
  // The window must accept commands, or the report of its own bar could not be recorded there.
  Window->EventMask = ekCommand;
  Desktop.Insert(Window);
  auto* WindowBar = static_cast<TScrollBar*>(Window->AddStandardScrollBar(sbVertical));
  WindowBar->SetMax(50);
  TRowsView* View = NewObject<TRowsView>(Rect(0, 0, 20, 10), hbVertical);
  View->SetLimit(0, 100);
  View->SetVSteps(5, 1);
  Window->Insert(View);
  ASSERT_EQ(Window->Current, View);
  WindowBar->Report(0, saLineForward);
  EXPECT_EQ(View->ScrollY, 0);
  auto* Probe = static_cast<view_testing::TProbeView*>(Window);
  ASSERT_EQ(Probe->Handled.size(), 1u);
  // The probe records the event kind in the high half and the command in the low half; exactly one
  // entry shows that the report passed the inner view unused.
  EXPECT_EQ(Probe->Handled[0], ekCommand << 16 | cmdVScrollBar);
  View->VBar->Report(0, saLineForward);
  EXPECT_EQ(View->ScrollY, 1);
}

}  // namespace

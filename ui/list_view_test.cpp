/*
 * Checks TListView in two settings. The first tests build a list on its own with MakeList, read
 * its layout fields, item rectangles and range handling directly, and delete it at the end. The
 * ListViewTest fixture puts the list into an owner view on a desktop, so that drawing can be read
 * back from the screen and focus reports from the commands the owner received. Key and Press hand
 * the list one event and tell whether it was used up. The mouse tracking loop runs inside
 * HandleEvent, so a test queues the moves and the release before it presses.
 */
#include "ui/list_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/input/keys.h"
#include "platform/input/mouse.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

// Items "I<index>"; records the item hooks.
class TNumberList : public TListView {
 public:
  // Running totals since the list was made; nothing resets them between two presses of one test.
  int32_t Enters = 0, MouseDowns = 0, DoubleClicks = 0, MouseUps = 0;
  bool LastOverFocused = false;
  // What ItemEnter answers. It stays false in these tests, which is why the key table expects
  // Enter on a focused item to come back unconsumed.
  bool UseEnter = false;

  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) override {
    char Item[32];
    std::snprintf(Item, sizeof Item, "I%d", int(Index));
    // MaxLength leaves out the NUL while snprintf counts it, hence the + 1. A longer text would be
    // cut, not written past the buffer.
    std::snprintf(Text, size_t(MaxLength) + 1, "%s", Item);
  }
  bool ItemEnter(bool) override {
    ++Enters;
    return UseEnter;
  }
  bool ItemMouseDown(bool) override {
    ++MouseDowns;
    // False leaves the press to the list, whose focus move and tracking the tests then follow.
    return false;
  }
  bool ItemDoubleClick(bool) override {
    ++DoubleClicks;
    return true;
  }
  bool ItemMouseUp(bool OverFocused) override {
    ++MouseUps;
    LastOverFocused = OverFocused;
    return true;
  }
};

// The item count is no argument of the construction: SetRange sets it and lays the list out again.
// The caller owns the result until it inserts the list into a view.
TNumberList* MakeList(const TCellRect& Bounds, int32_t Width, uint16_t Bars, int32_t Count) {
  TNumberList* List = NewObject<TNumberList>(Bounds, Width, Bars);
  List->SetRange(Count);
  return List;
}

TEST(ListLayoutTest, ColumnsRowsAndLimits) {
  struct TCase {
    const char* Name;
    TCellPoint Size;
    int32_t Width;
    uint16_t Bars;
    int32_t Count;
    int32_t Columns, Rows, LimitX, LimitY;
  };
  // A column holds as many items as the client area has rows, so 23 items in 10 rows need 3
  // columns, 3 * 10 = 30 cells. In the third case the columns leave 5 of the 35 cells over and
  // LimitX takes them in. A vertical bar costs one cell of width, 21 to 20; columns of 5 then fit
  // 4 times, and 100 items make 25 rows.
  const TCase Cases[] = {
      {"side by side, 10 rows", {30, 10}, 10, 0, 40, 4, 10, 40, 0},
      {"side by side, partly filled column", {30, 10}, 10, 0, 23, 3, 10, 30, 0},
      {"side by side, the rest of the width", {35, 10}, 10, 0, 25, 3, 10, 35, 0},
      {"not wider than a column: whole columns only", {10, 10}, 10, 0, 25, 2, 10, 20, 0},
      {"no items: still one column", {30, 10}, 10, 0, 0, 1, 10, 10, 0},
      {"horizontal bar takes a row", {30, 11}, 10, hbHorizontal, 40, 4, 10, 40, 0},
      {"vertical bar: one column of rows", {21, 10}, 0, hbVertical, 100, 1, 100, 20, 100},
      {"vertical bar, narrow columns", {21, 10}, 5, hbVertical, 100, 4, 25, 5, 25},
      // An empty client area at Init gives a zero column width: nothing may divide by it.
      {"empty bounds, side by side", {0, 0}, 0, 0, 10, 10, 1, 0, 0},
      {"empty bounds, vertical bar", {1, 0}, 0, hbVertical, 10, 1, 10, 0, 10},
  };
  for (const TCase& Case : Cases) {
    TNumberList* List = MakeList(Rect(0, 0, Case.Size.X, Case.Size.Y), Case.Width, Case.Bars, Case.Count);
    EXPECT_EQ(List->Columns, Case.Columns) << Case.Name;
    EXPECT_EQ(List->RowsPerColumn, Case.Rows) << Case.Name;
    EXPECT_EQ(List->LimitX, Case.LimitX) << Case.Name;
    EXPECT_EQ(List->LimitY, Case.LimitY) << Case.Name;
    TCellRect Item;
    // The rectangle is not compared: the call only has to return, also with the zero column width
    // of the empty cases.
    List->GetItemRect(3, Item);
    // Cell 0,0 shows item 0 when there are items and a client area. A width of 1 does not count,
    // because in that case the vertical bar takes the only column.
    EXPECT_EQ(List->ItemAt({0, 0}), Case.Count > 0 && Case.Size.X > 1 && Case.Size.Y > 0 ? 0 : -1) << Case.Name;
    delete List;
  }
}

TEST(ListLayoutTest, PageStepsFollowTheBounds) {
  TNumberList* List = MakeList(Rect(0, 0, 21, 10), 0, hbVertical, 100);
  // A page is one row less than the 10 shown, so one row stays in view as the list pages.
  EXPECT_EQ(List->VPageStep, 9);
  List->SetBounds(Rect(0, 0, 21, 1));
  EXPECT_EQ(List->VPageStep, 1) << "a page of 0 becomes 1";
  delete List;
  List = MakeList(Rect(0, 0, 35, 11), 10, hbHorizontal, 100);
  List->SetBounds(List->GetBounds());
  // 35 cells show 3 whole columns of 10, so a page is 30 cells; the fourth, partly shown column is
  // not counted.
  EXPECT_EQ(List->HPageStep, 30);
  EXPECT_EQ(List->HLineStep, 10);
  delete List;
}

TEST(ListLayoutTest, ItemRectangles) {
  TNumberList* Side = MakeList(Rect(0, 0, 30, 10), 10, 0, 40);
  TNumberList* Rows = MakeList(Rect(0, 0, 21, 10), 0, hbVertical, 100);
  struct TCase {
    TNumberList* List;
    int32_t ScrollX, ScrollY, Index;
    TCellRect Expected;
  };
  // Side by side, item 23 is column 2, row 3, so it starts at cell 20, or at 10 once the list is
  // scrolled by 10. In the list of rows, scrolled by 3, item 5 lands on row 2, item 2 is above the
  // area and item 13 would be row 10, one past the last.
  const TCase Cases[] = {
      {Side, 0, 0, 23, Rect(20, 3, 30, 4)}, {Side, 10, 0, 23, Rect(10, 3, 20, 4)}, {Side, 10, 0, 5, Rect(0, 0, 0, 0)},
      {Side, 0, 0, 40, Rect(0, 0, 0, 0)},   {Side, 0, 0, -1, Rect(0, 0, 0, 0)},    {Rows, 0, 3, 5, Rect(0, 2, 20, 3)},
      {Rows, 0, 3, 2, Rect(0, 0, 0, 0)},    {Rows, 0, 3, 13, Rect(0, 0, 0, 0)},
  };
  for (const TCase& Case : Cases) {
    // Both offsets are set for each case, since the two lists are shared and would keep the scroll
    // position of the case before.
    Case.List->ScrollX = Case.ScrollX;
    Case.List->ScrollY = Case.ScrollY;
    TCellRect Got;
    Case.List->GetItemRect(Case.Index, Got);
    EXPECT_TRUE(Got.Equals(Case.Expected))
        << "item " << Case.Index << " scrolled " << Case.ScrollX << "," << Case.ScrollY << ": " << Got.A.X << ","
        << Got.A.Y << " - " << Got.B.X << "," << Got.B.Y;
  }
  delete Side;
  delete Rows;
}

TEST(ListRangeTest, ShrinkingPastTheFocusDropsIt) {
  TNumberList* List = MakeList(Rect(0, 0, 21, 10), 0, hbVertical, 10);
  List->FocusItem(3, false);
  // Neither coordinate equals the expected 1,0, so the check below proves that SetRange moved the
  // cursor itself.
  List->Cursor = {5, 3};
  List->SetRange(0);
  EXPECT_EQ(List->Focused, -1);
  EXPECT_EQ(List->Cursor.X, 1);
  EXPECT_EQ(List->Cursor.Y, 0);
  delete List;
}

// Lists on the desktop inside an owner that counts cmdListFocusChanged.
class ListViewTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // The owner starts at 0,0, so a cell of a list placed at 0,0 has the same coordinates in
    // RowText and AttrAt.
    Owner = view_testing::TProbeView::MakeSelectable(Rect(0, 0, 60, 20));
    // The owner must accept commands, or the focus reports would never show up in Handled.
    Owner->EventMask = ekCommand;
    Desktop.Insert(Owner);
  }
  TNumberList* AddList(const TCellRect& Bounds, int32_t Width, uint16_t Bars, int32_t Count) {
    TNumberList* List = MakeList(Bounds, Width, Bars, Count);
    Owner->Insert(List);
    // Cleared after the insert, so that FocusReports counts only what the test does from here on.
    Owner->Handled.clear();
    return List;
  }
  int32_t FocusReports() const {
    int32_t Count = 0;
    // An entry of Handled has the event kind in its upper 16 bits and the command in the lower
    // ones.
    for (uint32_t Entry : Owner->Handled) Count += Entry == (ekCommand << 16 | cmdListFocusChanged);
    return Count;
  }
  bool Key(TListView* List, TKeyCode Code) {
    // The high byte of a key code is the scan code and the low byte the shift state. A handler
    // that uses the event sets its Kind to 0, which is what the result reports.
    TEventRecord Event = view_testing::KeyEvent(uint8_t(Code >> 8));
    Event.Key.ShiftState = uint8_t(Code);
    List->HandleEvent(Event);
    return Event.Kind == 0;
  }
  // A press handed to the list; the events of its tracking loop are queued first.
  bool Press(TListView* List, int32_t X, int32_t Y, bool Double = false) {
    // The button reads as held while the list handles the press; the release reaches it as a
    // queued ekMouseUp.
    MouseButtons = 1;
    TEventRecord Event = view_testing::MouseEvent(ekMouseDown, X, Y);
    Event.Mouse.Double = Double ? 1 : 0;
    List->HandleEvent(Event);
    MouseButtons = 0;
    // Events the list did not fetch are dropped, or the next press would find them in its own
    // tracking.
    EventQueueCount = 0;
    return Event.Kind == 0;
  }
  void Queue(uint32_t Kind, int32_t X, int32_t Y) { QueueEvent(view_testing::MouseEvent(Kind, X, Y)); }
  view_testing::TProbeView* Owner = nullptr;
};

TEST_F(ListViewTest, KeysMoveTheFocus) {
  struct TCase {
    const char* Name;
    int32_t Layout;  // 0 side by side 30 x 10, columns of 10; 1 vertical bar, 10 rows
    int32_t Count, From;
    TKeyCode Key;
    int32_t To;
    bool Consumed;
  };
  // Side by side, Right and Left move by the 10 items of a column: 23 + 10 is 33, while 35 + 10 is
  // cut to 39. With the bar, PgDn adds the page step of 9. A key that has no room to move the
  // focus is still consumed, except Left and Right where there is nothing to scroll.
  const TCase Cases[] = {
      {"Right one column on", 0, 40, 23, kcRight, 33, true},
      {"Right stops at the last item", 0, 40, 35, kcRight, 39, true},
      {"Left one column back", 0, 40, 23, kcLeft, 13, true},
      {"Left stops at item 0", 0, 40, 5, kcLeft, 0, true},
      {"PgDn does nothing side by side", 0, 40, 5, kcPgDn, 5, true},
      {"Up on item 0 is consumed", 1, 100, 0, kcUp, 0, true},
      {"Down from no focus", 1, 100, -1, kcDown, 0, true},
      {"Down at the last item", 1, 100, 99, kcDown, 99, true},
      {"Home", 1, 100, 50, kcHome, 0, true},
      {"End", 1, 100, 50, kcEnd, 99, true},
      {"PgDn by the page step", 1, 100, 0, kcPgDn, 9, true},
      {"PgDn stops at the last item", 1, 100, 95, kcPgDn, 99, true},
      {"PgUp stops at item 0", 1, 100, 5, kcPgUp, 0, true},
      {"Enter without a focus", 1, 100, -1, kcEnter, -1, true},
      {"Enter the item does not use", 1, 100, 4, kcEnter, 4, false},
      {"Left in a list as wide as its column", 1, 100, 4, kcLeft, 4, false},
      {"Right in a list as wide as its column", 1, 100, 4, kcRight, 4, false},
      {"an empty list takes no key", 1, 0, -1, kcDown, -1, false},
      {"other keys pass", 1, 100, 4, kcF1, 4, false},
  };
  for (const TCase& Case : Cases) {
    TNumberList* List = Case.Layout == 0 ? AddList(Rect(0, 0, 30, 10), 10, 0, Case.Count)
                                         : AddList(Rect(0, 0, 21, 10), 0, hbVertical, Case.Count);
    List->FocusItem(Case.From, true);
    // The starting focus is part of the set-up and must not count as a report.
    Owner->Handled.clear();
    EXPECT_EQ(Key(List, Case.Key), Case.Consumed) << Case.Name;
    EXPECT_EQ(List->Focused, Case.To) << Case.Name;
    // A key that is consumed without moving the focus, such as Up on item 0, must not be reported
    // to the owner.
    EXPECT_EQ(FocusReports(), Case.From != Case.To ? 1 : 0) << Case.Name;
    DisposeView(List);
  }
}

TEST_F(ListViewTest, ANarrowSingleColumnScrollsSideways) {
  // The bar leaves 19 cells for a column of 24, so the list can scroll by 24 - 19 = 5; the sixth
  // Right is used but moves nothing.
  TNumberList* List = AddList(Rect(0, 0, 20, 5), 24, hbVertical, 10);
  EXPECT_TRUE(Key(List, kcLeft)) << "not scrolled yet, but the key is the list's";
  for (int32_t I = 0; I < 6; ++I) EXPECT_TRUE(Key(List, kcRight));
  EXPECT_EQ(List->ScrollX, 5) << "stops once the column's end is shown";
  EXPECT_TRUE(Key(List, kcLeft));
  EXPECT_EQ(List->ScrollX, 4);
}

TEST_F(ListViewTest, ScrollToFocusedKeepsARowOfContext) {
  struct TCase {
    int32_t Height, Top, Focus, NewTop;
  };
  // When the focus is too low, the new top is focus + 2 - height: 50 + 2 - 10 = 42. When it is too
  // high, the top is focus - 1. The top stays within 0 and 100 - height, so item 99 gives 90 with
  // no row below. One row leaves no room for context and shows the item itself; with two rows the
  // context lies on the side the list came from.
  const TCase Cases[] = {
      {10, 0, 8, 0}, {10, 0, 9, 1},   {10, 0, 50, 42},  {10, 5, 5, 4},    {10, 50, 10, 9},
      {10, 0, 0, 0}, {10, 0, 99, 90}, {10, 90, 99, 90}, {10, 88, 98, 90}, {1, 0, 5, 5},
      {1, 5, 5, 5},  {2, 5, 5, 4},    {2, 4, 5, 5},
  };
  for (const TCase& Case : Cases) {
    TNumberList* List = AddList(Rect(0, 0, 21, Case.Height), 0, hbVertical, 100);
    List->ScrollTo(0, Case.Top);
    List->FocusItem(Case.Focus, true);
    EXPECT_EQ(List->ScrollY, Case.NewTop) << "height " << Case.Height << " top " << Case.Top << " focus " << Case.Focus;
    // The bar has to follow the scroll position, whoever changed it.
    EXPECT_EQ(List->VBar->Value, Case.NewTop);
    DisposeView(List);
  }
}

TEST_F(ListViewTest, ScrollToFocusedSidewaysByWholeColumns) {
  // The bar takes one of the 11 rows, so a column holds 10 items and item 45 stands in column 4.
  // Three columns fit, so columns 2 to 4 are shown from cell 20.
  TNumberList* List = AddList(Rect(0, 0, 30, 11), 10, hbHorizontal, 100);
  List->FocusItem(45, true);  // column 4 becomes the last one shown
  EXPECT_EQ(List->ScrollX, 20);
  List->FocusItem(5, true);
  EXPECT_EQ(List->ScrollX, 0);
  List->HScrollAction(saThumbReleased, 35, nullptr);
  EXPECT_EQ(List->ScrollX, 30) << "rounded down to a column";
}

TEST_F(ListViewTest, ColumnsAreDrawnColumnMajor) {
  TNumberList* List = AddList(Rect(0, 0, 30, 10), 10, 0, 40);
  List->FocusItem(23, false);
  EXPECT_EQ(RowText(3, 20, 30), " I23      ");
  EXPECT_EQ(RowText(3, 0, 10), " I3       ");
  EXPECT_EQ(RowText(9, 10, 20), " I19      ");
  // The highlight covers the focused text only.
  for (int32_t X = 20; X < 25; ++X) EXPECT_EQ(AttrAt(X, 3), ListFocusedColour) << X;
  for (int32_t X = 25; X < 30; ++X) EXPECT_EQ(AttrAt(X, 3), ListNormalColour) << X;
  EXPECT_EQ(AttrAt(1, 3), ListNormalColour);
  // The right of the owner is its own.
  EXPECT_NE(AttrAt(30, 3), ListNormalColour);
}

TEST_F(ListViewTest, ASingleColumnHighlightsTheWholeRowAndTakesTheCursor) {
  TNumberList* List = AddList(Rect(0, 0, 21, 10), 0, hbVertical, 5);
  List->FocusItem(2, false);
  for (int32_t X = 0; X < 20; ++X) EXPECT_EQ(AttrAt(X, 2), ListFocusedColour) << X;
  EXPECT_EQ(RowText(6, 0, 20), std::string(20, ' ')) << "rows past the items are blank";
  EXPECT_EQ(AttrAt(0, 6), ListNormalColour);
  EXPECT_TRUE(TextCursorShown);
  // The position packs the row into the high byte and the column into the low one.
  EXPECT_EQ(TextCursorPos, (2 << 8) | 1) << "the second column of the focused item";
}

// Odd items give their text (not the blanks around it) colour 12.
class TMarkedList : public TNumberList {
 public:
  bool GetItemAttrs(int32_t Index, uint8_t* Attrs, int32_t Length) override {
    if (Index % 2 == 0) return false;
    // The first and the last entry belong to the blanks around the text: for "I1" Length is 4 and
    // entries 1 and 2 change. ListTextColour keeps the background, so a focused item still shows
    // its highlight.
    for (int32_t i = 1; i + 1 < Length; ++i) Attrs[i] = ListTextColour(Attrs[i], 12);
    return true;
  }
};

TEST_F(ListViewTest, AnItemColoursItsCellsOverTheRowsBackground) {
  TMarkedList* List = NewObject<TMarkedList>(Rect(0, 0, 21, 10), 0, hbVertical);
  List->SetRange(4);
  Owner->Insert(List);
  List->FocusItem(3, false);
  EXPECT_EQ(RowText(1, 0, 20), " I1" + std::string(17, ' '));
  EXPECT_EQ(RowText(3, 0, 20), " I3" + std::string(17, ' ')) << "the text is the item's";
  const struct {
    int32_t Row;
    uint8_t Text, Rest;
  } Cases[] = {
      {0, ListNormalColour, ListNormalColour},
      {1, (ListNormalColour & 0xF0) | 12, ListNormalColour},
      {3, (ListFocusedColour & 0xF0) | 12, ListFocusedColour},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Row);
    EXPECT_EQ(AttrAt(0, Case.Row), Case.Rest);
    for (int32_t X = 1; X < 3; ++X) EXPECT_EQ(AttrAt(X, Case.Row), Case.Text) << X;
    for (int32_t X = 3; X < 20; ++X) EXPECT_EQ(AttrAt(X, Case.Row), Case.Rest) << X;
  }
}

TEST_F(ListViewTest, ItemsStayInsideTheClientArea) {
  // A framed list scrolled into the middle of its first column: that column's cell reaches
  // over the frame, which the list must not paint.
  TNumberList* List = MakeList(Rect(0, 0, 24, 6), 10, 0, 30);
  List->Options |= voFrame;
  // The frame option shrinks the client area to 22 x 4, and the layout takes this in only when the
  // bounds are set again.
  List->SetBounds(List->GetBounds());
  List->ScrollX = 5;
  Owner->Insert(List);
  // Scrolled by 5, column 1 starts at 1 + 10 - 5 = 6. With 4 rows to a column its first item is 4,
  // and the cells before it are the blank end of item 0.
  EXPECT_EQ(RowText(1, 1, 11), "      I4  ");
  EXPECT_EQ(RowText(4, 16, 23), " I11   ");
  EXPECT_EQ(CharAt(0, 1), '.') << "the owner's cell under the frame";
  MarkMemory();
  // Scrolling there and back repaints in both directions while the frame stays uncovered by the
  // list.
  List->ScrollBy(-5, 0);
  List->ScrollBy(5, 0);
  EXPECT_EQ(WrittenOutside(Rect(1, 1, 23, 5)), 0);
}

TEST_F(ListViewTest, MovingTheFocusRewritesOnlyTheTwoRows) {
  TNumberList* List = AddList(Rect(0, 0, 21, 10), 0, hbVertical, 100);
  List->FocusItem(3, false);
  // Marked after the first focus, so only the move to item 4 is measured. Row 5 is already in view
  // as context, so the move does not scroll, which would rewrite more rows.
  MarkMemory();
  List->FocusItem(4, true);
  EXPECT_EQ(WrittenOutside(Rect(0, 3, 20, 5)), 0);
}

TEST_F(ListViewTest, PressesFocusAndOnlyASecondPressIsADoubleClick) {
  TNumberList* List = AddList(Rect(0, 0, 21, 10), 0, hbVertical, 100);
  Queue(ekMouseUp, 3, 4);
  EXPECT_TRUE(Press(List, 3, 4));
  EXPECT_EQ(List->Focused, 4);
  EXPECT_EQ(FocusReports(), 1);
  EXPECT_EQ(List->MouseDowns, 1);
  // The driver marks the next press a double click, but it is on another item.
  Queue(ekMouseUp, 3, 6);
  Press(List, 3, 6, true);
  EXPECT_EQ(List->Focused, 6);
  EXPECT_EQ(List->DoubleClicks, 0);
  // This press falls on item 6, which already has the focus, so it is a double click; the focus
  // does not move and the reports stay at 2.
  EXPECT_TRUE(Press(List, 3, 6, true));
  EXPECT_EQ(List->DoubleClicks, 1);
  EXPECT_EQ(FocusReports(), 2);
  // A press outside the client area (on the bar) is not the list's.
  EXPECT_FALSE(Press(List, 20, 4));
}

TEST_F(ListViewTest, TrackingFollowsThePointerAndScrollsOnRepeats) {
  TNumberList* List = AddList(Rect(0, 0, 21, 10), 0, hbVertical, 100);
  // The press focuses item 2 and the moves focus 5 and then 10, still without scrolling. The
  // repeat scrolls to 10 + 2 - 10 = 2, so the release at row 10 meets item 12 and scrolls to 4.
  // That makes four reports, and item 11 never has the focus.
  Queue(ekMouseMove, 3, 5);
  Queue(ekMouseMove, 3, 10);  // just below the list: the next item
  Queue(ekMouseRepeat, 3, 10);
  Queue(ekMouseUp, 3, 10);
  Press(List, 3, 2);
  // The repeat scrolled item 10 into view with a row below it; the release, still below
  // the list, took the next item in.
  EXPECT_EQ(List->Focused, 12);
  EXPECT_EQ(List->ScrollY, 4);
  EXPECT_EQ(FocusReports(), 4);
  EXPECT_EQ(List->MouseUps, 1);
  EXPECT_FALSE(List->LastOverFocused) << "released below the list";
  // With the list scrolled by 4, row 4 is item 8; press and release fall on the same item.
  Queue(ekMouseUp, 3, 4);
  Press(List, 3, 4);
  EXPECT_TRUE(List->LastOverFocused);
}

}  // namespace

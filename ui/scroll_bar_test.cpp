/*
 * Checks the scroll bar's geometry, hit test, clamping, reports, mouse loops and drawing. Part
 * rectangles come from a table, one test to a row, on bars without an owner. The event tests put
 * bars into a TReportSink on the desktop, so a report travels as a command to the sink, which
 * stores it for the test to compare. The sink only records and never sets the bar's parameters in
 * return, so a bar keeps its Value through a whole gesture unless the test changes it. Mouse tests
 * queue the moves and the release first and press last.
 */
#include "ui/scroll_bar.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/input/mouse.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;

// The bar's owner: keeps every report the bar delivers.
class TReportSink : public TView {
 public:
  // A copy of the numbers in a report, with the command that tells a vertical bar from a
  // horizontal one. Holding copies keeps an entry readable after the bar's TScrollReport is gone.
  struct TEntry {
    uint32_t Command;
    int32_t Action, Amount;
  };
  // In order of delivery, so the index of an entry is its step in the gesture.
  std::vector<TEntry> Reports;

  // Every command that arrives is read as a scroll report, so a test must let only the two scroll
  // bar commands reach the sink. Other kinds of event pass through unmarked.
  void HandleEvent(TEventRecord& Event) override {
    if (Event.Kind != ekCommand) return;
    const auto* Report = reinterpret_cast<const TScrollReport*>(Event.Message.Info);
    Reports.push_back({Event.Message.Command, Report->Action, Report->Amount});
    MarkHandled(Event);
  }
};

// The arguments run Max, Page, Value, while SetParams takes the value first. All three go in with
// one call, so the value is clamped against the new Max and not against the initial 0, which would
// turn any value into 0.
TScrollBar* MakeBar(const TCellRect& Bounds, uint16_t Options, int32_t Max, int32_t Page = 1, int32_t Value = 0) {
  TScrollBar* Bar = NewObject<TScrollBar>(Bounds, Options);
  Bar->SetParams(Value, Max, Page);
  return Bar;
}

struct TPartCase {
  // Doubles as the test's name through PartCaseName, so two rows must still differ once spaces and
  // punctuation are dropped.
  const char* Name;
  uint16_t Options;
  TCellPoint Size;
  // Value is the position asked about in GetPartRect; the bar itself is left at 0.
  int32_t Max, Page, Value, Part;
  TCellRect Expected;
};

// Rectangles in the bar's coordinates; an empty part is (0, 0, 0, 0).
const TPartCase PartCases[] = {
    {"vertical first arrow", sbVertical, {1, 10}, 100, 1, 0, bpFirstArrow, Rect(0, 0, 1, 1)},
    {"vertical second arrow", sbVertical, {1, 10}, 100, 1, 0, bpSecondArrow, Rect(0, 9, 1, 10)},
    {"parts 1..4 are the cells of 5..8", sbVertical, {1, 10}, 100, 1, 0, bpSecondArrowCells, Rect(0, 9, 1, 10)},
    {"value 0 on the first track cell", sbVertical, {1, 10}, 100, 1, 0, bpThumb, Rect(0, 1, 1, 2)},
    {"nothing before a thumb at the start", sbVertical, {1, 10}, 100, 1, 0, bpTrackBefore, Rect(0, 0, 0, 0)},
    {"the track after it", sbVertical, {1, 10}, 100, 1, 0, bpTrackAfter, Rect(0, 2, 1, 9)},
    {"value 1 already on the second cell", sbVertical, {1, 10}, 100, 1, 1, bpThumb, Rect(0, 2, 1, 3)},
    {"value 50 rounds up", sbVertical, {1, 10}, 100, 1, 50, bpThumb, Rect(0, 5, 1, 6)},
    {"track before a middle thumb", sbVertical, {1, 10}, 100, 1, 50, bpTrackBefore, Rect(0, 1, 1, 5)},
    {"value 99 on the cell before the last", sbVertical, {1, 10}, 100, 1, 99, bpThumb, Rect(0, 7, 1, 8)},
    {"value 100 on the last cell", sbVertical, {1, 10}, 100, 1, 100, bpThumb, Rect(0, 8, 1, 9)},
    {"no track part while there is a thumb", sbVertical, {1, 10}, 100, 1, 50, bpTrack, Rect(0, 0, 0, 0)},
    {"horizontal thumb: 20 x 10 div 21", sbHorizontal, {22, 1}, 10, 10, 0, bpThumb, Rect(1, 0, 10, 1)},
    {"horizontal thumb at the end", sbHorizontal, {22, 1}, 10, 10, 10, bpThumb, Rect(12, 0, 21, 1)},
    {"horizontal arrows", sbHorizontal, {22, 1}, 10, 10, 10, bpSecondArrow, Rect(21, 0, 22, 1)},
    {"Max 0: no thumb", sbVertical, {1, 10}, 0, 1, 0, bpThumb, Rect(0, 0, 0, 0)},
    {"Max 0: the whole track", sbVertical, {1, 10}, 0, 1, 0, bpTrack, Rect(0, 1, 1, 9)},
    {"a one-cell track has no thumb", sbVertical, {1, 3}, 100, 1, 50, bpTrack, Rect(0, 1, 1, 2)},
    {"two cells: first arrow takes one", sbVertical, {1, 2}, 100, 1, 0, bpFirstArrow, Rect(0, 0, 1, 1)},
    {"two cells: second arrow takes one", sbVertical, {1, 2}, 100, 1, 0, bpSecondArrow, Rect(0, 1, 1, 2)},
    {"two cells: no track", sbVertical, {1, 2}, 100, 1, 0, bpTrack, Rect(0, 0, 0, 0)},
    {"one cell: the first half is empty", sbVertical, {1, 1}, 100, 1, 0, bpFirstArrow, Rect(0, 0, 0, 0)},
    {"one cell: the second half is the bar", sbVertical, {1, 1}, 100, 1, 0, bpSecondArrow, Rect(0, 0, 1, 1)},
    {"corner bar: the corner cell", sbCorner, {10, 1}, 5, 1, 0, bpCorner, Rect(9, 0, 10, 1)},
    {"corner bar: the arrow before it", sbCorner, {10, 1}, 5, 1, 0, bpSecondArrow, Rect(8, 0, 9, 1)},
    {"no corner without both bits", sbHorizontal, {10, 1}, 5, 1, 0, bpCorner, Rect(0, 0, 0, 0)},
    {"an unknown part", sbVertical, {1, 10}, 100, 1, 0, 12, Rect(0, 0, 0, 0)},
    // The products pass 31 bits: value x (L - TL) and Page + Max + 1.
    {"Max 7FFFFFFFh, value Max - 1", sbVertical, {1, 25}, 0x7FFFFFFF, 1, 0x7FFFFFFE, bpThumb, Rect(0, 22, 1, 23)},
    {"Max 7FFFFFFFh, value 40000000h", sbVertical, {1, 25}, 0x7FFFFFFF, 1, 0x40000000, bpThumb, Rect(0, 13, 1, 14)},
    {"Max 7FFFFFFFh, value Max", sbVertical, {1, 25}, 0x7FFFFFFF, 1, 0x7FFFFFFF, bpThumb, Rect(0, 23, 1, 24)},
    {"Page and Max 7FFFFFFFh", sbHorizontal, {22, 1}, 0x7FFFFFFF, 0x7FFFFFFF, 0, bpThumb, Rect(1, 0, 10, 1)},
};

// The test list shows a case by its description, not as the bytes of the record.
void PrintTo(const TPartCase& Case, std::ostream* Out) { *Out << Case.Name; }

// The description's words joined up: "value 50 rounds up" is Value50RoundsUp.
std::string PartCaseName(const ::testing::TestParamInfo<TPartCase>& Info) {
  // Test names may hold only letters, digits and underscores, so anything else is dropped and the
  // next character starts a word. "parts 1..4 are the cells of 5..8" becomes
  // Parts14AreTheCellsOf58.
  std::string Name;
  bool WordStart = true;
  for (const char* p = Info.param.Name; *p; p++) {
    // The cast matters: isalnum and toupper are undefined for a negative char other than EOF.
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      WordStart = true;
      continue;
    }
    Name += WordStart ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
    WordStart = false;
  }
  return Name;
}

class PartRectTest : public ::testing::TestWithParam<TPartCase> {};

// The bar is built without the case's value, so a GetPartRect that looked at its own Value instead
// of ForValue would fail on the rows with a thumb further along.
TEST_P(PartRectTest, GivesThePartsCells) {
  const TPartCase& Case = GetParam();
  TScrollBar* Bar = MakeBar(Rect(0, 0, Case.Size.X, Case.Size.Y), Case.Options, Case.Max, Case.Page);
  TCellRect Got;
  Bar->GetPartRect(Case.Value, Case.Part, Got);
  // Compares all four edges, so an absent part must come back as exactly (0, 0, 0, 0) and not just
  // as some empty rectangle. EXPECT lets the test go on to the delete after a mismatch.
  EXPECT_TRUE(Got.Equals(Case.Expected)) << Case.Name << ": got " << Got.A.X << "," << Got.A.Y << " - " << Got.B.X
                                         << "," << Got.B.Y;
  delete Bar;
}

INSTANTIATE_TEST_SUITE_P(ScrollBar, PartRectTest, ::testing::ValuesIn(PartCases), PartCaseName);

// With Max 100 and value 50 the thumb of a ten-cell bar is on row 5, leaving rows 1 to 4 before it
// and 6 to 8 after it. Column 1 is already outside a bar one cell wide. The arrows must come back
// as parts 5 and 6, although 1 and 2 cover the same cells.
TEST(ScrollBarTest, HitTestFindsTheFirstPartUnderThePoint) {
  struct TCase {
    uint16_t Options;
    TCellPoint Size;
    int32_t Max, Value;
    TCellPoint At;
    int32_t Part;
  };
  const TCase Cases[] = {
      {sbVertical, {1, 10}, 100, 50, {0, 0}, bpFirstArrow},  {sbVertical, {1, 10}, 100, 50, {0, 9}, bpSecondArrow},
      {sbVertical, {1, 10}, 100, 50, {0, 2}, bpTrackBefore}, {sbVertical, {1, 10}, 100, 50, {0, 5}, bpThumb},
      {sbVertical, {1, 10}, 100, 50, {0, 7}, bpTrackAfter},  {sbVertical, {1, 10}, 100, 50, {1, 5}, bpNone},
      {sbVertical, {1, 10}, 0, 0, {0, 4}, bpTrack},          {sbCorner, {10, 1}, 5, 0, {9, 0}, bpCorner},
  };
  for (const TCase& Case : Cases) {
    // PartAt has no value argument, so here the value has to be stored in the bar.
    TScrollBar* Bar = MakeBar(Rect(0, 0, Case.Size.X, Case.Size.Y), Case.Options, Case.Max, 1, Case.Value);
    EXPECT_EQ(Bar->PartAt(Case.At), Case.Part) << "at " << Case.At.X << "," << Case.At.Y;
    delete Bar;
  }
}

TEST(ScrollBarTest, SetParamsKeepsTheValueInsideTheRange) {
  TScrollBar* Bar = MakeBar(Rect(0, 0, 1, 10), sbVertical, 10);
  // Clamped to the new Max of 20, not to the 10 the bar was made with.
  Bar->SetParams(25, 20, 3);
  EXPECT_EQ(Bar->Value, 20);
  Bar->SetParams(-4, 20, 3);
  EXPECT_EQ(Bar->Value, 0);
  // A negative Max becomes 0 before the value is clamped, so 7 ends up as 0 and not as -5.
  Bar->SetParams(7, -5, 3);
  EXPECT_EQ(Bar->Max, 0);
  EXPECT_EQ(Bar->Value, 0);
  Bar->SetValue(5);  // nothing to scroll: the value stays 0
  EXPECT_EQ(Bar->Value, 0);
  delete Bar;
}

// Bars in a sink on the desktop, so that events take the real routes.
class ScrollBarEventTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as the sink is inserted into the desktop it prepares.
    DesktopTest::SetUp();
    // Placed at the origin, so that bar bounds, mouse positions and screen cells share the same
    // numbers in the tests.
    Sink = NewObject<TReportSink>(Rect(0, 0, 40, 20));
    Sink->EventMask = ekCommand;
    Desktop.Insert(Sink);
  }
  TScrollBar* AddBar(const TCellRect& Bounds, uint16_t Options, int32_t Max, int32_t Value = 0) {
    TScrollBar* Bar = MakeBar(Bounds, Options, Max, 1, Value);
    // Init aligns a bar without sbSelectable to the right or bottom edge. Clearing this before
    // Insert keeps the bar at the bounds the test gave.
    Bar->Align = laNone;
    Sink->Insert(Bar);
    return Bar;
  }
  // Mouse events for the bar's own loop; the press is handed over directly.
  void Queue(uint32_t Kind, int32_t X, int32_t Y) { QueueEvent(view_testing::MouseEvent(Kind, X, Y)); }
  // HandleEvent follows the gesture up to the release before it returns, so everything after the
  // press, ekMouseUp included, must be queued before this call. The button counts as held only for
  // that time.
  void Press(TScrollBar* Bar, int32_t X, int32_t Y) {
    MouseButtons = 1;
    TEventRecord Event = view_testing::MouseEvent(ekMouseDown, X, Y);
    Bar->HandleEvent(Event);
    MouseButtons = 0;
    EXPECT_EQ(Event.Kind, 0u) << "the press is consumed";
  }
  TReportSink* Sink = nullptr;
};

TEST_F(ScrollBarEventTest, KeysReportTheirActions) {
  struct TCase {
    uint16_t Options;
    TKeyCode Key;
    int32_t Action;  // 0: not a key of the bar
  };
  const TCase Cases[] = {
      {sbVertical, kcUp, saLineBack},
      {sbVertical, kcDown, saLineForward},
      {sbVertical, kcPgUp, saPageBack},
      {sbVertical, kcPgDn, saPageForward},
      {sbVertical, kcCtrlHome, saToStart},
      {sbVertical, kcCtrlEnd, saToEnd},
      {sbVertical, kcHome, 0},
      {sbVertical, kcLeft, 0},
      {sbHorizontal, kcLeft, saLineBack},
      {sbHorizontal, kcRight, saLineForward},
      {sbHorizontal, kcCtrlLeft, saPageBack},
      {sbHorizontal, kcCtrlRight, saPageForward},
      {sbHorizontal, kcHome, saToStart},
      {sbHorizontal, kcEnd, saToEnd},
      {sbHorizontal, kcCtrlHome, 0},
      {sbHorizontal, kcDown, 0},
  };
  for (const TCase& Case : Cases) {
    const bool Vertical = Case.Options == sbVertical;
    // The bar takes keys because of sbSelectable. Value 20 of 50 with a page of 1 leaves room on
    // both sides, so no step passes an end and turns into saToStart or saToEnd.
    TScrollBar* Bar = AddBar(Vertical ? Rect(0, 0, 1, 10) : Rect(0, 0, 10, 1), Case.Options | sbSelectable, 50, 20);
    Sink->Reports.clear();
    // The key code is split in two: the high byte goes to KeyEvent and the low byte becomes the
    // shift state.
    TEventRecord Event = view_testing::KeyEvent(uint8_t(Case.Key >> 8));
    Event.Key.ShiftState = uint8_t(Case.Key);
    Bar->HandleEvent(Event);
    if (Case.Action == 0) {
      // A key the bar does not know must stay unhandled, so that another view can still use it.
      EXPECT_NE(Event.Kind, 0u) << std::hex << Case.Key;
      EXPECT_TRUE(Sink->Reports.empty());
    } else {
      EXPECT_EQ(Event.Kind, 0u) << std::hex << Case.Key;
      ASSERT_EQ(Sink->Reports.size(), 1u) << std::hex << Case.Key;
      EXPECT_EQ(Sink->Reports[0].Action, Case.Action) << std::hex << Case.Key;
      EXPECT_EQ(Sink->Reports[0].Command, Vertical ? cmdVScrollBar : cmdHScrollBar);
    }
    // Each case gets a new bar, and the old one leaves the sink before the next is added.
    DisposeView(Bar);
  }
}

TEST_F(ScrollBarEventTest, ReportTurnsPassedEndsIntoStartAndEnd) {
  TScrollBar* Bar = AddBar(Rect(0, 0, 1, 10), sbVertical, 50);
  // The first argument is the position the action would lead to. 51 is past Max 50 and -1 is below
  // 0, so both actions change, while exactly 50 is still inside and stays a page step.
  Bar->Report(51, saLineForward);
  Bar->Report(-1, saPageBack);
  Bar->Report(50, saPageForward);
  Bar->Report(30, saThumbDragged);
  ASSERT_EQ(Sink->Reports.size(), 4u);
  EXPECT_EQ(Sink->Reports[0].Action, saToEnd);
  EXPECT_EQ(Sink->Reports[1].Action, saToStart);
  EXPECT_EQ(Sink->Reports[2].Action, saPageForward);
  EXPECT_EQ(Sink->Reports[2].Amount, 0) << "only thumb actions carry the value";
  EXPECT_EQ(Sink->Reports[3].Amount, 30);
  Bar->SetMax(0);
  Bar->Report(0, saLineForward);
  EXPECT_EQ(Sink->Reports.size(), 4u) << "a bar with nothing to scroll reports nothing";
}

TEST_F(ScrollBarEventTest, ThumbDragReportsValuesAndTheRelease) {
  // Track rows 1..8, thumb 1 cell: the free track is 7 cells.
  TScrollBar* Bar = AddBar(Rect(5, 0, 6, 10), sbVertical, 100);
  Queue(ekMouseMove, 5, 5);  // (5 - 1) x 100 div 7
  Queue(ekMouseMove, 5, 9);  // past the free track: Max
  Queue(ekMouseMove, 5, 0);  // on the arrow: 0
  Queue(ekMouseMove, 5, 3);  // 2 x 100 div 7
  Queue(ekMouseUp, 5, 3);
  Press(Bar, 5, 1);
  ASSERT_EQ(Sink->Reports.size(), 5u);
  // Rows less the first track row give offsets 4, 8, -1 and 2. The offset is held to 0..7, then
  // multiplied by 100 and divided by 7 with the fraction dropped: 57, 100, 0, 28. The release
  // repeats the last value.
  const int32_t Values[] = {57, 100, 0, 28, 28};
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_EQ(Sink->Reports[I].Action, I < 4 ? saThumbDragged : saThumbReleased) << I;
    EXPECT_EQ(Sink->Reports[I].Amount, Values[I]) << I;
  }
  EXPECT_EQ(Bar->PressedPart, bpNone);
  EXPECT_EQ(CharAt(5, 3), ScrollTrackChar) << "the thumb goes back to the bar's own value";
  EXPECT_EQ(CharAt(5, 1), ScrollThumbChar);
}

TEST_F(ScrollBarEventTest, ThumbDragOnAHugeRangeDoesNotOverflow) {
  TScrollBar* Bar = AddBar(Rect(5, 0, 6, 25), sbVertical, 0x7FFFFFFF);
  Queue(ekMouseMove, 5, 5);  // offset 4 of a free track of 22
  Queue(ekMouseUp, 5, 5);
  Press(Bar, 5, 1);
  ASSERT_EQ(Sink->Reports.size(), 2u);
  // The track has 23 cells and the thumb one, hence 22 free. The product, 8589934588, does not fit
  // in 32 bits, so it must be formed in 64 before the division.
  EXPECT_EQ(Sink->Reports[1].Amount, 390451572);  // 4 x 7FFFFFFFh div 22
}

TEST_F(ScrollBarEventTest, ArrowRepeatsWhileHeldOverIt) {
  TScrollBar* Bar = AddBar(Rect(5, 0, 6, 10), sbVertical, 100, 50);
  Queue(ekMouseRepeat, 5, 9);  // still on the down arrow
  Queue(ekMouseMove, 5, 6);
  Queue(ekMouseRepeat, 5, 6);  // moved off it: no report
  Queue(ekMouseUp, 5, 6);
  Press(Bar, 5, 9);
  // One report comes from the press and one from the repeat over the arrow. The move reports
  // nothing itself.
  ASSERT_EQ(Sink->Reports.size(), 2u);
  EXPECT_EQ(Sink->Reports[0].Action, saLineForward);
  EXPECT_EQ(Sink->Reports[1].Action, saLineForward);
}

TEST_F(ScrollBarEventTest, DrawShowsArrowsTrackAndThumb) {
  AddBar(Rect(5, 0, 6, 10), sbVertical, 100, 100);
  EXPECT_EQ(CharAt(5, 0), ScrollUpChar);
  EXPECT_EQ(CharAt(5, 1), ScrollTrackChar);
  EXPECT_EQ(CharAt(5, 8), ScrollThumbChar);
  EXPECT_EQ(CharAt(5, 9), ScrollDownChar);
  for (int32_t Row = 0; Row < 10; ++Row) EXPECT_EQ(AttrAt(5, Row), ScrollBarAttr) << Row;
  AddBar(Rect(10, 12, 20, 13), sbHorizontal, 0);
  // With Max 0 there is no thumb, so all eight cells between the arrows show the track.
  EXPECT_EQ(RowText(12, 10, 20), "\x11\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\x10");
}

TEST_F(ScrollBarEventTest, StandardBarsRunAlongTheClientArea) {
  TView* Host = view_testing::TProbeView::Make(Rect(0, 0, 30, 10));
  Host->Options |= voFrame;
  auto* VBar = static_cast<TScrollBar*>(Host->AddStandardScrollBar(sbVertical));
  ASSERT_NE(VBar, nullptr);
  // The frame takes one cell on each side, so the client area is columns 1 to 28 and rows 1 to 8,
  // and the bar gets its last column.
  EXPECT_TRUE(VBar->GetBounds().Equals(Rect(28, 1, 29, 9)));
  auto* HBar = static_cast<TScrollBar*>(Host->AddStandardScrollBar(sbHorizontal));
  ASSERT_NE(HBar, nullptr);
  // Added second, the horizontal bar gets what the vertical one left: it ends before column 28.
  // The order of the two calls decides which bar has the shared corner cell.
  EXPECT_TRUE(HBar->GetBounds().Equals(Rect(1, 8, 28, 9)));
  EXPECT_EQ(Host->Options & (voHScrollBar | voVScrollBar), voHScrollBar | voVScrollBar);
  delete Host;
}

}  // namespace

/*
 * Drags splitters between a panel and a fill view and checks the bounds of all three, plus some
 * screen cells. Because the drag loop runs inside HandleEvent, the moves and the release are
 * queued before the press is delivered. Panels are inserted ahead of their splitter, which is how
 * it finds its neighbour.
 */
#include "ui/splitter.h"

#include <gtest/gtest.h>

#include "platform/input/mouse.h"
#include "ui/view_testing.h"

namespace {

using view_testing::Rect;
using view_testing::TProbeView;

// A panel on the left, the splitter, and a fill view, in that order of insertion.
class SplitterTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // Placed at the origin, so coordinates inside the owner equal those on the screen.
    Owner = TProbeView::Make(Rect(0, 0, 40, 10));
    Desktop.Insert(Owner);
  }
  // The mode is set before the insertion so that the view is already aligned when it joins the
  // layout.
  TView* AddAligned(TView* View, int32_t AlignMode) {
    View->Align = AlignMode;
    return Owner->Insert(View);
  }
  void Drag(TSplitter* Bar, TCellPoint From, TCellPoint To, bool Consumed = true) {
    QueueEvent(view_testing::MouseEvent(ekMouseMove, To.X, To.Y));
    QueueEvent(view_testing::MouseEvent(ekMouseUp, To.X, To.Y));
    MouseButtons = 1;
    TEventRecord Press = view_testing::MouseEvent(ekMouseDown, From.X, From.Y);
    Bar->HandleEvent(Press);
    MouseButtons = 0;
    // A handled event has kind 0; an ignored press keeps its own.
    EXPECT_EQ(Press.Kind == 0, Consumed);
    // An ignored press leaves the queued move and release behind, so they are dropped here.
    EventQueueCount = 0;
  }
  TView* Owner = nullptr;
};

TEST_F(SplitterTest, DraggingALeftSplitterWidensItsNeighbour) {
  TView* Panel = AddAligned(TProbeView::Make(Rect(0, 0, 10, 10), 'p'), laLeft);
  auto* Bar = static_cast<TSplitter*>(AddAligned(NewObject<TSplitter>(Rect(0, 0, 1, 10), laLeft), laLeft));
  TView* Rest = AddAligned(TProbeView::Make(Rect(0, 0, 1, 1), 'r'), laFill);
  // Inserted at column 0, the bar was laid out right after the ten columns of the panel.
  ASSERT_TRUE(Bar->GetBounds().Equals(Rect(10, 0, 11, 10)));
  EXPECT_EQ(AttrAt(10, 0), SplitterAttr);
  // Three columns to the right widen the panel from 10 to 13; the two rows of vertical movement
  // have no effect on a left splitter.
  Drag(Bar, {10, 4}, {13, 6});
  EXPECT_TRUE(Panel->GetBounds().Equals(Rect(0, 0, 13, 10)));
  EXPECT_TRUE(Bar->GetBounds().Equals(Rect(13, 0, 14, 10)));
  EXPECT_TRUE(Rest->GetBounds().Equals(Rect(14, 0, 40, 10)));
  EXPECT_EQ(CharAt(12, 0), 'p');
  EXPECT_EQ(AttrAt(13, 0), SplitterAttr);
}

TEST_F(SplitterTest, ATopSplitterMovesItsNeighboursBottom) {
  TView* Panel = AddAligned(TProbeView::Make(Rect(0, 0, 40, 4)), laTop);
  auto* Bar = static_cast<TSplitter*>(AddAligned(NewObject<TSplitter>(Rect(0, 0, 40, 1), laTop), laTop));
  AddAligned(TProbeView::Make(Rect(0, 0, 1, 1)), laFill);
  // Two rows up take the panel's bottom from 4 to 2, and the bar follows to row 2.
  Drag(Bar, {5, 4}, {5, 2});
  EXPECT_TRUE(Panel->GetBounds().Equals(Rect(0, 0, 40, 2)));
  EXPECT_TRUE(Bar->GetBounds().Equals(Rect(0, 2, 40, 3)));
}

// A drag past the neighbour's minimum keeps its far edge on the owner's edge: at its minimum
// the neighbour stays put, however far the pointer goes on.
TEST_F(SplitterTest, ABottomSplitterDraggedPastTheMinimumLeavesTheNeighbourAtTheBottom) {
  TView* Panel = AddAligned(TProbeView::Make(Rect(0, 0, 40, 4), 'p'), laBottom);
  auto* Bar = static_cast<TSplitter*>(AddAligned(NewObject<TSplitter>(Rect(0, 0, 40, 1), laBottom), laBottom));
  TView* Rest = AddAligned(TProbeView::Make(Rect(0, 0, 1, 1), 'r'), laFill);
  ASSERT_TRUE(Panel->GetBounds().Equals(Rect(0, 6, 40, 10)));
  // From the press on row 5 these are offsets of 3, 4 and 6, asking for a top of 9, 10 and 12
  // against a bottom of 10. Only the first leaves a row, and the panel must stay there.
  for (int32_t Y : {8, 9, 11}) QueueEvent(view_testing::MouseEvent(ekMouseMove, 5, Y));
  QueueEvent(view_testing::MouseEvent(ekMouseUp, 5, 11));
  MouseButtons = 1;
  TEventRecord Press = view_testing::MouseEvent(ekMouseDown, 5, 5);
  Bar->HandleEvent(Press);
  MouseButtons = 0;
  EventQueueCount = 0;
  EXPECT_TRUE(Panel->GetBounds().Equals(Rect(0, 9, 40, 10)));
  EXPECT_TRUE(Bar->GetBounds().Equals(Rect(0, 8, 40, 9)));
  EXPECT_TRUE(Rest->GetBounds().Equals(Rect(0, 0, 40, 8)));
  EXPECT_EQ(CharAt(5, 9), 'p');
  EXPECT_EQ(AttrAt(5, 8), SplitterAttr);
}

TEST_F(SplitterTest, WithoutAMatchingNeighbourThePressIsLeftAlone) {
  // Aligned to the top while the bar is aligned to the left, so it does not count as a neighbour.
  TView* Panel = AddAligned(TProbeView::Make(Rect(0, 0, 10, 10)), laTop);
  auto* Bar = static_cast<TSplitter*>(AddAligned(NewObject<TSplitter>(Rect(0, 0, 1, 10), laLeft), laLeft));
  Drag(Bar, {0, 5}, {4, 5}, false);
  EXPECT_TRUE(Panel->GetBounds().Equals(Rect(0, 0, 40, 10)));
}

}  // namespace

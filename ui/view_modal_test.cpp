// Modal runs and interactive dragging: both fetch their own events, queued here beforehand.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/keys.h"
#include "ui/desktop.h"
#include "ui/view.h"
#include "ui/view_testing.h"

using view_testing::KeyEvent;
using view_testing::Rect;
using view_testing::TProbeView;

namespace {

void QueueKeys(std::initializer_list<uint8_t> Scans) {
  for (uint8_t Scan : Scans) QueueEvent(KeyEvent(Scan));
}

void QueueEndModal(TView* Target, uint32_t Command) {
  TEventRecord Event{};
  Event.Kind = ekEndModal;
  Event.Target = Target;
  // Info repeats the target, in the form the EndModal test below expects from the real call.
  Event.Message = {Command, reinterpret_cast<uintptr_t>(Target)};
  QueueEvent(Event);
}

// Window is inserted and becomes the current child, and its 'W' cells serve as the background to
// check against. Dialog starts without an owner and belongs to the fixture, so a test that inserts
// it must take it out again before TearDown deletes it.
class Modal : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Window = TProbeView::MakeSelectable(Rect(0, 0, 40, 20), 'W');
    Desktop.Insert(Window);
    Dialog = TProbeView::MakeSelectable(Rect(20, 5, 50, 15), 'D');
    // ekEndModal is in the mask so that the probe can record one meant for another view.
    Dialog->EventMask = ekKeyDown | ekEndModal;
    // Gaining the focus queues a cmdFocusGained command; dropping it lets each test start from an
    // empty queue.
    EventQueueCount = 0;
  }
  void TearDown() override {
    delete Dialog;
    DesktopTest::TearDown();
  }

  TProbeView* Window = nullptr;
  TProbeView* Dialog = nullptr;
};

TEST_F(Modal, ExecModalRunsTheViewUntilItsOwnEndModalAndPutsEverythingBack) {
  QueueKeys({scF2});
  QueueEndModal(Window, 0x55);  // another view's: routed like any event
  QueueEndModal(Dialog, cmdYes);
  EXPECT_EQ(Desktop.ExecModal(Dialog), cmdYes);
  // An entry holds the event kind in the high half and the scan code or command in the low half.
  // The dialog's own ekEndModal is missing because Execute returns on it without routing.
  EXPECT_EQ(Dialog->Handled, (std::vector<uint32_t>{ekKeyDown << 16 | scF2, ekEndModal << 16 | 0x55}));
  EXPECT_EQ(Dialog->Owner, nullptr) << "inserted for the run only";
  EXPECT_FALSE(Dialog->HasState(vsModal));
  EXPECT_EQ(Desktop.Current, Window);
  EXPECT_TRUE(Window->HasState(vsSelected | vsFocused));
  // Cell (25,7) lies in both rectangles, so it shows 'W' only if the window was repainted after
  // the dialog left.
  EXPECT_EQ(CharAt(25, 7), 'W') << "the dialog is off the screen again";
}

TEST_F(Modal, ADialogOwnedElsewhereGoesBackToItsOwner) {
  Window->Insert(Dialog);
  QueueEndModal(nullptr, cmdNo);  // Target nil ends the innermost loop too
  EXPECT_EQ(Desktop.ExecModal(Dialog), cmdNo);
  EXPECT_EQ(Dialog->Owner, Window);
  // Detached again, so that the window does not keep a child the fixture deletes.
  Window->Delete(Dialog);
}

TEST_F(Modal, ExecModalOfNothingIsCancel) { EXPECT_EQ(Desktop.ExecModal(nullptr), cmdCancel); }

TEST_F(Modal, WhileModalTheViewRefusesToLoseTheFocus) {
  class TChecker : public TProbeView {
   public:
    bool SeenModal = false;
    void HandleEvent(TEventRecord& Event) override {
      // Sampled inside the handler, because ExecModal clears vsModal before it returns.
      SeenModal = HasState(vsModal) && !Valid(cmdCanLoseFocus);
      // Only queues the ekEndModal: the handler finishes normally and the loop meets the event on
      // its next turn.
      EndModal(cmdOk);
      MarkHandled(Event);
    }
  };
  TChecker* Checker = NewObject<TChecker>(Rect(0, 0, 10, 5));
  // Without soSelectable the view could not become current, and keys would have no focused view to
  // go to.
  Checker->SelectOptions = soSelectable;
  Checker->EventMask = ekKeyDown;
  QueueKeys({scF2});
  EXPECT_EQ(Desktop.ExecModal(Checker), cmdOk);
  EXPECT_TRUE(Checker->SeenModal);
  delete Checker;
}

TEST_F(Modal, EndModalThatValidRefusesQueuesNothing) {
  Desktop.Insert(Dialog);
  // Inserting the dialog moved the focus and queued an event; the counts below are to be those of
  // EndModal alone.
  EventQueueCount = 0;
  Dialog->Refuses = true;
  Dialog->EndModal(cmdOk);
  EXPECT_EQ(EventQueueCount, 0);
  // cmdCancel gets through although the view still refuses, so a dialog can be abandoned with
  // invalid contents.
  Dialog->EndModal(cmdCancel);
  ASSERT_EQ(EventQueueCount, 1);
  EXPECT_EQ(EventQueue[0].Kind, ekEndModal);
  EXPECT_EQ(EventQueue[0].Target, Dialog);
  EXPECT_EQ(EventQueue[0].Message.Command, cmdCancel);
  EXPECT_EQ(EventQueue[0].Message.Info, reinterpret_cast<uintptr_t>(Dialog));
  Desktop.Delete(Dialog);
}

// --- Dragging by the keys ---

TEST_F(Modal, KeyboardDragsMoveAndResizeWithinTheLimits) {
  // Every case starts from (10,5)-(30,10). Two steps right and one down give (12,6)-(32,11).
  // Moving left once and up twice stops at (9,4), the corner of the limits. Four steps left on the
  // right edge would make the width 16, but the minimum of 18 holds it at column 28.
  struct TCase {
    const char* Name;
    uint8_t Accepted;  // the view's DragMode
    uint8_t Mode;
    std::vector<uint8_t> Keys;
    TCellRect Expected;
  } Cases[] = {
      {"move", dmKinds, dmMove, {scRight, scRight, scDown, scEnter}, Rect(12, 6, 32, 11)},
      {"move stops at the limits", dmKinds, dmMove, {scLeft, scUp, scUp, scEnter}, Rect(9, 4, 29, 9)},
      {"Esc keeps the bounds reached", dmKinds, dmMove, {scRight, scEsc}, Rect(11, 5, 31, 10)},
      {"other keys are ignored", dmKinds, dmMove, {scF2, scDown, scEnter}, Rect(10, 6, 30, 11)},
      {"resize from the bottom-right",
       dmKinds,
       dmResizeBottomRight,
       {scRight, scRight, scRight, scDown, scEnter},
       Rect(10, 5, 33, 11)},
      {"resize is held at the minimum size",
       dmKinds,
       dmResizeBottomRight,
       {scLeft, scLeft, scLeft, scLeft, scEnter},
       Rect(10, 5, 28, 10)},
      {"the view accepts no resize", dmMove, dmResizeBottomRight, {}, Rect(10, 5, 30, 10)},
  };
  for (const TCase& Case : Cases) {
    TProbeView* Dragged = TProbeView::MakeSelectable(Rect(10, 5, 30, 10), 'M');
    Dragged->DragMode = Case.Accepted;
    Desktop.Insert(Dragged);
    EventQueueCount = 0;
    // The refused resize queues no keys, so that case also needs DragView to return without
    // waiting for an event.
    for (uint8_t Scan : Case.Keys) QueueEvent(KeyEvent(Scan));
    // Starting from a key event selects the keyboard drag; the mouse test below passes a button
    // press instead.
    Dragged->DragView(KeyEvent(scF2), Case.Mode, Rect(9, 4, 70, 20), {18, 3}, {60, 15});
    EXPECT_TRUE(Dragged->GetBounds().Equals(Case.Expected))
        << Case.Name << ": " << Dragged->Origin.X << "," << Dragged->Origin.Y << " " << Dragged->Size.X << "x"
        << Dragged->Size.Y;
    EXPECT_FALSE(Dragged->HasState(vsDragging)) << Case.Name;
    EXPECT_EQ(CharAt(Case.Expected.A.X, Case.Expected.A.Y), 'M') << Case.Name << ": painted where it went";
    // Taken out and deleted each round, so that the next case starts with only the window on the
    // desktop.
    Desktop.Delete(Dragged);
    delete Dragged;
  }
}

TEST_F(Modal, AMouseDragFollowsThePointerUntilTheRelease) {
  TProbeView* Dragged = TProbeView::MakeSelectable(Rect(10, 5, 30, 10), 'M');
  Dragged->DragMode = dmMove;
  Desktop.Insert(Dragged);
  EventQueueCount = 0;
  QueueEvent(KeyEvent(scRight));  // keys other than Esc do nothing in a mouse drag
  QueueEvent(view_testing::MouseEvent(ekMouseMove, 20, 8));
  // The release carries a position of its own, and the view ends there rather than at the last
  // move.
  QueueEvent(view_testing::MouseEvent(ekMouseUp, 25, 9));
  // The press at (15,6) grabs the view 5 columns and 1 row from its corner. That distance is kept:
  // the move to (20,8) puts the corner at (15,7), and the release at (25,9) puts it at (20,8).
  Dragged->DragView(view_testing::MouseEvent(ekMouseDown, 15, 6), dmMove, Rect(0, 0, 80, 25), {1, 1}, {80, 25});
  EXPECT_TRUE(Dragged->GetBounds().Equals(Rect(20, 8, 40, 13)));
  EXPECT_EQ(CharAt(20, 8), 'M');
  // The old corner lies outside the new bounds but inside the window, so the uncovered cells must
  // have been repainted.
  EXPECT_EQ(CharAt(10, 5), 'W') << "the window behind, where it was";
  Desktop.Delete(Dragged);
  delete Dragged;
}

}  // namespace

/*
 * Builds small trees of probe views on a test desktop, sends hand-made events through RouteEvent
 * or DeliverMessage, and compares what reached each view. A probe writes the events it gets into
 * Handled and consumes the kinds set in ConsumeKinds, so a test sets EventMask and ConsumeKinds
 * first, then routes, then reads the logs and the event itself. Insertion order matters
 * throughout: the selectable view inserted last becomes Current and lies in front. The last tests
 * cover views that dispose of themselves during a routing, alone and inside the event loop.
 */
#include "ui/dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/keys.h"
#include "ui/desktop.h"
#include "ui/view.h"
#include "ui/view_testing.h"

using view_testing::CommandEvent;
using view_testing::KeyEvent;
using view_testing::MouseEvent;
using view_testing::Rect;
using view_testing::TProbeView;

namespace {

// The form in which a probe logs an event: the kind in the upper 16 bits, the scan code, command
// or 0 for the mouse below. The kind has to fit in 16 bits, or the shift would drop its upper
// part.
uint32_t Logged(uint32_t Kind, uint32_t Detail) { return Kind << 16 | Detail; }

class Routing : public view_testing::DesktopTest {};

// --- Mouse events ---

TEST_F(Routing, AClickOnAStaticTextFocusesItsDialogAndReachesTheText) {
  // Other is inserted after Dialog below and so holds the focus. Without it Dialog would be
  // Current from the start, and the test could not show that the click moved the focus.
  TProbeView* Other = TProbeView::MakeSelectable(Rect(60, 0, 80, 5));
  TProbeView* Dialog = TProbeView::MakeSelectable(Rect(10, 5, 50, 20));
  Dialog->EventMask = ekMouseDown;
  TProbeView* Text = TProbeView::Make(Rect(2, 2, 20, 3));
  Text->EventMask = ekMouseDown;
  TProbeView* Button = TProbeView::MakeSelectable(Rect(2, 5, 12, 7));
  Dialog->Insert(Text);
  Dialog->Insert(Button);
  Desktop.Insert(Dialog);
  Desktop.Insert(Other);
  ASSERT_EQ(Desktop.Current, Other);

  // Screen cell (15, 7) is (5, 2) inside Dialog, which starts at (10, 5), and falls on Text. Text
  // is not selectable, so Dialog calls Focus on itself before it passes the click on.
  TEventRecord Click = MouseEvent(ekMouseDown, 15, 7);
  RouteEvent(Dialog, Click);
  EXPECT_EQ(Desktop.Current, Dialog);
  EXPECT_TRUE(Dialog->HasState(vsFocused));
  EXPECT_EQ(Text->Handled, (std::vector<uint32_t>{Logged(ekMouseDown, 0)}));
  EXPECT_TRUE(Dialog->Handled.empty()) << "the text under the pointer took it";
  EXPECT_EQ(Click.Kind, ekNone);
  EXPECT_EQ(Click.Target, Dialog) << "marked handled by the dialog, whatever the text did";
  EXPECT_EQ(Dialog->Current, Button) << "the dialog's own focus is kept";

  // Cell (40, 15) is (30, 10) inside Dialog, outside both Text and Button, so Dialog handles the
  // press itself.
  TEventRecord Empty = MouseEvent(ekMouseDown, 40, 15);
  RouteEvent(&Desktop, Empty);
  EXPECT_EQ(Dialog->Handled, (std::vector<uint32_t>{Logged(ekMouseDown, 0)})) << "no child there";
}

TEST_F(Routing, TheFrontViewUnderThePointerTakesTheClickAndIsFocused) {
  TProbeView* Back = TProbeView::MakeSelectable(Rect(0, 0, 30, 10));
  TProbeView* Front = TProbeView::MakeSelectable(Rect(20, 5, 50, 15));
  TProbeView* Inner = TProbeView::MakeSelectable(Rect(1, 1, 5, 2));
  Inner->EventMask = ekMouseKinds;
  Back->Insert(Inner);
  Desktop.Insert(Back);
  Desktop.Insert(Front);
  Back->EventMask = Front->EventMask = ekMouseKinds;

  // Cell (25, 7) lies in both rectangles. Front was inserted later and is found first.
  TEventRecord Overlap = MouseEvent(ekMouseDown, 25, 7);
  RouteEvent(&Desktop, Overlap);
  EXPECT_EQ(Front->Handled.size(), 1u);
  EXPECT_TRUE(Back->Handled.empty());

  // Cell (2, 1) lies in Back alone. Both Back and Inner are selectable, so neither the desktop nor
  // Back takes the focus for itself, and the Focus call comes from Inner, where no child is left
  // to ask.
  TEventRecord OnInner = MouseEvent(ekMouseDown, 2, 1);
  RouteEvent(&Desktop, OnInner);
  EXPECT_TRUE(Inner->HasState(vsFocused)) << "a press focuses the innermost selectable view";
  EXPECT_EQ(Desktop.Current, Back);

  // Back is Current by now, yet Front still gets the move at (25, 7): the search under the pointer
  // goes by child order, not by focus.
  TEventRecord Move = MouseEvent(ekMouseMove, 25, 7);
  RouteEvent(&Desktop, Move);
  EXPECT_EQ(Desktop.Current, Back) << "only a press moves the focus";
  EXPECT_EQ(Front->Handled.size(), 2u);
}

// --- Keys: preview, focused chain, late ---

TEST_F(Routing, KeysPassPreviewThenTheFocusedChainThenTheLatePhase) {
  // The three Takes fields are the kinds each probe consumes, the three vectors the logs expected
  // of them, and Handled tells whether the event comes back as ekNone.
  struct TCase {
    const char* Name;
    uint32_t PreviewTakes, FocusedTakes, LateTakes;
    std::vector<uint32_t> Preview, Focused, Late;
    bool Handled;
  } Cases[] = {
      {"preview consumes: the focused view never sees it",
       ekKeyPreview,
       0,
       0,
       {Logged(ekKeyPreview, scF2)},
       {},
       {},
       true},
      {"the focused view consumes: no late phase",
       0,
       ekKeyDown,
       0,
       {Logged(ekKeyPreview, scF2)},
       {Logged(ekKeyDown, scF2)},
       {},
       true},
      {"ignored by the focused view: a sibling asking for late keys gets it",
       0,
       0,
       ekKeyLate,
       {Logged(ekKeyPreview, scF2)},
       {Logged(ekKeyDown, scF2)},
       {Logged(ekKeyLate, scF2)},
       true},
      {"nobody uses it: it comes back to the top",
       0,
       0,
       0,
       {Logged(ekKeyPreview, scF2)},
       {Logged(ekKeyDown, scF2)},
       {Logged(ekKeyLate, scF2)},
       false},
  };
  for (const TCase& Case : Cases) {
    TProbeView* Window = TProbeView::MakeSelectable(Rect(0, 0, 40, 10));
    TProbeView* Preview = TProbeView::Make(Rect(0, 0, 1, 1));
    // The mask asks for ekKeyDown too, but this view is not selectable and so not Current. A plain
    // key goes down the chain of current children, which is why the expected log holds the preview
    // copy alone.
    Preview->EventMask = ekKeyPreview | ekKeyDown;
    Preview->ConsumeKinds = Case.PreviewTakes;
    TProbeView* Late = TProbeView::Make(Rect(1, 0, 2, 1));
    Late->EventMask = ekKeyLate;
    Late->ConsumeKinds = Case.LateTakes;
    TProbeView* Focused = TProbeView::MakeSelectable(Rect(2, 0, 3, 1));
    Focused->EventMask = ekKeyDown | ekKeyLate;  // late copies go to children that ask, the focused one too
    Focused->ConsumeKinds = Case.FocusedTakes;
    Window->Insert(Preview);
    Window->Insert(Late);
    Window->Insert(Focused);
    Desktop.Insert(Window);

    TEventRecord Key = KeyEvent(scF2);
    RouteEvent(&Desktop, Key);
    std::vector<uint32_t> FocusedDown;
    std::vector<uint32_t> FocusedLate;
    // Focused also logs the late copy, whether or not Late takes it afterwards. Splitting its log
    // by kind keeps that entry out of the comparison with Case.Focused.
    for (uint32_t Entry : Focused->Handled) (Entry >> 16 == ekKeyLate ? FocusedLate : FocusedDown).push_back(Entry);
    EXPECT_EQ(Preview->Handled, Case.Preview) << Case.Name;
    EXPECT_EQ(FocusedDown, Case.Focused) << Case.Name;
    EXPECT_EQ(Late->Handled, Case.Late) << Case.Name;
    EXPECT_EQ(Key.Kind == ekNone, Case.Handled) << Case.Name;
    // Preview and late views consume a copy, so the original is marked by the view that offered
    // it, here Window. When Focused takes the key itself, this check does not apply.
    if (Case.Handled && Case.FocusedTakes == 0) {
      EXPECT_EQ(Key.Target, Window) << Case.Name;
    }
    // Each case builds its own window. Delete takes this one off the desktop before it is freed,
    // so the next case starts without it.
    Desktop.Delete(Window);
    delete Window;
  }
}

TEST_F(Routing, AViewSeesItsOwnKeysOnlyAfterItsCurrentChild) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(0, 0, 40, 10));
  Window->EventMask = ekKeyDown | ekCommand;
  TProbeView* Child = TProbeView::MakeSelectable(Rect(0, 0, 5, 5));
  Child->EventMask = ekKeyDown | ekCommand;
  // Child ignores the key, which therefore reaches Window as well, and takes the command, which
  // then has kind ekNone when Window's turn comes.
  Child->ConsumeKinds = ekCommand;
  Window->Insert(Child);
  Desktop.Insert(Window);
  TEventRecord Key = KeyEvent(scF2);
  RouteEvent(&Desktop, Key);
  EXPECT_EQ(Child->Handled.size(), 1u);
  EXPECT_EQ(Window->Handled.size(), 1u);
  TEventRecord Command = CommandEvent(0x1234);
  RouteEvent(&Desktop, Command);
  EXPECT_EQ(Child->Handled.size(), 2u);
  EXPECT_EQ(Window->Handled.size(), 1u) << "consumed below";
}

// --- Notifications ---

TEST_F(Routing, NotificationsReachTheExposedChildrenUntilOneClearsIt) {
  TProbeView* Window = TProbeView::MakeSelectable(Rect(0, 0, 40, 10));
  Window->EventMask = ekNotify;
  TProbeView* Children[3];
  for (int I = 0; I < 3; ++I) {
    Children[I] = TProbeView::Make(Rect(I, 0, I + 1, 1));
    Children[I]->EventMask = ekNotify;
    // Index 0 is asked first. The second half of the test depends on this order: Children[0] must
    // come before Children[1] to keep the notification from it.
    Window->InsertAt(Children[I], I);  // index I
  }
  Desktop.Insert(Window);
  Children[2]->Hide();

  TEventRecord Passed = CommandEvent(0x4031, 0, ekNotify);
  RouteEvent(&Desktop, Passed);
  EXPECT_EQ(Children[0]->Handled.size(), 1u);
  EXPECT_EQ(Children[1]->Handled.size(), 1u);
  EXPECT_TRUE(Children[2]->Handled.empty()) << "hidden";
  EXPECT_EQ(Window->Handled.size(), 1u);

  Children[0]->ConsumeKinds = ekNotify;
  TEventRecord Taken = CommandEvent(0x4031, 0, ekNotify);
  RouteEvent(&Desktop, Taken);
  EXPECT_EQ(Children[1]->Handled.size(), 1u);
  EXPECT_EQ(Window->Handled.size(), 1u);
  EXPECT_EQ(Taken.Kind, ekNone);
}

// --- Messages ---

// Answers every command with Info 42.
class TAnswerView : public TProbeView {
 public:
  // The base class runs first, while Kind still tells what came, so that the log entry is right.
  // The event is then consumed by hand, since MarkHandled would leave Info at 0 and the answer
  // would be lost.
  void HandleEvent(TEventRecord& Event) override {
    TProbeView::HandleEvent(Event);
    Event.Kind = ekNone;
    Event.Message.Info = 42;
  }
};

TEST_F(Routing, DeliverMessageRoutesAtOnceAndGivesTheInfoTheHandlerLeft) {
  TAnswerView* Window = NewObject<TAnswerView>(Rect(0, 0, 10, 5));
  Window->SelectOptions = soSelectable;
  Window->EventMask = ekCommand;
  Desktop.Insert(Window);
  EXPECT_EQ(DeliverMessage(nullptr, ekCommand, 0x777, 5), 42u) << "before a main view: the desktop";
  EXPECT_EQ(Window->Handled, (std::vector<uint32_t>{Logged(ekCommand, 0x777)}));

  TProbeView* Main = TProbeView::MakeSelectable(Rect(0, 0, 80, 25));
  Main->EventMask = ekCommand;
  Desktop.Insert(Main);
  MainViewRef = Main;
  EXPECT_EQ(GetMainView(), Main);
  EXPECT_EQ(DeliverMessage(nullptr, ekCommand, 0x778, 5), 0u) << "unhandled gives 0";
  Main->ConsumeKinds = ekCommand;
  EXPECT_EQ(DeliverMessage(nullptr, ekCommand, 0x779, 5), 0u) << "MarkHandled leaves Info 0";
  // A result of 0 does not tell an unhandled message from one handled with Info 0. The two log
  // entries prove that both arrived, and Window's single entry that they went straight to Main.
  EXPECT_EQ(Main->Handled.size(), 2u);
  EXPECT_EQ(Window->Handled.size(), 1u);
}

TEST_F(Routing, QueueMessageDefersTheEvent) {
  EXPECT_TRUE(QueueMessage(nullptr, ekCommand, cmdClose, 9));
  TEventRecord Event;
  // Nothing has been routed so far: the event is read back from the queue. Target is nil whatever
  // receiver was named, because QueueMessage ignores that argument.
  TakeQueuedEvent(Event, ekAnyKind);
  EXPECT_EQ(Event.Kind, ekCommand);
  EXPECT_EQ(Event.Target, nullptr);
  EXPECT_EQ(Event.Message.Command, cmdClose);
  EXPECT_EQ(Event.Message.Info, 9u);
}

// --- The desktop ---

TEST_F(Routing, TheDesktopsWorkRectFollowsItsSize) {
  EXPECT_EQ(Desktop.State, vsVisible | vsSelected | vsFocused | vsExposed);
  WorkRect = Rect(0, 1, 80, 24);
  TCellRect Client;
  Desktop.GetClientRect(Client);
  EXPECT_TRUE(Client.Equals(Rect(0, 1, 80, 24)));
  // The right edge of the work area follows the desktop from 80 to 90, while the rows 1 to 24
  // stay, as the height does not change.
  Desktop.SetBounds(Rect(0, 0, 90, 25));
  EXPECT_TRUE(WorkRect.Equals(Rect(0, 1, 90, 24)));
}

// --- The event loop and views that dispose of themselves ---

// Disposes of itself on Esc or on an ekEndModal meant for it; has a child that asks for
// late keys, so that routing still walks its children after its handler returned.
class TSelfDisposing : public TProbeView {
 public:
  void HandleEvent(TEventRecord& Event) override {
    TProbeView::HandleEvent(Event);
    const bool Esc = Event.Kind == ekKeyDown && Event.Key.ScanCode == scEsc;
    // The Target test keeps the window from taking an ekEndModal addressed to another view, or to
    // none, as its own.
    const bool Ended = Event.Kind == ekEndModal && Event.Target == this;
    if (!Esc && !Ended) return;
    DisposeView(this);
    // Reading a member after DisposeView works because a routing is under way and the view is kept
    // until it ends. Called outside RouteEvent, this handler would read freed memory.
    EXPECT_EQ(Destroyed != nullptr ? *Destroyed : 0, 0) << "freed inside its own handler";
  }
};

TSelfDisposing* MakeSelfDisposing(int* Destroyed) {
  TSelfDisposing* Window = NewObject<TSelfDisposing>(Rect(10, 5, 30, 10));
  Window->SelectOptions = soSelectable;
  Window->EventMask = ekKeyDown | ekEndModal;
  Window->Destroyed = Destroyed;
  // Set before the window is inserted, so that its first drawing already shows the letter.
  Window->Char = 'W';
  TProbeView* Late = TProbeView::Make(Rect(0, 0, 1, 1));
  Late->EventMask = ekKeyLate;
  Window->Insert(Late);
  return Window;
}

TEST_F(Routing, AViewDisposingOfItselfIsFreedOnlyAfterTheRoutingUnwound) {
  int Destroyed = 0;
  TSelfDisposing* Window = MakeSelfDisposing(&Destroyed);
  Desktop.Insert(Window);
  // Cell (12, 6) is inside the window and clear of the Late child, which covers (10, 5).
  ASSERT_EQ(CharAt(12, 6), 'W');
  TEventRecord Esc = KeyEvent(scEsc);
  RouteEvent(&Desktop, Esc);
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(Desktop.ChildCount, 0);
  EXPECT_EQ(CharAt(12, 6), ' ') << "erased from the screen";
  EXPECT_EQ(RoutingDepth, 0);

  // Outside any routing a disposal frees at once.
  int Now = 0;
  TProbeView* Plain = TProbeView::Make(Rect(0, 0, 2, 2));
  Plain->Destroyed = &Now;
  Desktop.Insert(Plain);
  DisposeView(Plain);
  EXPECT_EQ(Now, 1);
}

TEST_F(Routing, TheEventLoopEndsOnlyOnAnEndModalForNobodyOrTheMainView) {
  struct TCase {
    const char* Name;
    bool ForMain;  // else Target nil
  } Cases[] = {{"Target nil", false}, {"Target the main view", true}};
  // The window's own ekEndModal is queued first, the one that ends the loop second. A result of
  // 0x22 instead of cmdCancel proves that the first did not stop the loop, and Destroyed at 1 that
  // it was routed to the window.
  for (const TCase& Case : Cases) {
    int Destroyed = 0;
    TProbeView* Main = TProbeView::MakeSelectable(Rect(0, 0, 80, 25));
    Desktop.Insert(Main);
    MainViewRef = Main;
    TSelfDisposing* Window = MakeSelfDisposing(&Destroyed);
    Desktop.Insert(Window);

    // A non-modal window ends itself: its ekEndModal is routed, and it disposes of itself.
    Window->EndModal(cmdCancel);
    TEventRecord Last{};
    Last.Kind = ekEndModal;
    Last.Target = Case.ForMain ? Main : nullptr;
    Last.Message = {0x22, 0};
    QueueEvent(Last);

    EXPECT_EQ(RunEventLoop(), 0x22u) << Case.Name;
    EXPECT_EQ(Destroyed, 1) << Case.Name;
    EXPECT_EQ(Desktop.IndexOf(Main), 0) << Case.Name;
    // The queue and MainViewRef outlive the case. They are cleared before Main is freed, so that
    // nothing left over can name it in the next pass.
    EventQueueCount = 0;
    MainViewRef = nullptr;
    Desktop.Delete(Main);
    delete Main;
  }
}

}  // namespace

// Windows: frame parts, drawing, state, limits, the window commands with maximize and
// restore on the screen, moves and resizes by mouse and keys, and closing.
#include "platform/input/keys.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include "ui/desktop.h"
#include "ui/dispatch.h"
#include "ui/menu_testing.h"

using namespace menu_testing;
using view_testing::CommandEvent;
using view_testing::Rect;
using view_testing::TProbeView;

namespace {

// Checks windows in three settings: alone, inside an owner on a desktop, and with a menu bar.
// Tests without an owner read the fields and part rectangles directly and delete the window
// themselves. The desktop tests route one event, let queued commands follow through RouteQueued,
// or play a script of later events through Drive, and then compare bounds, queue and screen cells.
// Bounds are in the owner's coordinates, while presses and screen cells are in the desktop's.
constexpr uint8_t AllWindowFlags = woMovable | woResizable | woClosable | woMaximizable | woMinimizable;

// Reports its destruction through a counter that outlives it, since a deleted window cannot be
// asked. Destroyed stays null where a test does not count.
class TCountedWindow : public TWindow {
 public:
  int* Destroyed = nullptr;
  ~TCountedWindow() override {
    if (Destroyed != nullptr) ++*Destroyed;
  }
};

// The extra options are added after creation because Init assigns Options and would wipe earlier
// bits. The caller owns the window until it is inserted.
TWindow* MakeWindow(const TCellRect& Bounds, uint8_t Flags, uint16_t ExtraOptions = 0, const char* Title = "Files") {
  TCountedWindow* Window = NewObject<TCountedWindow>(Bounds, Title, Flags, 0u);
  if (Window != nullptr) Window->Options |= ExtraOptions;
  return Window;
}

// --- Without a screen ---

TEST(WindowParts, FramedWindowsAreHitAtTheirEdgesBeforeTheTitleBar) {
  TBarWindow* Window = NewObject<TBarWindow>(Rect(0, 0, 20, 10), "T", AllWindowFlags, 0u);
  ASSERT_NE(Window, nullptr);
  // TBarWindow brings a menu, so adding the frame afterwards gives all three: frame, title row and
  // menu row.
  Window->Options |= voFrame;
  struct TCase {
    TCellPoint Point;
    int32_t Part;
  } Cases[] = {
      {{0, 0}, wpTopLeft},
      {{0, 9}, wpBottomLeft},
      {{19, 9}, wpBottomRight},
      {{19, 0}, wpTopRight},
      {{5, 0}, wpTop},
      {{0, 5}, wpLeft},
      {{5, 9}, wpBottom},
      {{19, 5}, wpRight},
      {{1, 1}, wpMenuBar},
      {{18, 1}, wpMenuBar},
      {{5, 5}, 0},
      {{20, 5}, 0},
  };
  // The point (5,0) lies in both the top edge and the title row and must give the edge. The points
  // (1,1) and (18,1) are the two ends of the menu row between the side edges, and (20,5) is the
  // first column past the window.
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Window->PartAt(Case.Point), Case.Part) << Case.Point.X << "," << Case.Point.Y;
  }
  for (int32_t Part : {wpMinimize, wpMaximize, wpClose}) {
    TCellRect Button;
    Window->GetPartRect(Part, Button);
    EXPECT_TRUE(Button.Empty()) << "no title buttons at a title height of one row: " << Part;
  }
  TCellRect Bar;
  Window->GetPartRect(wpMenuBar, Bar);
  EXPECT_TRUE(Bar.Equals(Rect(1, 1, 19, 2))) << "inside the frame";
  delete Window;
}

TEST(WindowParts, WithoutAFrameTheTitleBarAndTheMenuRowTakeTheTopRows) {
  TBarWindow* Window = NewObject<TBarWindow>(Rect(0, 0, 20, 10), "T", AllWindowFlags, 0u);
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->Options, voTitleRow | voMenuRow);
  EXPECT_NE(Window->Menu->Flags & mfBar, 0) << "the menu is shown as a bar";
  EXPECT_EQ(Window->PartAt({0, 0}), wpTitle);
  EXPECT_EQ(Window->PartAt({19, 0}), wpTitle);
  EXPECT_EQ(Window->PartAt({0, 1}), wpMenuBar);
  EXPECT_EQ(Window->PartAt({0, 9}), 0);
  // Options can change after Init, and the parts follow at once because GetPartRect works them out
  // on each call. Without the title row the menu moves from row 1 to row 0.
  Window->Options = voMenuRow;
  EXPECT_EQ(Window->PartAt({0, 0}), wpMenuBar) << "the main window's layout: a menu row only";
  Window->Options = 0;
  EXPECT_EQ(Window->PartAt({0, 0}), 0);
  delete Window;
}

TEST(WindowState, InitSetsTheWindowUp) {
  TWindow* Window = MakeWindow(Rect(2, 3, 30, 13), woMovable | woClosable);
  ASSERT_NE(Window, nullptr);
  // Written as a number so that a change to WindowEventMask or to one of its bits shows up here.
  EXPECT_EQ(Window->EventMask, 0x0711);
  EXPECT_EQ(Window->SelectOptions, soSelectable | soToFront);
  // woResizable was not given, so the resize bits must be absent.
  EXPECT_EQ(Window->DragMode, dmMove);
  EXPECT_EQ(Window->Options, voTitleRow);
  EXPECT_EQ(Window->Menu, nullptr);
  EXPECT_TRUE(Window->SavedBounds.Equals(Rect(2, 3, 30, 13)));
  char Title[8];
  // Cutting "Files" to 3 characters uses four bytes with the closing zero. The later call with 7
  // is the most this buffer can take.
  EXPECT_TRUE(Window->GetTitle(Title, 3));
  EXPECT_STREQ(Title, "Fil");
  Window->Title = nullptr;
  EXPECT_TRUE(Window->GetTitle(Title, 7));
  EXPECT_STREQ(Title, "");
  delete Window;
}

TEST(WindowState, ValidNeedsClosableForCloseOnly) {
  // Each command except the close is tried without flags, so the flag can only matter for
  // cmdClose.
  struct TCase {
    uint8_t Flags;
    uint32_t Command;
    bool Valid;
  } Cases[] = {{0, cmdClose, false}, {woClosable, cmdClose, true}, {0, 0, true}, {0, cmdOk, true}};
  for (const TCase& Case : Cases) {
    TWindow* Window = MakeWindow(Rect(0, 0, 10, 5), Case.Flags);
    EXPECT_EQ(Window->Valid(Case.Command), Case.Valid) << Case.Command;
    delete Window;
  }
}

TEST(WindowState, MaximizeWithoutOwnerAndRestoreWhenNotMaximizedDoNothing) {
  TWindow* Window = MakeWindow(Rect(1, 1, 21, 11), AllWindowFlags);
  // The flags allow it, so the missing owner alone is what stops the call. DragMode below shows
  // that it returned before changing anything.
  Window->Maximize();
  EXPECT_FALSE(Window->Maximized);
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(1, 1, 21, 11)));
  Window->Restore();
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(1, 1, 21, 11)));
  EXPECT_EQ(Window->DragMode, dmMove | dmResize);
  delete Window;
}

// --- On the desktop ---

class Windows : public view_testing::DesktopTest {
 protected:
  // The owner covers (5,2) to (75,22), so its client area is 70 by 20 and a cell (x,y) in it is (x
  // + 5, y + 2) on screen. Its dots and attribute 0x17 show where it is not covered. Inserting it
  // queues events, which are dropped so that later counts start at zero.
  void SetUp() override {
    DesktopTest::SetUp();
    Owner = TProbeView::MakeSelectable(Rect(5, 2, 75, 22), '.', 0x17);
    Owner->EventMask = ekMouseDown | ekKeyDown | ekCommand | ekEndModal;
    Desktop.Insert(Owner);
    EventQueueCount = 0;
  }
  // After the insert the window belongs to Owner, so tests need not delete it.
  TWindow* Add(const TCellRect& Bounds, uint8_t Flags, uint16_t ExtraOptions = voFrame | voShadow) {
    TWindow* Window = MakeWindow(Bounds, Flags, ExtraOptions);
    EXPECT_NE(Owner->Insert(Window), nullptr);
    EventQueueCount = 0;  // the focus reports
    return Window;
  }
  // Routes Event from the desktop as the event loop would.
  TEventRecord Route(TEventRecord Event) {
    RouteEvent(&Desktop, Event);
    return Event;
  }
  // Routes the queued events until none is left.
  void RouteQueued() {
    // Routing an event may queue more, and the loop takes those too: a queued cmdClose leads to
    // ekEndModal and then to the window's disposal in one call.
    TEventRecord Event{};
    while (EventQueueCount > 0 && FetchEvent(Event, uint16_t(ekAnyKind), false)) Route(Event);
  }
  // The script has to be in place before First is routed, because a drag or a menu fetches its
  // further events inside that call. Unused steps fail the test, and afterwards waiting for input
  // with nothing to come fails again.
  void Drive(std::vector<TStep> Steps, TEventRecord First) {
    RunScript(std::move(Steps));
    Route(First);
    EXPECT_TRUE(ScriptDone()) << "step " << ScriptNext << " of " << Script.size();
    IdleHook = view_testing::FailWhenIdle;
  }

  TProbeView* Owner = nullptr;
};

TEST_F(Windows, AFramedWindowDrawsItsFrameTitleAndInside) {
  Add(Rect(10, 3, 40, 10), AllWindowFlags);
  // The window is 30 columns wide: two corners leave 28, the title with its blanks takes 7, and
  // the remaining 21 are split into 10 on the left and 11 on the right.
  EXPECT_EQ(RowText(5, 15, 45), "\xC9" + std::string(10, '\xCD') + " Files " + std::string(11, '\xCD') + "\xBB");
  EXPECT_EQ(AttrAt(15, 5), 0x8F);
  EXPECT_EQ(AttrAt(30, 5), 0x8F) << "the title in the frame colour";
  EXPECT_EQ(CharAt(15, 6), 0xBA);
  EXPECT_EQ(AttrAt(16, 6), 0x70) << "the inside in background 7";
  EXPECT_EQ(CharAt(44, 11), 0xBC);
  // The window ends before column 45 and row 12, so this cell is outside it.
  EXPECT_EQ(AttrAt(46, 12), 0x08) << "the shadow";
}

TEST_F(Windows, TheTitleBarShowsTheFocus) {
  TWindow* First = Add(Rect(0, 0, 30, 8), woMovable, voShadow);
  EXPECT_TRUE(First->HasState(vsActive | vsFocused));
  EXPECT_EQ(RowText(2, 5, 14), " Files   ");
  EXPECT_EQ(AttrAt(6, 2), TitleActiveAttr);
  // Inserting a second window takes the focus from the first, whose title must be repainted
  // without being asked.
  TWindow* Second = Add(Rect(30, 10, 60, 18), woMovable, voShadow);
  EXPECT_FALSE(First->HasState(vsActive));
  EXPECT_TRUE(Second->HasState(vsActive));
  EXPECT_EQ(AttrAt(6, 2), TitleInactiveAttr);
  First->SetState(vsActive, true);
  EXPECT_FALSE(First->HasState(vsActive)) << "vsActive follows the focus only";
  // The other direction: the active bit cannot be taken from the focused window either.
  Second->SetState(vsActive, false);
  EXPECT_TRUE(Second->HasState(vsActive));
}

TEST_F(Windows, AMenuBarIsDrawnBelowTheTitle) {
  TBarWindow* Window = NewObject<TBarWindow>(Rect(0, 0, 30, 8), "Main", 0, 0u);
  ASSERT_NE(Owner->Insert(Window), nullptr);
  EXPECT_EQ(RowText(3, 5, 25), " File  Edit  View   ");
  // Column 6 holds the F of File, the item's &-letter, and column 7 the next letter in the normal
  // bar colour. Row 3 is the second row of the window, below the title; row 4 is already the
  // inside.
  EXPECT_EQ(AttrAt(6, 3), 0xF4);
  EXPECT_EQ(AttrAt(7, 3), 0xF0);
  EXPECT_EQ(AttrAt(30, 3), 0xF0) << "the bar's background to the right edge";
  EXPECT_EQ(AttrAt(5, 4), 0x70);
}

TEST_F(Windows, SizeLimitsLeaveRoomForFrameTitleAndMenu) {
  TBarWindow* Window = NewObject<TBarWindow>(Rect(0, 0, 30, 8), "Main", 0, 0u);
  Window->Options |= voFrame;
  TCellPoint Min, Max;
  Window->GetSizeLimits(Min, Max);
  EXPECT_EQ(Min.X, 7);
  EXPECT_EQ(Min.Y, 3);
  EXPECT_EQ(Max.X, 30) << "no owner: its own size";
  // From here on the maximum comes from the owner's 70 by 20 area, although the window itself has
  // not changed size.
  ASSERT_NE(Owner->Insert(Window), nullptr);
  Window->GetSizeLimits(Min, Max);
  EXPECT_EQ(Max.X, 70);
  EXPECT_EQ(Max.Y, 20);
}

// The maximized frame lies on the owner's client area: its corners on the area's corners,
// nothing of it outside.
TEST_F(Windows, MaximizeFillsTheOwnersClientAreaAndRestoreGoesBack) {
  TWindow* Window = Add(Rect(10, 3, 40, 10), AllWindowFlags);
  // Sent through the queue with the window's address, just as a click on the title would send it.
  QueueEvent(CommandEvent(cmdZoom, reinterpret_cast<uintptr_t>(Window)));
  RouteQueued();
  EXPECT_TRUE(Window->Maximized);
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(0, 0, 70, 20)));
  EXPECT_EQ(CharAt(5, 2), 0xC9) << "top-left corner on the area's first cell";
  EXPECT_EQ(CharAt(74, 2), 0xBB);
  EXPECT_EQ(CharAt(5, 21), 0xC8);
  EXPECT_EQ(CharAt(74, 21), 0xBC);
  // The top line has 68 columns between its corners. The title takes 7, which leaves 30 before it,
  // so it starts at column 36 on screen with a line cell on each side.
  EXPECT_EQ(RowText(2, 35, 44), "\xCD Files \xCD");
  EXPECT_EQ(Window->DragMode & (dmMove | dmResize), 0);
  EXPECT_EQ(Window->Align, laFill);

  // Carries Info 0, so the window that receives it accepts it without being named.
  QueueEvent(CommandEvent(cmdRestore));
  RouteQueued();
  EXPECT_FALSE(Window->Maximized);
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(10, 3, 40, 10)));
  EXPECT_EQ(Window->DragMode, dmMove | dmResize);
  EXPECT_EQ(Window->Align, laNone);
  EXPECT_EQ(CharAt(15, 5), 0xC9);
  EXPECT_EQ(CharAt(5, 2), '.') << "the owner shows again where the frame was";
}

TEST_F(Windows, WindowCommandsForAnotherWindowAreUsedUpWithoutEffect) {
  TWindow* Window = Add(Rect(10, 3, 40, 10), AllWindowFlags);
  // Never inserted: it serves as an address that is not Window's, and so it has to be deleted
  // here.
  TWindow* Other = MakeWindow(Rect(0, 0, 5, 5), AllWindowFlags);
  for (uint32_t Command : {cmdZoom, cmdMaximize, cmdMove}) {
    const TEventRecord After = Route(CommandEvent(Command, reinterpret_cast<uintptr_t>(Other)));
    EXPECT_EQ(After.Kind, ekNone) << Command;
    // Target names the view that used the event, which proves that Window took it and did not let
    // it pass to the owner.
    EXPECT_EQ(After.Target, Window) << Command;
  }
  EXPECT_FALSE(Window->Maximized);
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(10, 3, 40, 10)));
  delete Other;
  // A repaint request must stay unhandled, because another view may show the same item. The window
  // here has no menu and must cope with that.
  EXPECT_EQ(DeliverMessage(Window, ekCommand, cmdRedrawMenuItem, 0), 0u) << "not marked handled";
  EXPECT_EQ(Route(CommandEvent(cmdRedrawMenuItem)).Kind, ekCommand);
  // The probe records kind and command packed into one number, the kind in the upper half.
  EXPECT_EQ(Owner->Handled.back(), ekCommand << 16 | cmdRedrawMenuItem) << "the owner sees it too";
}

TEST_F(Windows, CloseWithoutClosableQueuesNothing) {
  Add(Rect(10, 3, 40, 10), woMovable);
  const TEventRecord After = Route(CommandEvent(cmdClose));
  // The command is used up all the same. What the missing flag prevents is the ekEndModal event,
  // so the queue stays empty.
  EXPECT_EQ(After.Kind, ekNone);
  EXPECT_EQ(EventQueueCount, 0);
}

// A window that is not run modally closes itself when its own end comes back through the
// event loop; exactly its rectangle and shadow are painted again.
TEST_F(Windows, ClosingRestoresTheAreaBelow) {
  TWindow* Window = Add(Rect(10, 3, 40, 10), AllWindowFlags);
  int Destroyed = 0;
  static_cast<TCountedWindow*>(Window)->Destroyed = &Destroyed;
  Route(CommandEvent(cmdClose, reinterpret_cast<uintptr_t>(Window)));
  // At this point the window still exists; the one queued event is what will close it.
  ASSERT_EQ(EventQueueCount, 1);
  EXPECT_EQ(EventQueue[0].Kind, ekEndModal);
  // Marked after the close command and before the disposal, so that just the repainting of the
  // uncovered area is counted.
  MarkBuffer();
  RouteQueued();
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(Owner->IndexOf(Window), -1);
  // The window covers (15,5) to (45,12) on screen. The shadow adds two columns and one row, which
  // gives (47,13) and the 32 dots in each row below.
  EXPECT_EQ(PaintedOutside(Rect(15, 5, 47, 13)), 0) << "only the window and its shadow";
  for (int32_t Row = 5; Row < 13; ++Row) {
    EXPECT_EQ(RowText(Row, 15, 47), std::string(32, '.')) << Row;
    EXPECT_EQ(AttrAt(46, Row), 0x17) << Row;
  }
}

TEST_F(Windows, TheTitleBarDragsAndADoubleClickZooms) {
  TWindow* Window = Add(Rect(10, 3, 40, 10), AllWindowFlags, voShadow);
  // Pressed at (20,5) and released at (24,7), the window moves by 4 columns and 2 rows, from
  // (10,3) to (14,5), and keeps its size.
  Drive({Mouse(ekMouseMove, 24, 7), Mouse(ekMouseUp, 24, 7)}, view_testing::MouseEvent(ekMouseDown, 20, 5));
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(14, 5, 44, 12)));
  EXPECT_EQ(RowText(7, 19, 26), " Files ");

  TEventRecord Double = view_testing::MouseEvent(ekMouseDown, 25, 7);
  Double.Mouse.Double = 1;
  Route(Double);
  // The double click merely queues cmdZoom, so nothing is maximized until the queue is routed.
  RouteQueued();
  EXPECT_TRUE(Window->Maximized);
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(0, 0, 70, 20)));
  // A maximized window is aligned to fill its area: a press on its title starts no move.
  Route(view_testing::MouseEvent(ekMouseDown, 25, 2));
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(0, 0, 70, 20)));
}

TEST_F(Windows, FramePartsResizeKeepingTheOppositeEdges) {
  // Press and Release are screen cells, Expected is in the owner's coordinates, and just their
  // difference matters. The corner dragged from (44,11) to (48,13) moves the right edge from 40 to
  // 44 and the bottom from 10 to 12.
  struct TCase {
    const char* Name;
    TCellPoint Press;
    TCellPoint Release;
    TCellRect Expected;
  } Cases[] = {
      {"bottom-right corner", {44, 11}, {48, 13}, Rect(10, 3, 44, 12)},
      {"top edge: resizes, does not move", {25, 5}, {25, 3}, Rect(10, 1, 40, 10)},
      {"left edge", {15, 7}, {12, 7}, Rect(7, 3, 40, 10)},
      {"top-left corner", {15, 5}, {17, 6}, Rect(12, 4, 40, 10)},
  };
  for (const TCase& Case : Cases) {
    TWindow* Window = Add(Rect(10, 3, 40, 10), AllWindowFlags);
    Drive({Mouse(ekMouseMove, Case.Release.X, Case.Release.Y), Mouse(ekMouseUp, Case.Release.X, Case.Release.Y)},
          view_testing::MouseEvent(ekMouseDown, Case.Press.X, Case.Press.Y));
    const TCellRect Bounds = Window->GetBounds();
    EXPECT_TRUE(Bounds.Equals(Case.Expected))
        << Case.Name << ": " << Bounds.A.X << "," << Bounds.A.Y << " " << Bounds.B.X << "," << Bounds.B.Y;
    // Deleting takes the window out of Owner, so the next case starts on an empty area.
    delete Window;
  }
}

TEST_F(Windows, KeysMoveAndResizeAndMoveTheFocus) {
  TWindow* Window = Add(Rect(10, 3, 40, 10), AllWindowFlags);
  Route(view_testing::KeyEvent(kcCtrlRight >> 8));
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(10, 3, 40, 10))) << "without Ctrl it is a focus key";
  TEventRecord CtrlRight = view_testing::KeyEvent(kcCtrlRight >> 8);
  CtrlRight.Key.ShiftState = ksCtrl;
  // With Ctrl set the key is used by the window and moves it by one column.
  EXPECT_EQ(Route(CtrlRight).Kind, ekNone);
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(11, 3, 41, 10)));

  // A move started by a command is steered by the arrow keys and ends with Enter: two steps right
  // take the left edge from 11 to 13.
  Drive({Key(kcRight), Key(kcRight), Key(kcEnter)}, CommandEvent(cmdMove));
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(13, 3, 43, 10)));
  // The same keys now move the bottom-right corner, so the top-left one stays at (13,3).
  Drive({Key(kcRight), Key(kcDown), Key(kcEnter)}, CommandEvent(cmdResize));
  EXPECT_TRUE(Window->GetBounds().Equals(Rect(13, 3, 44, 11)));

  // One control: Tab moves nothing and is left alone; with two it moves the focus.
  TProbeView* A = TProbeView::MakeSelectable(Rect(1, 1, 5, 2));
  Window->Insert(A);
  EXPECT_NE(Route(view_testing::KeyEvent(kcTab >> 8)).Kind, ekNone);
  TProbeView* B = TProbeView::MakeSelectable(Rect(1, 2, 5, 3));
  Window->Insert(B);
  EXPECT_EQ(Route(view_testing::KeyEvent(kcTab >> 8)).Kind, ekNone);
  // The newly inserted B had the focus, and Tab went round from the last control to the first.
  EXPECT_EQ(Window->Current, A);

  // The newest window has the focus, so the key reaches this one. Without woMovable its DragMode
  // lacks dmMove and the key is refused.
  TWindow* Fixed = Add(Rect(0, 0, 20, 5), woClosable);
  EXPECT_NE(Route(CtrlRight).Kind, ekNone) << "not movable: left alone";
  EXPECT_TRUE(Fixed->GetBounds().Equals(Rect(0, 0, 20, 5)));
}

// --- The menu bar ---

class WindowMenu : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    // Fills the owner's area, so its title is on screen row 2 and its menu bar on row 3. The owner
    // disposes of it.
    Window = NewObject<TBarWindow>(Rect(0, 0, 70, 20), "Main", 0, 0u);
    ASSERT_NE(Owner->Insert(Window), nullptr);
    Bar = Window->Menu;
    EventQueueCount = 0;
  }
  // The queued command, or 0.
  uint32_t QueuedCommand(TView** Target = nullptr, uintptr_t* Info = nullptr) {
    // Skips other kinds, such as focus reports, and stops at the first command. Target and Info
    // keep their old values when there is none.
    for (int I = 0; I < EventQueueCount; ++I) {
      if (EventQueue[I].Kind != ekCommand) continue;
      if (Target != nullptr) *Target = EventQueue[I].Target;
      if (Info != nullptr) *Info = EventQueue[I].Message.Info;
      return EventQueue[I].Message.Command;
    }
    return 0;
  }
  // Owner is one child of the desktop; the others are the open menu boxes.
  int32_t OpenBoxes() const { return Desktop.ChildCount - 1; }

  TBarWindow* Window = nullptr;
  TMenu* Bar = nullptr;
};

TEST_F(WindowMenu, AltPressedAndReleasedAloneOpensTheBarOnItsFirstItem) {
  // The press and the release differ in code, 0x3800 and 0x3808, and both must pass as Alt. The
  // bar then waits with File highlighted, Down opens its box and Enter takes the first entry.
  Drive({KeyRelease(0x3808), Check([this] {
           EXPECT_EQ(FindMenuLastUsed(Bar), Bar->Items);
           EXPECT_EQ(AttrAt(6, 3), 0x0C) << "File highlighted";
           EXPECT_EQ(OpenBoxes(), 0) << "no box yet";
         }),
         Key(kcDown), Check([this] { EXPECT_EQ(OpenBoxes(), 1); }), Key(kcEnter)},
        Key(0x3800).Event);
  TView* Target = nullptr;
  uintptr_t Info = 0;
  EXPECT_EQ(QueuedCommand(&Target, &Info), cmOpen);
  // A command chosen in the menu names its own window, so that no other one acts on it.
  EXPECT_EQ(Info, reinterpret_cast<uintptr_t>(Window));
}

TEST_F(WindowMenu, AltFollowedByAnotherKeyGivesThatKeyOn) {
  Drive({Key(0x2108, 'f')}, Key(0x3800).Event);
  // Exactly one event: the key put back. Alt itself is no hot key in this menu, so it adds no
  // command.
  ASSERT_EQ(EventQueueCount, 1);
  EXPECT_EQ(EventQueue[0].Kind, ekKeyDown) << "the key is queued again";
  EXPECT_EQ(EventQueue[0].KeyCode(), 0x2108);
  EXPECT_EQ(FindMenuLastUsed(Bar), nullptr) << "no menu ran";
}

TEST_F(WindowMenu, LettersOpenTheBarAndOtherKeysGiveHotKeyCommands) {
  // An unused letter, Alt or not, opens the bar menu with that &-letter.
  Drive({Check([this] { EXPECT_EQ(OpenBoxes(), 1); }), Key(0x1900, 'p')}, Key(0x1208).Event);
  EXPECT_EQ(QueuedCommand(), cmPaste);
  EventQueueCount = 0;
  // The first 0x0100 leaves the box and the second the bar, so the menu ends without a choice and
  // nothing is queued.
  Drive({Check([this] { EXPECT_EQ(OpenBoxes(), 1); }), Key(0x0100), Key(0x0100)}, Key(0x2F00, 'v').Event);
  EXPECT_EQ(QueuedCommand(), 0u);

  struct TCase {
    const char* Name;
    TKeyCode Key;
    uint32_t Command;
  } Cases[] = {
      {"Ctrl+letter: a hot key, of a disabled item too", kcCtrlC, cmCopy},
      {"Alt+letter without a bar item: a hot key", kcAltX, cmExit},
      {"a function key", kcF2, cmSave},
      {"no hot key", 0x3E00, 0},
  };
  for (const TCase& Case : Cases) {
    EventQueueCount = 0;
    // No script is needed: a hot key is looked up directly, without running the menu.
    const TEventRecord After = Route(Key(Case.Key).Event);
    TView* Target = nullptr;
    EXPECT_EQ(QueuedCommand(&Target), Case.Command) << Case.Name;
    // The key is used up exactly when a command was found; the last case shows that an unknown key
    // is left for others.
    EXPECT_EQ(After.Kind == ekNone, Case.Command != 0) << Case.Name;
    if (Case.Command != 0) {
      EXPECT_EQ(Target, Window) << Case.Name;
    }
  }
}

TEST_F(WindowMenu, AClickOnTheBarRunsTheMenu) {
  // Column 13 on row 3 lies on Edit. Releasing there keeps its box open, and moving to row 6 and
  // releasing again chooses the entry under the mouse.
  Drive({Mouse(ekMouseUp, 13, 3), Mouse(ekMouseMove, 13, 6), Mouse(ekMouseUp, 13, 6)},
        view_testing::MouseEvent(ekMouseDown, 13, 3));
  EXPECT_EQ(QueuedCommand(), cmPaste);
  EXPECT_EQ(OpenBoxes(), 0);
  EXPECT_EQ(AttrAt(12, 3), 0xF4) << "the bar's highlight is gone";
}

}  // namespace

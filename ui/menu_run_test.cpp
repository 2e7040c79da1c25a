// The modal run of a menu, driven by scripted events: keys, the mouse, the timer event that
// opens submenus, and the boxes on the screen.
#include "ui/menu_run.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/desktop.h"
#include "ui/dispatch.h"
#include "ui/menu_box.h"
#include "ui/menu_testing.h"
#include "ui/window.h"

using namespace menu_testing;
using view_testing::Rect;
using view_testing::TProbeView;

namespace {

// Runs menus against a script of events and checks, then compares the chosen command, the item
// flags and the characters and colours on the screen. The fixture puts a window with a menu bar on
// the desktop; RunFromFile highlights the first bar item and hands over to Run, which loads the
// script and enters the modal loop. A check sees the state left by the steps before it, so the
// order of steps is part of each test. Box placement is tested separately as plain arithmetic,
// with no desktop.
constexpr uint8_t DoubleTopLeft = 0xC9;

// A window over the whole screen with the sample bar on its top row and a probe view below.
// The boxes: File at (0,1)-(17,8), Edit at (5,1)-(23,5), Recent at (15,4)-(27,9), More at
// (25,6)-(38,9).
class MenuRun : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Window = NewObject<TBarWindow>(Rect(0, 0, 80, 25), "Main", 0);
    ASSERT_NE(Window, nullptr);
    Window->Options = voMenuRow;
    Desktop.Insert(Window);
    // Lies below the bar and clear of the sample boxes, so a click on it at (40,15) is outside
    // every level.
    Below = TProbeView::MakeSelectable(Rect(30, 12, 60, 20), 'B');
    Below->EventMask = ekMouseDown;
    Window->Insert(Below);
    Bar = Window->Menu;
    File = SubmenuAt(Bar, 0);
    Edit = SubmenuAt(Bar, 1);
    Recent = SubmenuAt(File, 3);
    // Drops whatever the setup queued, so that a run starts with its script and a test can count
    // what the menu queued.
    EventQueueCount = 0;
  }

  // Runs the bar with First as its first event; the script must be used up.
  uint32_t Run(std::vector<TStep> Steps, TEventRecord First = {}) {
    // The script has to be in place first, because RunMenu returns only when the menu has ended.
    RunScript(std::move(Steps));
    const uint32_t Command = RunMenu(Window->MenuBarScreenRect(), Bar, true, Window, First);
    // Steps left over mean that the menu ended earlier than the test expected.
    EXPECT_TRUE(ScriptDone()) << "step " << ScriptNext << " of " << Script.size();
    IdleHook = view_testing::FailWhenIdle;
    return Command;
  }
  // Runs the bar from its File item, with no box open.
  uint32_t RunFromFile(std::vector<TStep> Steps) {
    // RunMenu highlights nothing on a bar by itself, and Down opens a box only from a highlighted
    // submenu item. The flag is set directly, so the bar has to be repainted by hand.
    SetMenuLastUsed(Bar, Bar->Items);
    Window->RedrawPart(wpMenuBar);
    return Run(std::move(Steps));
  }

  // The frame starts one column inside the box because of the margin: a box at (0,1) has its
  // corner character at (1,1).
  bool BoxAt(int32_t X, int32_t Y) const { return CharAt(X + 1, Y) == DoubleTopLeft && AttrAt(X + 1, Y) == 0x70; }
  // The window is the desktop's other child. The bar's level is not counted, since its view is
  // never inserted.
  int32_t OpenBoxes() const { return Desktop.ChildCount - 1; }
  TStep ExpectBoxes(int32_t Count, const char* Where) {
    return Check([this, Count, Where] { EXPECT_EQ(OpenBoxes(), Count) << Where; });
  }

  TBarWindow* Window = nullptr;
  TProbeView* Below = nullptr;
  TMenu* Bar = nullptr;
  TMenu* File = nullptr;
  TMenu* Edit = nullptr;
  TMenu* Recent = nullptr;
};

// Follows one path from the bar through File and Recent to a command, checking the painting at
// each stop. Down and Right do not open a box themselves: they queue cmdOpenSubmenu, which the
// loop fetches as an event of its own.
TEST_F(MenuRun, KeysOpenBoxesBesideEachOtherAndEnterChooses) {
  const uint32_t Command = RunFromFile({
      Check([this] {
        EXPECT_EQ(OpenBoxes(), 0) << "the bar alone";
        EXPECT_EQ(AttrAt(1, 0), 0x0C) << "File highlighted, hot letter";
        EXPECT_EQ(AttrAt(2, 0), 0x0F);
      }),
      Key(kcDown),
      Check([this] {
        EXPECT_TRUE(BoxAt(0, 1)) << "under the item, which starts at column 0";
        // The box starts on row 1 with its frame, so the first item is on row 2.
        EXPECT_EQ(RowText(2, 0, 17), " \xBA Open     F3 \xBA ");
        EXPECT_EQ(AttrAt(3, 2), 0x0C) << "the default item highlighted";
        EXPECT_EQ(AttrAt(4, 2), 0x0F);
        EXPECT_EQ(RowText(4, 1, 16), "\xBA" + std::string(13, '\xC4') + "\xBA") << "separator";
        EXPECT_EQ(RowText(5, 1, 16), "\xBA Recent    \x10 \xBA");
        EXPECT_EQ(RowText(6, 1, 16), "\xBA Exit  Alt+X \xBA");
        // Column 17 is the first one right of the 17 columns wide box.
        EXPECT_EQ(AttrAt(17, 3), 0x08) << "the shadow";
      }),
      Key(kcDown),
      Key(kcDown),
      Check([this] {
        // Two steps down from Open: Save, then Recent, past the line between them.
        EXPECT_EQ(FindMenuLastUsed(File), ItemAt(File, 3)) << "the separator is skipped";
        EXPECT_EQ(MenuHint, 13) << "the highlighted item's hint";
        EXPECT_EQ(Below->GetHintContext(), 13) << "views give the menu's hint while it runs";
      }),
      Key(kcRight),
      Check([this] {
        // Recent's row is row 5 and ends before column 15. OpenSubmenu widens the item's rectangle
        // by a row above and below, so the new frame starts on row 4 and its first item on row 5.
        EXPECT_TRUE(BoxAt(15, 4)) << "beside the item, its first entry level with it";
        EXPECT_EQ(RowText(5, 16, 26), "\xBA First  \xBA");
      }),
      Key(kcEnter),
  });
  // Enter takes First without any move, because a box opens with its default item highlighted.
  EXPECT_EQ(Command, cmFirst);
  EXPECT_EQ(OpenBoxes(), 0);
  EXPECT_EQ(MenuActive, 0);
  EXPECT_EQ(FindMenuLastUsed(Bar), nullptr) << "the bar loses its highlight";
  EXPECT_EQ(AttrAt(1, 0), 0xF4);
}

// The main window's F10 reopens the bar on the item chosen last: the run leaves it as the
// default, and the bar opened from the default highlights it.
TEST_F(MenuRun, TheChosenItemBecomesTheDefaultAndTheReopenedBarShowsIt) {
  // With no box open, Right only moves the bar's highlight to Edit; the first Down opens its box
  // and the second goes from Copy to Paste.
  EXPECT_EQ(RunFromFile({Key(kcRight), Key(kcDown), Key(kcDown), Key(kcEnter)}), cmPaste);
  EXPECT_EQ(FindMenuDefault(Bar), ItemAt(Bar, 1));
  EXPECT_EQ(FindMenuDefault(Edit), ItemAt(Edit, 1)) << "and each menu on the way";
  RunScript({
      Check([this] {
        EXPECT_EQ(AttrAt(7, 0), 0x0C) << "Edit highlighted";
        EXPECT_EQ(AttrAt(1, 0), 0xF4);
      }),
      Key(kcDown),
      Check([this] { EXPECT_EQ(FindMenuLastUsed(Edit), ItemAt(Edit, 1)) << "Paste again"; }),
      Key(kcEsc),
      Key(kcEsc),
  });
  // Starts through the window instead of Run, so the script is loaded separately above.
  EXPECT_TRUE(Window->RunMenuBarFrom(FindMenuDefault(Bar)));
  EXPECT_TRUE(ScriptDone());
}

// Up from Open wraps to Exit, then reaches Recent; in Recent's box Up wraps to More. That gives
// three boxes above the bar, so three Esc keys close them and the fourth, at depth 0, ends the
// menu.
TEST_F(MenuRun, EscClosesOneLevelAtATime) {
  const uint32_t Command = RunFromFile({
      Key(kcDown),
      Key(kcUp),
      Key(kcUp),
      Key(kcRight),
      Key(kcUp),
      Key(kcRight),
      Check([this] {
        EXPECT_EQ(OpenBoxes(), 3);
        EXPECT_EQ(MenuDepth, 3);
        EXPECT_TRUE(BoxAt(25, 6));
      }),
      Key(kcEsc),
      ExpectBoxes(2, "More closed"),
      Check([this] { EXPECT_EQ(CharAt(30, 7), ' ') << "its place is painted again"; }),
      Key(kcEsc),
      ExpectBoxes(1, "Recent closed"),
      Key(kcEsc),
      ExpectBoxes(0, "File closed"),
      Key(kcEsc),
  });
  EXPECT_EQ(Command, 0u);
}

// A box does not use Right on a command item, nor Left while it is the deepest, so the key goes on
// to the bar. The bar then arms the opening of the neighbour's box with no delay. With Recent
// open, File's box is no longer the deepest and uses Left itself to close the submenu.
TEST_F(MenuRun, RightOnACommandMovesToTheNextBarMenuAndLeftClosesOnlyTheSubmenu) {
  const uint32_t Command = RunFromFile({
      Key(kcDown),
      Key(kcRight),
      Check([this] {
        EXPECT_EQ(FindMenuLastUsed(Bar), ItemAt(Bar, 1));
        EXPECT_TRUE(BoxAt(5, 1)) << "Edit's box, one column left of its item";
        EXPECT_EQ(OpenBoxes(), 1);
      }),
      Key(kcLeft),
      Key(kcUp),
      Key(kcUp),
      Key(kcRight),
      ExpectBoxes(2, "Recent open"),
      Key(kcLeft),
      ExpectBoxes(1, "Left from the submenu box closes only it"),
      Check([this] { EXPECT_TRUE(BoxAt(0, 1)); }),
      Key(kcLeft),
      Check([this] {
        EXPECT_EQ(FindMenuLastUsed(Bar), ItemAt(Bar, 2)) << "Left on the bar wraps to View";
        EXPECT_EQ(OpenBoxes(), 1);
      }),
      Key(kcEnter),
  });
  // View's box opened with an item highlighted, so Enter chooses at once.
  EXPECT_EQ(Command, cmHex);
}

// LevelKey does not look at miDisabled, so both Enter and the hot letter give the command of a
// dimmed item.
TEST_F(MenuRun, ADisabledItemIsDrawnDimmedAndStillChosen) {
  EXPECT_EQ(RunFromFile({Key(kcRight), Key(kcDown), Check([this] {
                           EXPECT_EQ(FindMenuLastUsed(Edit), ItemAt(Edit, 0)) << "the default, though disabled";
                           EXPECT_EQ(AttrAt(8, 2), 0x08) << "highlighted and dimmed";
                         }),
                         Key(kcDown), Check([this] {
                           // The highlight has moved on to Paste, so Copy is back on the box
                           // background: 0x70 with foreground 8.
                           EXPECT_EQ(AttrAt(8, 2), 0x78) << "dimmed text and hot letter";
                           EXPECT_EQ(AttrAt(8, 3), 0x0C) << "Paste's hot letter, highlighted";
                         }),
                         Key(kcUp), Key(kcEnter)}),
            cmCopy);
  EXPECT_EQ(RunFromFile({Key(kcRight), Key(kcDown), Key(0x2E00, 'c')}), cmCopy) << "by its letter";
}

TEST_F(MenuRun, HotLettersAndHotKeysWhileTheMenuIsOpen) {
  EXPECT_EQ(RunFromFile({Key(kcDown), Key(0x1F00, 's')}), cmSave) << "a letter of the open box";
  // Edit's menu has no F3, so the key goes on to the bar, whose search includes the submenus and
  // finds Open under File.
  EXPECT_EQ(RunFromFile({Key(kcRight), Key(kcDown), Key(kcF3)}), cmOpen) << "a hot key of another menu";
  // Shift or Ctrl makes LevelKey return before either lookup, so the key changes nothing and two
  // Esc keys are still needed.
  EXPECT_EQ(RunFromFile({Key(kcDown), Key(0x1F04), Key(kcEsc), Key(kcEsc)}), 0u)
      << "with Ctrl a letter is no hot letter";
  // A letter of a submenu item highlights it and opens its box; Alt+letter reaches the bar.
  EXPECT_EQ(
      RunFromFile({Key(kcDown), Key(0x1300, 'r'), ExpectBoxes(2, "Recent by its letter"),
                   Check([this] { EXPECT_EQ(FindMenuLastUsed(File), ItemAt(File, 3)); }), Key(0x1208), Check([this] {
                     // Neither Recent nor File answers the letter, so it reaches the bar. Opening
                     // Edit from there first closes the levels above the bar, which removes both
                     // boxes.
                     EXPECT_EQ(FindMenuLastUsed(Bar), ItemAt(Bar, 1));
                     EXPECT_EQ(OpenBoxes(), 1);
                     EXPECT_TRUE(BoxAt(5, 1));
                   }),
                   Key(0x1900, 'p')}),
      cmPaste);
}

TEST_F(MenuRun, AnEndModalOrTheBreakKindEndsTheMenuWithNothing) {
  // The loop tests the kind before a level sees the event, so the command carried with it is not
  // returned.
  EXPECT_EQ(RunFromFile({Key(kcDown), Queued(ekEndModal, cmdOk)}), 0u);
  EXPECT_EQ(OpenBoxes(), 0);
  EXPECT_EQ(RunFromFile({Key(kcDown), Queued(0x4000)}), 0u);
}

// --- The mouse ---

TEST_F(MenuRun, APressOnTheBarOpensAtOnceAndAReleaseInTheBoxChooses) {
  // Column 8 is on Edit. The press is passed as the first event, which makes RunMenu ignore the
  // release that belongs to it.
  TEventRecord Press = view_testing::MouseEvent(ekMouseDown, 8, 0);
  const uint32_t Command = Run(
      {
          Check([this] {
            EXPECT_EQ(OpenBoxes(), 1) << "the press opened Edit's box";
            // A press clears the submenu's default before arming the opening, so the box has
            // nothing to highlight.
            EXPECT_EQ(FindMenuLastUsed(Edit), nullptr) << "nothing highlighted in it";
          }),
          Mouse(ekMouseUp, 8, 0),
          ExpectBoxes(1, "the first release keeps the menu"),
          Mouse(ekMouseMove, 9, 3),
          Mouse(ekMouseUp, 9, 3),
      },
      Press);
  EXPECT_EQ(Command, cmPaste);
}

// Moves inside a box open a submenu after SubmenuOpenDelay ticks, moves on the bar after none. The
// second move onto Recent arms the same opening again but must not restart the wait: 7 ticks
// before it and 1 after it are enough.
TEST_F(MenuRun, APointerRestingOnASubmenuItemOpensItAfterEightTicks) {
  const uint32_t Command = RunFromFile({
      Key(kcDown),
      Mouse(ekMouseMove, 5, 5),
      Ticks(7),
      ExpectBoxes(1, "after 7 ticks"),
      Mouse(ekMouseMove, 6, 5),
      Ticks(1),
      ExpectBoxes(2, "8 ticks after the first move onto it"),
      Check([this] { EXPECT_EQ(FindMenuLastUsed(Recent), nullptr) << "opened by the mouse: nothing highlighted"; }),
      Mouse(ekMouseMove, 5, 2),
      Ticks(8),
      ExpectBoxes(1, "a command item of the same box closes it"),
      Mouse(ekMouseMove, 9, 0),
      ExpectBoxes(1, "moving along the bar opens at once"),
      Check([this] { EXPECT_TRUE(BoxAt(5, 1)); }),
      Key(kcEsc),
      Key(kcEsc),
  });
  EXPECT_EQ(Command, 0u);
}

TEST_F(MenuRun, AClickOutsideEndsTheMenuAndReachesTheViewBelow) {
  const uint32_t Command = RunFromFile({Key(kcDown), Mouse(ekMouseDown, 40, 15)});
  EXPECT_EQ(Command, 0u);
  EXPECT_EQ(OpenBoxes(), 0);
  TEventRecord Event{};
  // Fetched without waiting, so a click that was not queued again fails the test here.
  ASSERT_TRUE(FetchEvent(Event, uint16_t(ekAnyKind), false));
  EXPECT_EQ(Event.Kind, ekMouseDown) << "queued again";
  RouteEvent(&Desktop, Event);
  ASSERT_EQ(Below->Handled.size(), 1u);
  EXPECT_EQ(Below->Handled[0], ekMouseDown << 16);
}

// Column 40 is on the bar but on no item. The first release belongs to the starting press and is
// passed over; the second press opens nothing, and its release ends the menu because the depth is
// still 0.
TEST_F(MenuRun, AReleaseOnTheBarWithNoBoxOpenEndsTheMenu) {
  TEventRecord Press = view_testing::MouseEvent(ekMouseDown, 40, 0);
  EXPECT_EQ(Run({Mouse(ekMouseUp, 40, 0), Mouse(ekMouseDown, 41, 0), Mouse(ekMouseUp, 41, 0)}, Press), 0u);
  EXPECT_EQ(EventQueueCount, 0) << "used on the bar, not queued again";
}

// --- Many levels and the screen's edges ---

class TNested {
 public:
  // A chain of Count boxes, each with one submenu item leading to the next.
  explicit TNested(int32_t Count) {
    // Built from the inside out: the innermost menu has the one command, and each pass wraps the
    // result in a menu that owns it.
    TMenu* Menu = CreateMenu(CreateMenuItem("&End", nullptr, 0, 0x77, 0, nullptr));
    for (int32_t I = 0; I < Count - 1; ++I) Menu = CreateMenu(CreateSubmenuItem("&Deeper", 0, Menu, nullptr));
    Top = Menu;
  }
  // Disposing the top menu frees the whole chain, so the object must outlive the run that shows
  // it.
  ~TNested() { DisposeMenu(Top); }
  TMenu* Top;
};

// A pop-up's first box is itself level 0. Of the eleven Right keys ten open levels 1 to 10; the
// last asks for level 11, which OpenMenuLevel refuses.
TEST_F(MenuRun, NoBoxOpensBeyondTheTenthLevel) {
  TNested Chain(12);
  std::vector<TStep> Steps;
  for (int I = 0; I < 11; ++I) Steps.push_back(Key(kcRight));
  Steps.push_back(Check([this] {
    EXPECT_EQ(MenuDepth, MaxMenuLevel);
    EXPECT_EQ(OpenBoxes(), MaxMenuLevel + 1) << "the first box and ten more";
  }));
  // Asks for the refused level once more; depth and boxes must stay as they are, so the next Esc
  // closes exactly one box.
  Steps.push_back(Key(kcEnter));
  Steps.push_back(Key(kcEsc));
  Steps.push_back(ExpectBoxes(MaxMenuLevel, "one level closed"));
  Steps.push_back(Queued(ekEndModal));
  RunScript(std::move(Steps));
  EXPECT_EQ(RunPopupMenu(nullptr, {0, 2}, Chain.Top), 0u);
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(OpenBoxes(), 0);
}

// PlaceMenuBox depends on its arguments alone, so the cases need no fixture.
TEST(MenuPlacement, BoxesStayOnTheDesktop) {
  const TCellRect Area = {{0, 0}, {80, 24}};
  struct TCase {
    const char* Name;
    TCellPoint Size;
    // For a box item this is the widened rectangle that OpenSubmenu passes: rows 4 to 7 stand for
    // an item on row 5.
    TCellRect Item;
    bool UnderBar;
    TCellPoint Expected;
  } Cases[] = {
      {"under a bar item", {12, 6}, {{10, 0}, {16, 1}}, true, {9, 1}},
      {"under a bar item at column 0", {12, 6}, {{0, 0}, {6, 1}}, true, {0, 1}},
      {"at the right edge: 2 right of the item", {20, 6}, {{70, 0}, {76, 1}}, true, {58, 1}},
      {"at the right edge from column 0: 3 right", {90, 6}, {{0, 0}, {6, 1}}, true, {0, 1}},
      {"at the bottom: above the item", {12, 10}, {{10, 20}, {16, 21}}, true, {9, 10}},
      {"at the bottom, too high for above", {12, 22}, {{10, 20}, {16, 21}}, true, {9, 21}},
      {"beside a box item", {12, 5}, {{10, 4}, {20, 7}}, false, {20, 4}},
      {"beside, at the bottom: ends at the item's bottom", {12, 8}, {{10, 18}, {20, 21}}, false, {20, 13}},
      {"beside, higher than the desktop", {12, 30}, {{10, 18}, {20, 21}}, false, {20, 0}},
      {"beside, at the right: to the left", {12, 5}, {{60, 4}, {75, 7}}, false, {48, 4}},
      {"beside, at the right, no room left: against the edge", {30, 5}, {{20, 4}, {75, 7}}, false, {50, 4}},
      {"beside, at the right, no room at all: left, at 0", {70, 5}, {{20, 4}, {75, 7}}, false, {0, 4}},
  };
  for (const TCase& Case : Cases) {
    const TCellRect Box = PlaceMenuBox(Case.Size, Case.Item, Case.UnderBar, Area);
    EXPECT_EQ(Box.A.X, Case.Expected.X) << Case.Name;
    EXPECT_EQ(Box.A.Y, Case.Expected.Y) << Case.Name;
    // A box is moved to fit but never narrowed, even when it is wider than the area.
    EXPECT_EQ(Box.B.X - Box.A.X, Case.Size.X) << Case.Name;
  }
}

// The window starts at (0,0), so its point (80,24) is also the screen point. The box would leave
// the desktop both ways: its top becomes 24 - 7 = 17 and its left edge 80 - 17 = 63.
TEST_F(MenuRun, APopUpNearTheBottomRightCornerOpensAboveAndToTheLeft) {
  RunScript({Check([this] {
               EXPECT_EQ(OpenBoxes(), 1);
               EXPECT_TRUE(BoxAt(63, 17)) << "a 17 x 7 box ending at the point";
               // Column 67 is the second letter of Open; the first has the hot letter's colour.
               EXPECT_EQ(AttrAt(4 + 63, 18), 0x0F) << "Open highlighted";
             }),
             Key(kcDown), Key(kcEnter)});
  EXPECT_EQ(RunPopupMenu(Window, {80, 24}, File), cmSave);
  EXPECT_TRUE(ScriptDone());
}

}  // namespace

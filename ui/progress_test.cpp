/*
 * Checks when the progress window opens, repaints and closes, and what the look for Esc takes from
 * the event queue. The host clock is moved by hand, so the wait of two ticks is exact, and results
 * are read from the progress globals and from the rows on the screen. Progress state is global:
 * the fixture ends any progress after each test, so that the next one starts with no window and no
 * stamp in force.
 */
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cpu/clock.h"
#include "platform/input/keys.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/controls_testing.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/status_line.h"

namespace {

using controls_testing::Entry;
using controls_testing::Key;
using controls_testing::QueuedCommands;
using view_testing::Rect;

class ProgressTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // The window title comes from this table and is compared in English.
    Messages = MessagesEnglish;
    // Events left over from before must not reach CheckUserBreak.
    EventQueueCount = 0;
    MarkMemory();
  }
  void TearDown() override {
    // Closes a window that a test left open while the desktop it is inserted in still stands.
    ShowProgress(nullptr, nullptr);
    StatusMessageText[0] = 0;
    StatusShown = false;
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }
  // The progress window's row Row (0: its title row) as text, within its frame.
  std::string WindowRow(int32_t Row) const { return RowText(10 + Row, 1, 79); }
};

TEST_F(ProgressTest, WorkUnderTwoTicksShowsNoWindow) {
  ShowProgress("Step 1", nullptr);
  host::AdvanceTicks(1);
  // One tick after the stamp is less than ProgressTicks, so only the text changes.
  ShowProgress("Step 2", nullptr);
  ShowProgress("Step 3", nullptr);
  EXPECT_TRUE(ProgressActive);
  EXPECT_FALSE(ProgressWindowOpen);
  EXPECT_STREQ(ProgressText, "Step 3");
  ShowProgress(nullptr, nullptr);
  EXPECT_FALSE(ProgressActive);
  EXPECT_EQ(Desktop.ChildCount, 0);
  EXPECT_EQ(WrittenCount(), 0);
}

TEST_F(ProgressTest, WindowOpensOnceTwoTicksHavePassed) {
  ShowProgress("Reading", nullptr);
  host::AdvanceTicks(2);
  TFormatArgs Args;
  Args.AddLong(12);
  ShowProgress("\003Reading sector %lu\r\003of the disk", &Args);
  ASSERT_TRUE(ProgressWindowOpen);
  ASSERT_NE(ProgressDialog, nullptr);
  ASSERT_NE(ProgressTextView, nullptr);
  EXPECT_EQ(ProgressDialog->Owner, &Desktop);
  EXPECT_FALSE(ProgressDialog->HasState(vsModal));
  EXPECT_STREQ(ProgressDialog->Title, "Please, wait...");
  EXPECT_EQ(ProgressDialog->WindowFlags, woMovable | woClosable);
  // 78 x 5, centred on 80 x 25: (80 + 1 - 78) / 2 = 1, (25 + 1 - 5) / 2 = 10.
  EXPECT_TRUE(ProgressDialog->GetBounds().Equals(Rect(1, 10, 79, 15)));
  // Relative to the dialog: one cell in from each side of its 78 columns, rows 2 and 3.
  EXPECT_TRUE(ProgressTextView->GetBounds().Equals(Rect(1, 2, 77, 4)));
  EXPECT_EQ(ProgressTextView->Text, ProgressText);
  EXPECT_NE(WindowRow(0).find("Please, wait..."), std::string::npos);
  EXPECT_NE(WindowRow(2).find("Reading sector 12"), std::string::npos);
  EXPECT_NE(WindowRow(3).find("of the disk"), std::string::npos);

  ShowProgress(nullptr, nullptr);
  EXPECT_FALSE(ProgressWindowOpen);
  EXPECT_EQ(ProgressDialog, nullptr);
  EXPECT_EQ(ProgressTextView, nullptr);
  EXPECT_EQ(Desktop.ChildCount, 0);
  // WindowRow reads columns 1 to 78, the whole width of the window, so its frame is gone too.
  EXPECT_EQ(WindowRow(2), std::string(78, ' '));
}

TEST_F(ProgressTest, RepaintedAtMostEveryTwoTicks) {
  // Starts progress and opens the window in one call; the stamp is this tick, and the next repaint
  // is due two ticks on.
  ShowProgressNow("First text, the longer one\rand its second line", nullptr);
  ASSERT_TRUE(ProgressWindowOpen);
  EXPECT_NE(WindowRow(2).find("First text"), std::string::npos);
  host::AdvanceTicks(1);
  ShowProgress("Second", nullptr);
  EXPECT_STREQ(ProgressText, "Second");
  EXPECT_NE(WindowRow(2).find("First text"), std::string::npos);  // changed silently
  host::AdvanceTicks(1);
  ShowProgress("Third", nullptr);
  // The longer text is gone with the repaint.
  EXPECT_EQ(WindowRow(2).find("First"), std::string::npos);
  EXPECT_NE(WindowRow(2).find("Third"), std::string::npos);
  EXPECT_EQ(WindowRow(2).find("longer"), std::string::npos);
  EXPECT_EQ(WindowRow(3).find("second line"), std::string::npos);
}

TEST_F(ProgressTest, RefreshProgress) {
  ShowProgress("Waiting", nullptr);
  RefreshProgress(false);
  EXPECT_FALSE(ProgressWindowOpen);  // not due, and not asked to open
  host::AdvanceTicks(2);
  // Being due, this call renews the stamp though it opens nothing. The next call opens the window
  // because a closed one with OpenNow skips the time check.
  RefreshProgress(false);
  EXPECT_FALSE(ProgressWindowOpen);  // due, but opened only when asked
  RefreshProgress(true);
  ASSERT_TRUE(ProgressWindowOpen);
  EXPECT_NE(WindowRow(2).find("Waiting"), std::string::npos);
  // No tick has passed since the stamp, so the text is stored and the screen keeps "Waiting" until
  // the refresh below.
  ShowProgress("Changed", nullptr);
  host::AdvanceTicks(2);
  RefreshProgress(false);
  EXPECT_NE(WindowRow(2).find("Changed"), std::string::npos);
}

TEST_F(ProgressTest, CounterGoingBackMakesARepaintDue) {
  host::AdvanceTicks(100);
  ShowProgress("One", nullptr);
  // The clock now stands below the stamp, which counts as due without two ticks having passed.
  host::StartClock(true, 50);
  ShowProgress("Two", nullptr);
  EXPECT_TRUE(ProgressWindowOpen);
  EXPECT_EQ(ProgressStamp, 50u);
}

TEST_F(ProgressTest, TextIsCutToItsBuffer) {
  const std::string Long(3000, 'p');
  ShowProgress(Long.c_str(), nullptr);
  EXPECT_EQ(std::string(ProgressText), std::string(2047, 'p'));
  // The first call took the copying path, this one goes through the formatter; both have to stop
  // at 2047 characters.
  TFormatArgs Args;
  Args.AddText(Long.c_str());
  ShowProgress("%S", &Args);
  EXPECT_EQ(std::string(ProgressText), std::string(2047, 'p'));
}

// --- CheckUserBreak ---

TEST_F(ProgressTest, UserBreak) {
  TEventRecord EndModal = view_testing::CommandEvent(cmdCancel, 0, ekEndModal);
  struct TCase {
    const char* Name;
    std::vector<TEventRecord> Queued;
    int Result;
    bool ProgressEnds;
    size_t Left;  // events still queued
  };
  // The key code is compared with its shift state, so Shift+Esc is not Esc and is dropped like
  // other keys. The search stops at the first Esc: of Enter, Tab, Esc, Enter the last one stays
  // queued.
  const TCase Cases[] = {
      {"nothing waiting", {}, 0, false, 0},
      {"Esc", {Key(kcEsc)}, 1, true, 0},
      {"Shift+Esc is dropped", {Key(MakeKeyCode(scEsc, ksShift))}, 0, false, 0},
      {"keys before Esc are dropped", {Key(kcEnter), Key(kcTab), Key(kcEsc), Key(kcEnter)}, 1, true, 1},
      {"the end of a modal run, not put back", {EndModal}, -1, true, 0},
  };
  for (const TCase& Case : Cases) {
    ShowProgressNow("Working", nullptr);
    // A case may leave events behind, and they would be counted in the next one.
    EventQueueCount = 0;
    for (const TEventRecord& Event : Case.Queued) QueueEvent(Event);
    EXPECT_EQ(CheckUserBreak(), Case.Result) << Case.Name;
    EXPECT_EQ(!ProgressActive, Case.ProgressEnds) << Case.Name;
    EXPECT_EQ(ProgressWindowOpen, !Case.ProgressEnds) << Case.Name;
    EXPECT_EQ(EventQueueCount, Case.Left) << Case.Name;
    // Cases with result 0 leave progress running; it is ended so that the next case starts anew.
    ShowProgress(nullptr, nullptr);
  }
}

// Commands and notifications queued for views are left for them, in their order, and so is
// a command armed for later.
TEST_F(ProgressTest, UserBreakLeavesCommandsAndNotifications) {
  QueueEvent(view_testing::CommandEvent(0x1234));
  QueueEvent(Key(kcEnter));
  QueueEvent(view_testing::CommandEvent(0x1235, 0, ekNotify));
  // Armed without delay, so it is ready during the call, which still must not consume it.
  ArmTimerEvent(view_testing::CommandEvent(0x1236), 0);
  EXPECT_EQ(CheckUserBreak(), 0);
  EXPECT_EQ(QueuedCommands(), (std::vector<uint32_t>{Entry(ekCommand, 0x1234), Entry(ekNotify, 0x1235)}));
  EXPECT_EQ(TimerEvent.Kind, ekCommand);
  EXPECT_EQ(TimerEvent.Message.Command, 0x1236u);

  // Queued behind the command and the notification, yet found, because the mask passes over both.
  QueueEvent(Key(kcEsc));
  EXPECT_EQ(CheckUserBreak(), 1);
  EXPECT_EQ(QueuedCommands(), (std::vector<uint32_t>{Entry(ekCommand, 0x1234), Entry(ekNotify, 0x1235)}));
  EXPECT_EQ(TimerEvent.Message.Command, 0x1236u);
  // Disarmed so that it cannot fire in a later test.
  TimerEvent = TEventRecord{};
}

}  // namespace

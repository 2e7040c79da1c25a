/*
 * Runs the mouse code against a simulated PC: tests inject clicks and moves into the host, advance
 * a virtual clock by hand and compare the resulting events. The fixture builds a machine with a
 * mouse and starts the mouse code before each test. Run drains what is waiting into a list, Poll
 * takes at most one event, and Settle brings the pointer to a cell and discards the events of
 * getting there.
 */
#include "platform/input/mouse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/bios/input.h"
#include "host/cpu/clock.h"
#include "host/machine.h"
#include "platform/cpu.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen_pointer.h"

namespace {

struct TMouse {
  uint32_t Kind;
  uint8_t Buttons;
  uint8_t Double;
  int32_t X, Y;
  bool operator==(const TMouse&) const = default;
};

// GoogleTest finds this by argument lookup and prints it when a comparison fails, in place of raw
// bytes.
void PrintTo(const TMouse& m, std::ostream* os) {
  const char* kind = m.Kind == ekMouseDown     ? "down"
                     : m.Kind == ekMouseUp     ? "up"
                     : m.Kind == ekMouseMove   ? "move"
                     : m.Kind == ekMouseRepeat ? "repeat"
                                               : "?";
  char text[80];
  std::snprintf(text, sizeof text, "{%s buttons %d double %d at %d,%d}", kind, m.Buttons, m.Double, m.X, m.Y);
  *os << text;
}

constexpr uint32_t Down = ekMouseDown, Up = ekMouseUp, Move = ekMouseMove, Repeat = ekMouseRepeat;
constexpr auto Left = host::TMouseButton::Left, Right = host::TMouseButton::Right;

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override { Build(host::TMouseProfile::Present); }
  void TearDown() override { StopMouse(); }

  void Build(host::TMouseProfile profile) {
    host::TMachine m;
    m.Clock.Virtual = true;
    m.Runner.Headless = true;  // a mouse change is held until the event loop has been round
    m.Mouse = profile;
    host::BuildMachine(m);
    InitRealModeUnit();
    // StartMouse leaves this stamp alone. At 0 the first poll takes it from the new machine's
    // clock and counts no ticks since an earlier machine.
    MouseTickStamp = 0;
    StartMouse();
  }

  // Int 16h function 1 looks for a key without taking it; here it stands for the event loop's
  // round that lets a held mouse change through.
  static void KeyPoll() {
    TRealModeRegs r{};
    r.EAX = 0x0100;
    ProtModeInt(0x16, r);
  }

  // The event loop's mouse half: polls until nothing is left to deliver. Repeats are not
  // counted here, only in the tests that advance the clock on purpose.
  static std::vector<TMouse> Run() {
    std::vector<TMouse> events;
    for (int pass = 0; pass < 200; ++pass) {
      TEventRecord e{};
      ReadMouseEvent(e);
      if (e.Kind != 0) {
        if (e.Kind != Repeat) events.push_back({e.Kind, e.Mouse.Buttons, e.Mouse.Double, e.Mouse.X, e.Mouse.Y});
      } else if (!host::InputPending()) {
        // A poll without an event ends the run only when the host has no injected input waiting
        // either.
        break;
      }
      KeyPoll();
    }
    for (TMouse& m : events)
      if (m.Kind == Move) m.Buttons = m.Double = 0;  // not set by the poll
    return events;
  }

  static TMouse Poll() {
    TEventRecord e{};
    ReadMouseEvent(e);
    return {e.Kind, e.Mouse.Buttons, e.Mouse.Double, e.Mouse.X, e.Mouse.Y};
  }

  static void Settle(int x, int y) {
    host::InjectMouseMove(x, y);
    Run();
  }
};

TEST_F(Mouse, StartsWithTheCallbackAndThePointerShown) {
  EXPECT_TRUE(MousePresent);
  EXPECT_TRUE(MouseCallbackActive);
  EXPECT_TRUE(host::MousePointerState().Visible);
  EXPECT_NE(CurrentScreenPointer(), nullptr);
  StopMouse();
  EXPECT_FALSE(MousePresent);
  EXPECT_FALSE(host::MousePointerState().Visible);
  EXPECT_EQ(CurrentScreenPointer(), nullptr);
}

TEST_F(Mouse, ClickGivesPressAndReleaseAtTheCell) {
  host::InjectMouseClick(Left, 9, 4);
  EXPECT_EQ(Run(), (std::vector<TMouse>{{Move, 0, 0, 9, 4}, {Down, 1, 0, 9, 4}, {Up, 1, 0, 9, 4}}));
}

TEST_F(Mouse, SecondPressWithinEightTicksIsADoubleClick) {
  // The window is a strict less-than: 7 ticks on the timer is below 8 and pairs the presses, 8 is
  // not.
  struct {
    uint32_t Gap;
    uint8_t Double;
  } kCases[] = {{5, 1}, {7, 1}, {8, 0}, {9, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Gap);
    Build(host::TMouseProfile::Present);
    Settle(10, 5);
    host::AdvanceTicks(20);  // long after any earlier press
    host::InjectMouseClick(Left, 10, 5);
    EXPECT_EQ(Run(), (std::vector<TMouse>{{Down, 1, 0, 10, 5}, {Up, 1, 0, 10, 5}}));
    host::AdvanceTicks(c.Gap);
    host::InjectMouseClick(Left, 10, 5);
    EXPECT_EQ(Run(), (std::vector<TMouse>{{Down, 1, c.Double, 10, 5}, {Up, 1, 0, 10, 5}}));
  }
}

TEST_F(Mouse, AThirdPressStartsAnew) {
  Settle(10, 5);
  host::InjectMouseClick(Left, 10, 5);
  Run();
  host::AdvanceTicks(5);
  host::InjectMouseClick(Left, 10, 5);
  ASSERT_EQ(Run().at(0).Double, 1);
  // The double click left the timer at 8; 3 more ticks make 11, outside the window, so this press
  // is single and opens a new one.
  host::AdvanceTicks(3);
  host::InjectMouseClick(Left, 10, 5);
  EXPECT_EQ(Run().at(0), (TMouse{Down, 1, 0, 10, 5}));
}

TEST_F(Mouse, TheFirstPressAfterStartIsNoDoubleClick) {
  Settle(10, 5);
  host::InjectMouseClick(Left, 10, 5);
  EXPECT_EQ(Run().at(0), (TMouse{Down, 1, 0, 10, 5}));
}

TEST_F(Mouse, AMoveBetweenPressesPreventsTheDoubleClick) {
  Settle(10, 5);
  host::InjectMouseClick(Left, 10, 5);
  Run();
  host::AdvanceTicks(2);
  // Two ticks would be soon enough, but the move sets the timer to 8.
  host::InjectMouseMove(11, 5);
  host::InjectMouseClick(Left, 11, 5);
  EXPECT_EQ(Run(), (std::vector<TMouse>{{Move, 0, 0, 11, 5}, {Down, 1, 0, 11, 5}, {Up, 1, 0, 11, 5}}));
}

// Ticks 1 to 7 give nothing for two polls each. At tick 8 the delay is over and one repeat comes;
// at tick 9 the move is delivered first and the next poll, still in the same tick, gives the
// repeat, because a move resets no repeat timer.
TEST_F(Mouse, HeldButtonRepeatsAfterTheDelayThenEveryTick) {
  Settle(10, 5);
  host::InjectMousePress(Left, 10, 5);
  Run();
  std::vector<uint32_t> kinds;
  for (int tick = 1; tick <= 10; ++tick) {
    host::AdvanceTicks(1);
    if (tick == 9) {
      // A move in between does not start the delay again.
      host::InjectMouseMove(12, 5);
      kinds.push_back(Poll().Kind);
    }
    kinds.push_back(Poll().Kind);
    kinds.push_back(Poll().Kind);  // no tick has passed: nothing
  }
  const std::vector<uint32_t> expected = {0,      0, 0,    0,      0, 0,      0, 0, 0, 0, 0, 0, 0, 0,  // ticks 1-7
                                          Repeat, 0, Move, Repeat, 0, Repeat, 0};
  EXPECT_EQ(kinds, expected);
}

TEST_F(Mouse, SecondButtonWhileTheFirstIsHeld) {
  Settle(10, 5);
  host::AdvanceTicks(20);
  host::InjectMousePress(Left, 10, 5);
  Run();
  host::AdvanceTicks(10);
  host::InjectMousePress(Right, 10, 5);
  // A press reports the full held set, left 1 and right 2 giving 3; the release that follows
  // reports only the button let go, 3 & ~2 = 1.
  EXPECT_EQ(Run(), (std::vector<TMouse>{{Down, 3, 0, 10, 5}}));
  host::InjectMouseRelease(Left, 10, 5);
  EXPECT_EQ(Run(), (std::vector<TMouse>{{Up, 1, 0, 10, 5}}));
  // Sooner than 8 ticks and unmoved, the second button makes a double click.
  host::InjectMouseRelease(Right, 10, 5);
  Run();
  host::AdvanceTicks(20);
  host::InjectMousePress(Left, 10, 5);
  Run();
  host::AdvanceTicks(3);
  host::InjectMousePress(Right, 10, 5);
  EXPECT_EQ(Run(), (std::vector<TMouse>{{Down, 3, 1, 10, 5}}));
}

TEST_F(Mouse, AReleaseIsReportedBeforeAPressFoundByTheSamePoll) {
  // Real-mode callbacks are never freed, and a process has 16: a long run of tests in one
  // process uses them up (ctest runs each test on its own).
  if (!MouseCallbackActive) GTEST_SKIP() << "no real-mode callback left in this process";
  Settle(10, 5);
  host::InjectMousePress(Left, 10, 5);
  Run();
  host::AdvanceTicks(10);  // too late for a double click
  // Between two polls the driver reported left up and right down: only the latest state is kept.
  {
    const bool state = SaveInterruptState();
    CallbackButtons = 2;
    RestoreInterruptState(state);
  }
  // The first poll finds 1 gone and 2 new. It delivers the release with 1 & ~2 = 1 and leaves the
  // press pending; the second poll, with no new change, delivers 0 | 2 = 2.
  const TMouse first = Poll(), second = Poll();
  EXPECT_EQ(first, (TMouse{Up, 1, 0, 10, 5}));
  EXPECT_EQ(second, (TMouse{Down, 2, 0, 10, 5}));
}

TEST_F(Mouse, CountedHideShowsThePointerAfterTheLastRelease) {
  AcquirePointerHide();
  AcquirePointerHide();
  EXPECT_FALSE(host::MousePointerState().Visible);
  ReleasePointerHide();
  EXPECT_FALSE(host::MousePointerState().Visible);
  ReleasePointerHide();
  EXPECT_TRUE(host::MousePointerState().Visible);
  ReleasePointerHide();  // one release too many changes nothing
  EXPECT_EQ(PointerHideCount, 0);
  AcquirePointerHide();
  EXPECT_FALSE(host::MousePointerState().Visible) << "the extra release was not banked";
}

TEST_F(Mouse, WithoutADriverThereAreNoEvents) {
  StopMouse();
  Build(host::TMouseProfile::Absent);
  EXPECT_FALSE(MousePresent);
  // Without a mouse the hide returns before counting, so the count stays 0.
  AcquirePointerHide();
  EXPECT_EQ(PointerHideCount, 0);
  host::InjectMouseClick(Left, 3, 3);
  // Each round also polls the keyboard, giving the injected click its chance to come through.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Poll().Kind, 0u);
    KeyPoll();
  }
}

TEST_F(Mouse, WithoutACallbackTheDriverIsPolled) {
  StopMouse();
  Build(host::TMouseProfile::NoCallback);
  ASSERT_TRUE(MousePresent);
  EXPECT_FALSE(MouseCallbackActive);
  host::InjectMouseClick(Left, 9, 4);
  // The same list as with the callback: both sources feed the same comparison in PollMouse.
  EXPECT_EQ(Run(), (std::vector<TMouse>{{Move, 0, 0, 9, 4}, {Down, 1, 0, 9, 4}, {Up, 1, 0, 9, 4}}));
}

}  // namespace

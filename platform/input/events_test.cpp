/*
 * Tests the event queue, the one-shot timer, the fetch loop and the start and stop of the input
 * devices on a simulated machine. Its clock is virtual, so tests move time on with
 * host::AdvanceTicks instead of sleeping. Each test begins with a newly built machine and reset
 * globals, and TearDown stops the input again. The tests of abnormal ends run inside EXPECT_EXIT,
 * because the program really ends there.
 */
#include "platform/input/events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/bios/input.h"
#include "host/cpu/clock.h"
#include "host/cpu/dpmi.h"
#include "host/cpu/exit.h"
#include "host/cpu/interrupts.h"
#include "host/machine.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/realmode.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/screen/screen.h"

namespace {

TEventRecord Command(uint32_t command, uintptr_t info = 0, uint32_t kind = ekCommand) {
  TEventRecord e{};
  e.Kind = kind;
  e.Message.Command = command;
  e.Message.Info = info;
  return e;
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override { Build(65543); }
  void TearDown() override {
    // Does nothing when the test never started the input. It comes before the handler slots are
    // cleared, so that no handler of this test stays registered for the next.
    StopInput();
    ExitHandler = SavedExitHandler = nullptr;
    IdleHook = nullptr;
    ScreenUpdateDepth = 0;
  }

  void Build(uint32_t startTicks) {
    host::TMachine m;
    m.Clock.Virtual = true;
    m.Runner.Headless = true;
    m.Clock.StartTicksGiven = true;
    m.Clock.StartTicks = startTicks;
    host::BuildMachine(m);
    InitRealModeUnit();
    // These globals live as long as the test program, so an earlier test's leftovers would show up
    // here. A zero count is enough to empty the queue, since entries beyond it are not read.
    EventQueueCount = 0;
    TimerEvent = TEventRecord{};
    KeyBufferCount = 0;
    ShiftState = 0;
    KeyHeldState = 0;
    MouseTickStamp = 0;
  }

  // FFFFFFFFh stands for no event, so tests must not use it as a command number.
  static uint32_t Take(uint32_t mask) {
    TEventRecord e;
    TakeQueuedEvent(e, mask);
    return e.Kind == 0 ? 0xFFFFFFFF : e.Message.Command;
  }
};

TEST_F(Events, AFullQueueDropsTheOldest) {
  // The eleventh post finds ten entries and pushes out number 1, which leaves 2 to 11 in order.
  for (uint32_t i = 1; i <= 11; ++i) ASSERT_TRUE(PostEvent(ekCommand, i, 0));
  EXPECT_EQ(EventQueueCount, 10);
  for (uint32_t i = 2; i <= 11; ++i) EXPECT_EQ(Take(ekAnyKind), i);
  EXPECT_EQ(Take(ekAnyKind), 0xFFFFFFFFu);
  EXPECT_FALSE(QueueEvent(TEventRecord{})) << "Kind 0 is never queued";
  EXPECT_EQ(EventQueueCount, 0);
}

TEST_F(Events, TheMaskPicksFromTheQueueAndLeavesTheRest) {
  PostEvent(ekCommand, 1, 0);
  PostEvent(ekKeyDown, 2, 0);
  PostEvent(ekNotify, 3, 0);
  EXPECT_EQ(Take(ekKeyKinds), 2u);
  EXPECT_EQ(Take(ekNotify), 3u);
  EXPECT_EQ(Take(ekAnyKind), 1u);
}

TEST_F(Events, TimerComesDueAfterItsTicksWhateverTheMask) {
  ArmTimerEvent(Command(7), 2);
  TEventRecord e;
  host::AdvanceTicks(1);
  // One tick of two has passed. After the second, the command comes although the mask names only
  // key kinds, because the timer is not filtered.
  EXPECT_FALSE(PollEventSources(e, ekKeyKinds));
  host::AdvanceTicks(1);
  ASSERT_TRUE(PollEventSources(e, ekKeyKinds));
  EXPECT_EQ(e.Kind, ekCommand);
  EXPECT_EQ(e.Message.Command, 7u);
  EXPECT_EQ(TimerEvent.Kind, 0u) << "one-shot";
}

TEST_F(Events, ArmingTheSameTimerAgainKeepsItsDueTime) {
  ArmTimerEvent(Command(7, 1), 4);
  host::AdvanceTicks(3);
  // Had this call set a new due time, it would be tick 7 and the take at tick 4 would find
  // nothing.
  ArmTimerEvent(Command(7, 1), 4);
  host::AdvanceTicks(1);
  EXPECT_EQ(Take(ekAnyKind), 7u);

  ArmTimerEvent(Command(7, 1), 4);
  host::AdvanceTicks(3);
  // Armed at tick 3 for 4 more, so command 8 is due at tick 7: nothing comes at 4, and three
  // further ticks bring it.
  ArmTimerEvent(Command(8, 1), 4);  // another command starts the wait again
  host::AdvanceTicks(1);
  EXPECT_EQ(Take(ekAnyKind), 0xFFFFFFFFu);
  host::AdvanceTicks(3);
  EXPECT_EQ(Take(ekAnyKind), 8u);
}

TEST_F(Events, TimerArmedJustBelowTheSignedLimitWaitsItsTicks) {
  // The due count becomes 80000002h. A plain signed comparison would take 7FFFFFFDh as already
  // past that negative number and fire on the first take.
  Build(0x7FFFFFFD);
  ArmTimerEvent(Command(9), 5);
  for (int tick = 0; tick < 5; ++tick) {
    EXPECT_EQ(Take(ekAnyKind), 0xFFFFFFFFu) << "came due at " << std::hex << GetBiosTicks();
    host::AdvanceTicks(1);
  }
  EXPECT_EQ(GetBiosTicks(), 0x80000002u);
  EXPECT_EQ(Take(ekAnyKind), 9u);
}

// An interrupt source that moves the virtual clock on after some passes of the event loop, so
// that a waiting fetch has something to wait for.
int PointsLeft = 0;

// The lambda captures nothing, so its countdown lives in PointsLeft. Once that reaches 0 the
// source does no more, and the clock is moved on just once.
void AdvanceClockAfter(int points) {
  PointsLeft = points;
  host::AddInterruptSource([] {
    if (PointsLeft > 0 && --PointsLeft == 0) host::AdvanceTicks(5);
  });
}

int IdleCalls = 0;

TEST_F(Events, WaitingFetchCallsIdleHookOnlyOutsideScreenUpdates) {
  IdleHook = [] { ++IdleCalls; };
  for (const int depth : {0, 1}) {
    SCOPED_TRACE(depth);
    Build(1000);
    IdleCalls = 0;
    ScreenUpdateDepth = depth;
    ArmTimerEvent(Command(5), 3);
    // The source's five ticks carry the clock past the three the timer waits for, but only after
    // 50 passes, which gives the loop time to call the hook.
    AdvanceClockAfter(50);
    TEventRecord e;
    ASSERT_TRUE(FetchEvent(e, ekCommand, true));
    EXPECT_EQ(e.Message.Command, 5u);
    if (depth == 0) EXPECT_GT(IdleCalls, 0);
    else EXPECT_EQ(IdleCalls, 0) << "background work inside a half-drawn screen";
  }
}

TEST_F(Events, WaitingFetchDropsEventsOfOtherKinds) {
  // Makes the timer due before the fetch begins, so the first poll returns a command that the
  // ekKeyUp mask does not want.
  ArmTimerEvent(Command(5), 1);
  host::AdvanceTicks(1);
  StartInput();
  std::string error;
  ASSERT_TRUE(host::InjectKey("a", error)) << error;
  TEventRecord e;
  // The key press is dropped too: ekKeyUp lets the keyboard be read, but ekKeyDown is not in the
  // mask.
  ASSERT_TRUE(FetchEvent(e, ekKeyUp, true));
  EXPECT_EQ(e.Kind, ekKeyUp);
  EXPECT_EQ(e.Key.ScanCode, 0x1E);
  EXPECT_EQ(TimerEvent.Kind, 0u) << "the due timer went by, dropped";
  EXPECT_EQ(KeyBufferCount, 0u) << "the key press went by, dropped";
}

TEST_F(Events, FetchTakesTheQueueBeforeMouseAndKeys) {
  StartInput();
  std::string error;
  ASSERT_TRUE(host::InjectKey("b", error)) << error;
  host::InjectMouseClick(host::TMouseButton::Left, 1, 1);
  PostEvent(ekCommand, 1, 0);
  std::vector<uint32_t> kinds;
  // Without Wait a poll may come back empty, so the loop goes on until six events are collected,
  // and gives up after 300 polls.
  for (int i = 0; i < 300 && kinds.size() < 6; ++i) {
    TEventRecord e;
    if (FetchEvent(e, ekAnyKind, false)) kinds.push_back(e.Kind);
  }
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds[0], ekCommand);
  // The mouse is asked before the keyboard on every pass.
  EXPECT_EQ(kinds[1] & ekMouseKinds, kinds[1]);
}

TEST_F(Events, StopInputUndoesOnce) {
  const uint32_t multiplex = GetRealModeVector(0x2F);
  TFarPointer48 keyboard{};
  ASSERT_TRUE(GetInterruptHandler(9, keyboard));
  const int locked = host::LockedRegionCount();
  StartInput();
  EXPECT_TRUE(InputStarted);
  EXPECT_TRUE(MousePresent);
  EXPECT_GT(host::LockedRegionCount(), locked);
  StopInput();
  EXPECT_EQ(host::LockedRegionCount(), locked) << "every lock undone";
  EXPECT_FALSE(InputStarted);
  EXPECT_FALSE(MousePresent);
  EXPECT_EQ(GetRealModeVector(0x2F), multiplex);
  TFarPointer48 now{};
  ASSERT_TRUE(GetInterruptHandler(9, now));
  EXPECT_EQ(now.Offset, keyboard.Offset);
  // Someone else takes int 2Fh now; a second stop must not put ours back over it.
  ASSERT_TRUE(SetDosVector(0x2F, 0x12340000));
  // InputStarted is already false, so this returns at once. SavedMultiplexVector still holds the
  // old vector, which would otherwise be written over the new one.
  StopInput();
  EXPECT_EQ(GetRealModeVector(0x2F), 0x12340000u);
}

TEST_F(Events, AbnormalEndStopsTheInputAndGoesOnWithTheChain) {
  EXPECT_EXIT(
      {
        // Registered before StartInput: it must still run, after the input is stopped.
        ExitHandler = [] {
          // The handler prints what it finds, because EXPECT_EXIT judges the ended process by its
          // exit code and its stderr text.
          TFarPointer48 v{};
          GetInterruptHandler(9, v);
          std::fprintf(stderr, "earlier handler: input %s, int 9 %s\n", InputStarted ? "running" : "stopped",
                       v.Offset == reinterpret_cast<uintptr_t>(&KeyboardIrqHandler) ? "ours" : "given back");
        };
        StartInput();
        EXPECT_EQ(ExitHandler, &InputExitHandler);
        host::AbnormalEnd(7);
      },
      ::testing::ExitedWithCode(7), "earlier handler: input stopped, int 9 given back");
}

TEST_F(Events, InputStartedAgainKeepsTheEarlierHandlerInTheChain) {
  // StopInput leaves InputExitHandler in the slot. If the second StartInput saved that as the
  // handler it replaced, the first lambda would be lost and its text never printed.
  EXPECT_EXIT(
      {
        ExitHandler = [] { std::fputs("earlier handler ran\n", stderr); };
        StartInput();
        StopInput();
        StartInput();
        host::AbnormalEnd(7);
      },
      ::testing::ExitedWithCode(7), "earlier handler ran");
}

TEST_F(Events, NormalEndAfterStopInputOnlyRestoresTheChain) {
  const TExitHandler earlier = [] {};
  ExitHandler = earlier;
  StartInput();
  StopInput();
  // Called directly, as the chain would at a program end. With the input already stopped, only the
  // two handler slots change.
  InputExitHandler();
  EXPECT_EQ(ExitHandler, earlier);
  EXPECT_EQ(SavedExitHandler, nullptr);
  EXPECT_FALSE(InputStarted);
}

}  // namespace

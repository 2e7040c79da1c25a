/*
 * Tests the clock with a fake nanosecond source that moves only when a test changes FakeNs, so
 * tick boundaries can be hit exactly. The fixture installs the source before Build starts the
 * clock, because the start time is read from it.
 */
#include "host/cpu/clock.h"

#include <gtest/gtest.h>

#include "host/cpu/memory.h"
#include "host/machine.h"

namespace host {
namespace {

uint64_t FakeNs = 0;
uint64_t ReadFake() { return FakeNs; }

class HostClock : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeNs = 1000;  // any start: only differences count
    SetClockSource(ReadFake);
  }
  // Back to the system clock, so that later tests do not read a frozen one.
  void TearDown() override { SetClockSource(nullptr); }

  void Build(bool virtualClock, uint32_t startTicks) {
    TMachine m;
    m.Clock.Virtual = virtualClock;
    m.Clock.StartTicksGiven = true;
    m.Clock.StartTicks = startTicks;
    BuildMachine(m);
  }
};

TEST_F(HostClock, TicksFollowTheTimerRateExactly) {
  // The two cases around 54925401.15 ns pin the rounding down to a single nanosecond. The hour and
  // the day show that no error builds up: 86400 s * 18.2065 gives 1573042.
  struct {
    uint64_t ElapsedNs;
    uint64_t Ticks;
  } kCases[] = {
      {0, 0},        {54925401, 0},  // one tick is 65536 / 1193182 s = 54925401.15 ns
      {54925402, 1}, {1000000000ull, 18}, {3600ull * 1000000000, 65543}, {86400ull * 1000000000, 1573042},
  };
  Build(false, 0);
  const uint64_t start = FakeNs;
  for (const auto& c : kCases) {
    FakeNs = start + c.ElapsedNs;
    EXPECT_EQ(CurrentTicks(), c.Ticks) << c.ElapsedNs;
  }
}

TEST_F(HostClock, TimeToTheNextTickEndsWhereTheCountMoves) {
  Build(false, 0);
  const uint64_t start = FakeNs;
  for (const uint64_t elapsed : {0ull, 54925401ull, 54925402ull, 1000000000ull}) {
    FakeNs = start + elapsed;
    const uint64_t ticks = CurrentTicks();
    const uint64_t wait = NsUntilNextTick();
    // One nanosecond short of the promised wait the count must still stand; the next one must move
    // it by exactly one.
    FakeNs += wait - 1;
    EXPECT_EQ(CurrentTicks(), ticks) << "a nanosecond early, at " << elapsed;
    FakeNs += 1;
    EXPECT_EQ(CurrentTicks(), ticks + 1) << "at " << elapsed;
  }
  Build(true, 0);
  EXPECT_EQ(NsUntilNextTick(), UINT64_MAX) << "a virtual clock never moves by itself";
}

TEST_F(HostClock, CountGoesOnPastMidnight) {
  Build(false, kTicksPerDay - 10);
  FakeNs += 1000000000ull;  // 18 ticks later
  RefreshBiosTicks();
  // Ten ticks short of a day plus 18 makes 8 past it: no wrap, and no midnight flag.
  EXPECT_EQ(ReadDword(kBdaTicks), kTicksPerDay + 8);
  EXPECT_EQ(ReadByte(kBdaMidnight), 0);
}

TEST_F(HostClock, VirtualClockMovesOnlyWhenTold) {
  Build(true, 500);
  FakeNs += 10ull * 1000000000;
  EXPECT_EQ(CurrentTicks(), 500u);
  const uint64_t tsc = ReadTsc();
  AdvanceTicks(5);
  EXPECT_EQ(ReadDword(kBdaTicks), 505u);
  // Exact despite the division, since the first reading was taken with no ticks added and is 0.
  EXPECT_EQ(ReadTsc() - tsc, 5ull * 65536 * kTscHz / kPitHz) << "the time-stamp counter keeps in step";
}

TEST_F(HostClock, TimeStampCounterCountsNanoseconds) {
  Build(false, 0);
  const uint64_t t0 = ReadTsc();
  FakeNs += 123456;
  EXPECT_EQ(ReadTsc() - t0, 123456u);
}

TEST(HostClockStart, VirtualClockStartsAtAFixedNonZeroCount) {
  TMachine m;
  m.Clock.Virtual = true;
  BuildMachine(m);
  const uint32_t first = ReadDword(kBdaTicks);
  // Building the machine again must give the same count, so that virtual runs repeat.
  BuildMachine(m);
  EXPECT_EQ(ReadDword(kBdaTicks), first);
  EXPECT_NE(first, 0u);
}

}  // namespace
}  // namespace host

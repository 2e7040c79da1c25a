/*
 * Exercises the mouse driver through a built machine, from injected or terminal input to the
 * registers the program's callback receives. A test calls Build first, resets the driver where it
 * needs to, often through StartWithCallback, and then injects input. In8(0x64) serves as an
 * interrupt point at which queued changes can be applied, and Poll stands for a pass of the event
 * loop. The callback appends to shared globals that SetUp empties, and a fake clock makes the 30
 * ms hold exact.
 */
#include "host/bios/mouse.h"

#include <gtest/gtest.h>

#include "host/bios/input.h"
#include "host/cpu/dpmi.h"
#include "host/cpu/extender.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/ports.h"
#include "host/machine.h"

namespace host {
namespace {

// The program's mouse callback: it records what the driver passed and completes the far
// return, as a DPMI real-mode callback must.
TRmRegs CallbackRecord;
std::vector<TRmRegs> Calls;
std::vector<bool> CallbackSawInterrupts;

void ProgramMouseCallback(void* record, uintptr_t) {
  auto* r = static_cast<TRmRegs*>(record);
  // The copy is taken before the return address is popped, so the recorded registers are those the
  // driver passed in.
  Calls.push_back(*r);
  CallbackSawInterrupts.push_back(InterruptsEnabled());
  // A far return: IP lies at SS:SP and CS two bytes above it, and SP then rises by 4. The 16-bit
  // casts let SP wrap within its segment.
  r->IP = ReadWord(Physical(r->SS, r->SP));
  r->CS = ReadWord(Physical(r->SS, uint16_t(r->SP + 2)));
  r->SP = uint16_t(r->SP + 4);
}

uint64_t FakeNow = 0;
uint64_t FakeClock() { return FakeNow; }

TRmRegs Int33(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
  TRmRegs r{};
  r.SetAX(ax);
  r.SetCX(cx);
  r.SetDX(dx);
  r.ES = es;
  EXPECT_TRUE(SimulateRealModeInt(0x33, r).Ok);
  return r;
}

// A pass of the program's event loop that finds no key.
void Poll() {
  TRmRegs r{};
  r.SetAH(0x01);
  PassThroughInt(0x16, r);
}

struct TCall {
  uint16_t AX, BX, CX, DX;
  bool operator==(const TCall&) const = default;
};
std::vector<TCall> CallsSoFar() {
  std::vector<TCall> v;
  for (const TRmRegs& r : Calls) v.push_back({r.AX(), r.BX(), r.CX(), r.DX()});
  return v;
}

class HostMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    CallbackSawInterrupts.clear();
    FakeNow = 1000000000;
    SetInputClockSource(FakeClock);
  }
  void TearDown() override { SetInputClockSource(nullptr); }

  static void Build(bool headless, TMouseProfile profile = TMouseProfile::Present) {
    TMachine m;
    m.Runner.Headless = headless;
    m.Mouse = profile;
    BuildMachine(m);
  }
  // StartMouse as the program does it: reset, then the callback for every event.
  static void StartWithCallback(uint16_t mask = 0x7F) {
    ASSERT_EQ(Int33(0x0000).AX(), 0xFFFF);
    uint32_t address = 0;
    ASSERT_TRUE(AllocateRealModeCallback(ProgramMouseCallback, &CallbackRecord, 0, address).Ok);
    // The address packs the offset in its low 16 bits and the segment in its high 16; function 0Ch
    // takes them as DX and ES.
    Int33(0x000C, mask, uint16_t(address), uint16_t(address >> 16));
  }
  static void Feed(const std::string& bytes) {
    FeedTerminalInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
};

// Follows the hide counter: the reset gives -1, a show 0, two hides -2 and one show -1, still
// hidden. Two more shows stop at 0, so a single hide is enough to reach -1 again.
TEST_F(HostMouse, ResetAndTheHideCounter) {
  Build(true);
  const TRmRegs r = Int33(0x0000);
  EXPECT_EQ(r.AX(), 0xFFFF);
  EXPECT_EQ(r.BX(), 3);
  EXPECT_FALSE(MousePointerState().Visible) << "hidden after a reset";
  Int33(0x0001);
  EXPECT_TRUE(MousePointerState().Visible);
  Int33(0x0002);
  Int33(0x0002);
  Int33(0x0001);
  EXPECT_FALSE(MousePointerState().Visible) << "two hides need two shows";
  Int33(0x0001);
  Int33(0x0001);
  EXPECT_TRUE(MousePointerState().Visible);
  Int33(0x0002);
  EXPECT_FALSE(MousePointerState().Visible) << "extra shows are not saved up";
}

TEST_F(HostMouse, NoDriverMeansNoMouse) {
  Build(true, TMouseProfile::Absent);
  TRmRegs r{};
  EXPECT_FALSE(SimulateRealModeInt(0x33, r).Ok) << "vector 0: nothing to call";
  InjectMouseClick(TMouseButton::Left, 3, 3);
  In8(0x64);
  EXPECT_FALSE(InputPending());
  EXPECT_FALSE(MousePointerState().Present);
}

// The reset leaves the pointer at the centre of the screen, so a press at cell 10,5 makes two
// changes; the cell becomes pixels 80,40.
TEST_F(HostMouse, CallbackGetsConditionButtonsAndPixels) {
  Build(true);
  StartWithCallback();
  InjectMousePress(TMouseButton::Left, 10, 5);
  In8(0x64);
  // The press lies at another cell: the move comes first, so the program sees it there.
  EXPECT_EQ(CallsSoFar(), (std::vector<TCall>{{0x01, 0, 80, 40}}));
  In8(0x64);
  EXPECT_EQ(Calls.size(), 1u) << "held until the program has been round its loop";
  Poll();
  Poll();
  Poll();
  In8(0x64);
  EXPECT_EQ(CallsSoFar(), (std::vector<TCall>{{0x01, 0, 80, 40}, {0x02, 1, 80, 40}}));
  EXPECT_EQ(CallbackSawInterrupts, (std::vector<bool>{false, false}));
  const TRmRegs s = Int33(0x0003);
  EXPECT_EQ(s.BX(), 1);
  EXPECT_EQ(s.CX(), 80);
  EXPECT_EQ(s.DX(), 40);
}

TEST_F(HostMouse, ClickInOneReadKeepsBothTransitions) {
  Build(true);
  StartWithCallback();
  Int33(0x0004, 9 * 8, 4 * 8);  // the pointer already at the cell
  // SGR mouse reports count from 1, so 10;5 is cell 9,4, or pixels 72,32. The final M is the press
  // and m the release.
  Feed("\x1B[<0;10;5M\x1B[<0;10;5m");
  In8(0x64);
  ASSERT_EQ(CallsSoFar(), (std::vector<TCall>{{0x02, 1, 72, 32}}));
  EXPECT_TRUE(InputPending());
  for (int i = 0; i < 2; ++i) Poll();
  // Reading the state does not restart the wait, since the callback already sampled the press: the
  // two polls before this and the one after make three.
  EXPECT_EQ(Int33(0x0003).BX(), 1) << "the press stays visible";
  Poll();
  In8(0x64);
  EXPECT_EQ(CallsSoFar(), (std::vector<TCall>{{0x02, 1, 72, 32}, {0x04, 0, 72, 32}}));
  for (int i = 0; i < 3; ++i) Poll();
  In8(0x64);
  EXPECT_FALSE(InputPending());
}

TEST_F(HostMouse, InteractiveHoldNeedsAPollAndThirtyMilliseconds) {
  Build(false);
  StartWithCallback();
  Int33(0x0004, 0, 0);
  InjectMouseClick(TMouseButton::Right, 0, 0);
  In8(0x64);
  ASSERT_EQ(Calls.size(), 1u);
  Poll();
  FakeNow += 29000000;
  In8(0x64);
  EXPECT_EQ(Calls.size(), 1u) << "29 ms";
  FakeNow += 1000000;
  In8(0x64);
  EXPECT_EQ(CallsSoFar().back(), (TCall{0x10, 0, 0, 0})) << "a poll and 30 ms";

  // Time alone is not enough: the program must have polled after the change.
  Poll();
  FakeNow += 30000000;
  InjectMouseClick(TMouseButton::Right, 0, 0);
  In8(0x64);
  ASSERT_EQ(Calls.size(), 3u);
  FakeNow += 100000000;
  In8(0x64);
  EXPECT_EQ(Calls.size(), 3u);
  Poll();
  In8(0x64);
  EXPECT_EQ(Calls.size(), 4u);
}

// A tracking loop reads only the mouse: its interrupt points without key polls count as the
// poll the hold waits for, so the release of a click comes through.
TEST_F(HostMouse, InteractiveHoldEndsInAMouseOnlyWait) {
  Build(false);
  StartWithCallback();
  Int33(0x0004, 0, 0);
  InjectMouseClick(TMouseButton::Left, 0, 0);
  In8(0x64);
  ASSERT_EQ(Calls.size(), 1u);
  FakeNow += 30000000;
  for (int i = 0; i < 64 * 2 && Calls.size() < 2; ++i) In8(0x64);
  EXPECT_EQ(CallsSoFar().back(), (TCall{0x04, 0, 0, 0}));
}

TEST_F(HostMouse, NoCallbackWhileInterruptsAreOff) {
  Build(true);
  StartWithCallback();
  Int33(0x0004, 0, 0);
  Cli();
  InjectMousePress(TMouseButton::Middle, 0, 0);
  In8(0x64);
  Int33(0x0003);
  EXPECT_TRUE(Calls.empty());
  // No port read follows: turning interrupts back on must itself let the waiting press through.
  Sti();
  EXPECT_EQ(CallsSoFar(), (std::vector<TCall>{{0x20, 4, 0, 0}}));
}

TEST_F(HostMouse, PolledDriverHoldsUntilFunctionThree) {
  Build(true, TMouseProfile::NoCallback);
  ASSERT_EQ(Int33(0x0000).AX(), 0xFFFF);
  uint32_t address;
  EXPECT_FALSE(AllocateRealModeCallback(ProgramMouseCallback, &CallbackRecord, 0, address).Ok);
  Int33(0x0004, 0, 0);
  InjectMouseClick(TMouseButton::Left, 0, 0);
  In8(0x64);
  for (int i = 0; i < 5; ++i) Poll();
  // Five polls are fewer than the 64 that would let an unread change go. This read samples the
  // press, and the three polls after it free the release.
  EXPECT_EQ(Int33(0x0003).BX(), 1) << "not sampled yet: the press waits for function 3";
  for (int i = 0; i < 3; ++i) Poll();
  EXPECT_EQ(Int33(0x0003).BX(), 0);
}

TEST_F(HostMouse, UnreadChangesAreLetGo) {
  Build(true, TMouseProfile::NoCallback);
  Int33(0x0000);
  InjectMouseClick(TMouseButton::Left, 0, 0);
  // The click lies away from the pointer, so it makes a move, a press and a release, each held
  // unread for 64 polls: about 192 in all, well under 1000.
  for (int i = 0; i < 1000 && InputPending(); ++i) Poll();
  EXPECT_FALSE(InputPending()) << "a program that never reads the mouse does not stall the runner";
}

TEST_F(HostMouse, MovesCoalesceAndMaskedChangesPassUnheld) {
  Build(true);
  StartWithCallback();
  InjectMouseMove(1, 1);
  InjectMouseMove(2, 2);
  InjectMouseMove(300, 300);  // clamped to the screen
  In8(0x64);
  EXPECT_EQ(CallsSoFar(), (std::vector<TCall>{{0x01, 0, 79 * 8, 24 * 8}}));

  Calls.clear();
  for (int i = 0; i < 3; ++i) Poll();
  Int33(0x0000);
  // The mask is 0x02 | 0x04. The move's condition 0x01 fails it, so the move starts no hold and
  // the press follows in the same port read.
  StartWithCallback(0x06);  // left press and release only
  InjectMouseClick(TMouseButton::Left, 5, 6);
  In8(0x64);
  EXPECT_EQ(CallsSoFar(), (std::vector<TCall>{{0x02, 1, 40, 48}})) << "the move went by unreported";
}

TEST_F(HostMouse, NothingIsHeldForAProgramThatDoesNotListen) {
  Build(true);
  InjectMouseClick(TMouseButton::Left, 4, 4);
  In8(0x64);
  EXPECT_FALSE(InputPending()) << "no reset yet";
  StartWithCallback();
  // The handler address is now 0:0, but with mask 0 it is not run and nothing is held, so the
  // whole click drains in a single port read.
  Int33(0x000C, 0, 0, 0);  // StopMouse
  InjectMouseClick(TMouseButton::Left, 5, 5);
  In8(0x64);
  EXPECT_FALSE(InputPending());
  EXPECT_TRUE(Calls.empty());
}

}  // namespace
}  // namespace host

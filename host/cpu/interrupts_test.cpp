/*
 * Checks when interrupts reach a handler and which handler runs. The fixture's source plays the
 * keyboard: while the flag is set it moves bytes one at a time from Pending to Latch and delivers
 * IRQ 1, whose vector leads to ProgramKeyboardHandler, which records the byte and the flag it saw.
 * Tests that use it fill Pending, pass an interrupt point and compare the records.
 */
#include "host/cpu/interrupts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <deque>

#include "host/cpu/dpmi.h"
#include "host/cpu/exit.h"
#include "host/cpu/ports.h"
#include "host/cpu/selectors.h"
#include "host/machine.h"

namespace host {
namespace {

// A keyboard of sorts: bytes wait in a queue; each is latched at a spare port and raised as
// IRQ 1 (port 60h belongs to the machine's own keyboard).
constexpr uint16_t kLatchPort = 0x2E0;
std::deque<uint8_t> Pending;
uint8_t Latch = 0;
std::vector<uint8_t> Handled;
std::vector<bool> HandlerSawInterrupts;

void ProgramKeyboardHandler() {
  HandlerSawInterrupts.push_back(InterruptsEnabled());
  Handled.push_back(In8(kLatchPort));  // a host call inside the handler: must not re-enter
}

class HostInterrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMachine(TMachine{});
    Pending.clear();
    Handled.clear();
    HandlerSawInterrupts.clear();
    AddPortDevice(kLatchPort, kLatchPort, {[](uint16_t) { return Latch; }, nullptr, nullptr, nullptr});
    AddInterruptSource([] {
      // The flag is tested before a byte is taken: with it clear, DeliverIrq would only mark the
      // IRQ pending, and the next byte would overwrite the latch.
      while (!Pending.empty() && InterruptsEnabled()) {
        Latch = Pending.front();
        Pending.pop_front();
        DeliverIrq(1);
      }
    });
    // Interrupt 9 is IRQ 1, the one the source delivers.
    ASSERT_TRUE(SetProtModeVector(9, {kCodeSelector, reinterpret_cast<uintptr_t>(&ProgramKeyboardHandler)}).Ok);
  }
};

TEST_F(HostInterrupts, NothingIsDeliveredWhileDisabledAndAllOnSti) {
  Cli();
  // Filled after Cli, because Cli is itself an interrupt point and would deliver the bytes before
  // clearing the flag.
  Pending = {0x1E, 0x9E};
  In8(0x61);
  uint16_t seg, off;
  GetRealModeVector(0x10, seg, off);
  EXPECT_TRUE(Handled.empty());
  Sti();
  EXPECT_EQ(Handled, (std::vector<uint8_t>{0x1E, 0x9E})) << "one handler call per byte, in order";
  // The handler runs with the flag clear even though Sti has just set it; afterwards the flag is
  // set again.
  EXPECT_EQ(HandlerSawInterrupts, (std::vector<bool>{false, false}));
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(HostInterrupts, EveryHostCallIsAnInterruptPoint) {
  Pending = {0x2A};
  In8(0x64);
  EXPECT_EQ(Handled.size(), 1u);
  Pending = {0x36};
  RestoreInterrupts(InterruptsEnabled());  // a POPF that keeps the flag set
  EXPECT_EQ(Handled.size(), 2u);
}

TEST_F(HostInterrupts, RaisedIrqWaitsForTheFlag) {
  int hostRuns = 0;
  // IRQ 4 is interrupt 8 + 4 = 0Ch.
  SetHostInterruptHandler(0x0C, [&] { ++hostRuns; });  // IRQ 4, still the host's vector
  Cli();
  RaiseIrq(4);
  In8(0x60);
  EXPECT_EQ(hostRuns, 0);
  Sti();
  EXPECT_EQ(hostRuns, 1);
  In8(0x60);
  EXPECT_EQ(hostRuns, 1) << "delivered once";
}

TEST_F(HostInterrupts, HostHandlerRunsOnlyWhileTheVectorIsTheHosts) {
  int biosRuns = 0;
  SetHostInterruptHandler(9, [&] { ++biosRuns; });
  Pending = {0x1E};
  InterruptPoint();
  // The vector still leads to the program's handler, so the host handler is registered but not
  // reached.
  EXPECT_EQ(biosRuns, 0);
  EXPECT_EQ(Handled.size(), 1u);
  ASSERT_TRUE(SetProtModeVector(9, {kHostCodeSelector, 9}).Ok);
  Pending = {0x9E};
  InterruptPoint();
  EXPECT_EQ(biosRuns, 1);
  EXPECT_EQ(Handled.size(), 1u);
}

TEST_F(HostInterrupts, TerminationSignalEndsAtTheNextInterruptPoint) {
  // The pattern fixes the order: the port access with interrupts off lets the program go on, and
  // Sti then runs the exit chain. The closing $ makes the match fail if anything is printed after
  // that. The exit code is 128 plus the signal number.
  EXPECT_EXIT(
      {
        AddExitHandler([] { std::fputs("exit chain ran\n", stderr); });
        InstallSignalHandlers();
        Cli();
        raise(SIGTERM);
        In8(0x60);  // interrupts off: not yet
        std::fputs("still running\n", stderr);
        Sti();
        std::fputs("not reached\n", stderr);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "still running\nexit chain ran\n$");
}

}  // namespace
}  // namespace host

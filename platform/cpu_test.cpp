/*
 * Runs the processor wrappers against a freshly built default host machine: one test follows the
 * interrupt flag through nested sections, the other sends registers through a faked interrupt
 * service.
 */
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include "host/cpu/interrupts.h"
#include "host/cpu/services.h"
#include "host/machine.h"

namespace {

TEST(Cpu, NestedInterruptSectionsEnableOnlyAtTheOutermostRestore) {
  host::BuildMachine(host::TMachine{});
  int Delivered = 0;
  host::AddInterruptSource([&Delivered] { ++Delivered; });
  const bool Outer = SaveInterruptState();
  // The outer save has already disabled interrupts, so this one returns false and its restore must
  // change nothing.
  const bool Inner = SaveInterruptState();
  EXPECT_TRUE(Outer);
  EXPECT_FALSE(Inner);
  const int Before = Delivered;
  InPort8(0x3CE);  // a host call: no interrupt point while disabled
  RestoreInterruptState(Inner);
  EXPECT_FALSE(host::InterruptsEnabled()) << "the inner restore keeps them disabled";
  EXPECT_EQ(Delivered, Before);
  RestoreInterruptState(Outer);
  EXPECT_TRUE(host::InterruptsEnabled());
  EXPECT_GT(Delivered, Before) << "enabling again is an interrupt point";
  DisableInterrupts();
  EXPECT_FALSE(host::InterruptsEnabled());
  EnableInterrupts();
  EXPECT_TRUE(host::InterruptsEnabled());
}

TEST(Cpu, ProtModeIntGivesBackTheServicesRegistersAndFlags) {
  host::BuildMachine(host::TMachine{});
  // The fake turns 1233h in AX into 1234h in BX and sets the carry. ProtModeInt must still return
  // true: the carry is the service's answer, not a sign that the call could not be made.
  host::SetRealModeService(0x61, [](host::TRmRegs& Regs, uint8_t*) {
    Regs.SetBX(uint16_t(Regs.AX() + 1));
    Regs.SetCarry(true);
  });
  TRealModeRegs Regs{};
  Regs.SetAX(0x1233);
  ASSERT_TRUE(ProtModeInt(0x61, Regs));
  EXPECT_EQ(Regs.BX(), 0x1234);
  EXPECT_TRUE(Regs.Carry());
}

}  // namespace

/*
 * Checks int 2Fh through the dispatcher on freshly built machines: the Windows presence answer,
 * and calls that no handler takes. BX starts as 1111h in each call, so a changed value shows that
 * a handler ran. The handler table is static and outlives a TMachine.
 */
#include "host/dos/mux.h"

#include <gtest/gtest.h>

#include "host/cpu/services.h"
#include "host/machine.h"

namespace host {
namespace {

TRmRegs Multiplex(uint16_t ax) {
  TRmRegs r = {};
  r.EAX = ax;
  r.EBX = 0x1111;
  EXPECT_TRUE(DispatchRealModeInt(0x2F, r).Ok);
  return r;
}

TEST(MultiplexTest, WindowsPresenceFollowsTheProfile) {
  TMachine machine;
  BuildMachine(machine);
  // Bit 7 is masked off, so 00h and 80h both pass as no Windows.
  EXPECT_EQ(Multiplex(0x1600).AL() & 0x7F, 0);
  machine.Dos.WindowsVersion = 4;
  BuildMachine(machine);
  EXPECT_EQ(Multiplex(0x1600).AX(), 0x0004);
}

TEST(MultiplexTest, CallsNobodyTakesComeBackUnchanged) {
  TMachine machine;
  machine.Dos.WindowsVersion = 4;
  BuildMachine(machine);
  // 1680h shares AH with the presence check, so it does reach a handler, which must leave it
  // alone.
  for (const uint16_t ax : {0x1500, 0x1700, 0x4A00, 0x1680}) {
    const TRmRegs r = Multiplex(ax);
    EXPECT_EQ(r.AX(), ax);
    EXPECT_EQ(r.BX(), 0x1111);
  }
  SetMultiplexHandler(0x15, [](TRmRegs& r, uint8_t*) { r.SetBX(2); });
  EXPECT_EQ(Multiplex(0x1500).BX(), 2);
  EXPECT_EQ(Multiplex(0x1600).AL(), 4) << "a new handler leaves the others";
}

}  // namespace
}  // namespace host

/*
 * Checks the BIOS console against a simulated machine whose interrupt services are replaced by
 * recording ones. Video and timing calls are logged with their registers as they arrive, and video
 * calls then go on to the simulated video service, so a cursor position set earlier can be read
 * back. Keyboard calls are answered from a queue that the test fills. Most checks compare the log
 * with the exact registers expected.
 */
#include "platform/screen/bios_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/screen/screen_testing.h"

namespace {

using namespace screen_testing;

struct TCall {
  uint8_t Int;
  uint16_t AX, BX, CX, DX;
  bool operator==(const TCall&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TCall& c) {
  return Out << std::hex << "int " << int(c.Int) << " AX=" << c.AX << " BX=" << c.BX << " CX=" << c.CX
             << " DX=" << c.DX;
}

class BiosConsole : public ::testing::Test {
 protected:
  void SetUp() override { Use(80, 25); }
  // Builds the machine first and then installs the services on it. The log is emptied so that it
  // starts with the calls of the test itself.
  void Use(uint16_t Columns, uint16_t Rows) {
    Build(ScreenMachine(Columns, Rows));
    Calls.clear();
    for (uint8_t IntNo : {uint8_t(0x10), uint8_t(0x15)}) {
      host::SetRealModeService(IntNo, [this, IntNo](host::TRmRegs& Regs, uint8_t* Memory) {
        // Logged before VideoService runs, since that writes its results into the same registers.
        Calls.push_back({IntNo, Regs.AX(), Regs.BX(), Regs.CX(), Regs.DX()});
        if (IntNo == 0x10) host::VideoService(Regs, Memory);
      });
    }
    host::SetRealModeService(0x16, [this](host::TRmRegs& Regs, uint8_t*) {
      const uint8_t Function = Regs.AH();
      // An empty queue sets the zero flag and leaves AX alone. Function 00h returns at once in
      // that case instead of waiting for a key.
      Regs.SetZero(Keys.empty());
      if (Keys.empty()) return;
      Regs.SetAX(Keys.front());
      // Function 00h takes the key out of the queue; function 01h just looks at it.
      if (Function == 0x00) Keys.pop_front();
    });
  }

  std::vector<TCall> Calls;
  std::deque<uint16_t> Keys;
};

TEST_F(BiosConsole, RegistersPassThroughUnchanged) {
  BiosSetCursorPos(0x1234);
  BiosSetCursorShape(0x2000);
  BiosGotoXY(10, 5);
  BiosSetBlink(1);
  BiosSetVideoMode(3);
  BiosWriteChar('A');
  BiosScrollUp(0x0102, 0x0304, 5);
  BiosDelay(1500);
  const std::vector<TCall> Expected = {
      {0x10, 0x0200, 0x0000, 0x0000, 0x1234}, {0x10, 0x0100, 0x0000, 0x2000, 0x0000},
      {0x10, 0x0200, 0x0000, 0x0000, 0x0409}, {0x10, 0x1003, 0x0001, 0x0000, 0x0000},
      {0x10, 0x0003, 0x0000, 0x0000, 0x0000}, {0x10, 0x0E41, 0x0000, 0x0000, 0x0000},
      {0x10, 0x0605, 0x0700, 0x0102, 0x0304}, {0x15, 0x8600, 0x0000, 0x0016, 0xE360},  // 1500000 us
  };
  EXPECT_EQ(Calls, Expected);
}

TEST_F(BiosConsole, CursorReadsBackWhatWasSet) {
  BiosSetCursorPos(0x0A05);
  BiosSetCursorShape(0x0B0C);
  uint16_t Pos = 0, Shape = 0;
  BiosGetCursor(Pos, Shape);
  EXPECT_EQ(Pos, 0x0A05);
  EXPECT_EQ(Shape, 0x0B0C);
  EXPECT_EQ(BiosGetCursorPos(), 0x0A05);
}

TEST_F(BiosConsole, ClearingTakesTheScreenSizeFromTheBiosDataArea) {
  Use(132, 43);
  BiosSetCursorPos(0x0305);
  // Drops the logged call that placed the cursor; the position itself stays in the simulated
  // machine. Row 3, column 5 then gives a window from 0x0305 to 0x0383, as the last of 132 columns
  // is 131 = 83h, and clearing the screen ends at row 42 = 2Ah.
  Calls.clear();
  BiosClearToEol();
  BiosClearScreen();
  const std::vector<TCall> Expected = {
      {0x10, 0x0300, 0x0000, 0x0000, 0x0000},
      {0x10, 0x0600, 0x0700, 0x0305, 0x0383},
      {0x10, 0x0600, 0x0700, 0x0000, 0x2A83},
      {0x10, 0x0200, 0x0000, 0x0000, 0x0000},
  };
  EXPECT_EQ(Calls, Expected);
}

TEST_F(BiosConsole, ExtendedKeysComeAsZeroThenTheirScanCode) {
  uint16_t Key = 0xABCD;
  EXPECT_FALSE(BiosKeyPressed());
  EXPECT_FALSE(BiosReadKeyIfAny(Key));
  // With no key waiting, the caller's variable must stay as it was.
  EXPECT_EQ(Key, 0xABCD);
  // Scan code in the high byte, character in the low one. The second key takes two reads, while
  // 0x2E03 takes one because its low byte is not zero.
  Keys = {0x1E61, 0x3B00, 0x2E03, 0x4800};
  EXPECT_EQ(BiosReadChar(), 'a');
  EXPECT_EQ(BiosReadChar(), 0) << "F1";
  EXPECT_EQ(BiosReadChar(), 0x3B);
  EXPECT_EQ(BiosReadKey(), 0x03) << "Ctrl+C keeps its control character";
  EXPECT_TRUE(BiosReadKeyIfAny(Key));
  EXPECT_EQ(Key, 0x4800);
  EXPECT_EQ(PendingScanCode, 0) << "only BiosReadChar makes a scan code pending";
}

TEST_F(BiosConsole, WriteTextStopsAt255Characters) {
  // Each character is one video call, so the log's size is the number of characters written.
  BiosWriteText(std::string(300, 'x').c_str());
  EXPECT_EQ(Calls.size(), 255u);
  Calls.clear();
  BiosWriteText("ab");
  EXPECT_EQ(Calls.size(), 2u);
}

}  // namespace

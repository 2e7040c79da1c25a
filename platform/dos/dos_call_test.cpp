/*
 * Checks the error texts, the Windows version, the interrupt vectors and the recoding of transfer
 * errors. The DosMachine tests run in a DOS sandbox; a replaced int 21h service or an injected
 * DPMI fault produces the failures they need. LastDosError is read straight after the call under
 * test, since a later DOS call overwrites it.
 */
#include <cstring>

#include "host/cpu/selectors.h"
#include "host/cpu/services.h"
#include "platform/dos/dos_testing.h"

namespace {

TEST(DosErrorTexts, EveryCodeHasAText) {
  struct {
    uint16_t Code;
    const char* Text;
  } kCases[] = {
      {0, "No DOS error"},
      {12, "Invalid /file/ access code"},
      {14, "DOS Error 14 (must not be used)"},
      {35, "FCB unavailable (too many FCBs)"},
      {39, "DPMI DOS call failed"},
      {deTransferWriteProtect, "Attempted write on write-protected disk"},
      {deTransferNotReady, "Disk drive not ready"},
      {deDiskFull, "Write fault error"},
      {40, "Unknown DOS error"},
      {deFileExists, "Unknown DOS error"},
      {deNoLongNameCalls, "Unknown DOS error"},
  };
  // The last three codes, 40, 50h and 7100h, lie past the table and must end at the text of code
  // 37.
  for (const auto& c : kCases) EXPECT_STREQ(DosErrorText(c.Code), c.Text) << c.Code;
  for (int code = 0; code < kDosErrorTextCount; ++code) EXPECT_NE(std::strlen(DosErrorTexts[code]), 0u);
}

class DosMachine : public dostest::TDosSandbox {
 protected:
  void Adjust(host::TMachine& machine) override { machine.Dos.WindowsVersion = 0x84; }
};

TEST_P(DosMachine, WindowsVersionDropsTheHighBit) { EXPECT_EQ(GetWindowsVersion(), 4); }

TEST_P(DosMachine, VectorsRoundTrip) {
  const uint32_t saved = GetDosVector(0x2F);
  ASSERT_NE(saved, 0u);
  ASSERT_TRUE(SetDosVector(0x2F, 0x12340056));
  EXPECT_EQ(GetDosVector(0x2F), 0x12340056u);
  EXPECT_EQ(GetRealModeVector(0x2F), 0x12340056u) << "DOS and DPMI see the same table";
  // Written through DPMI and read back through DOS, the opposite direction to the check above; it
  // also puts the original vector back.
  ASSERT_TRUE(SetRealModeVector(0x2F, saved));
  EXPECT_EQ(GetDosVector(0x2F), saved);

  static int handlerTarget;
  // The address of a variable serves as a recognizable handler offset; the old handler is put back
  // below.
  const auto offset = reinterpret_cast<uintptr_t>(&handlerTarget);
  TFarPointer48 old{};
  ASSERT_TRUE(GetInterruptHandler(0x09, old));
  ASSERT_TRUE(SetInterruptHandler(0x09, offset));
  TFarPointer48 now{};
  ASSERT_TRUE(GetInterruptHandler(0x09, now));
  EXPECT_EQ(now.Offset, offset);
  EXPECT_EQ(now.Selector, host::kCodeSelector);
  EXPECT_TRUE(SetProtModeVector(0x09, old));

  // The count of 0300h calls so far plus one aims the fault at the next such call, the one
  // GetDosVector makes.
  host::AddDpmiFault({0x0300, host::DpmiCallCount(0x0300) + 1, false, 0});
  EXPECT_EQ(GetDosVector(0x2F), 0u) << "a failed real-mode call gives 0";
  EXPECT_EQ(LastDosError, deDpmiCallFailed);
}

// Write protection, a drive not ready and sharing cannot be provoked on host files: a DOS that
// fails every transfer with a chosen extended error stands in.
TEST_P(DosMachine, TransferErrorsAreMovedOutOfTheWay) {
  struct {
    uint16_t Extended;
    uint16_t Reported;
    const char* Text;
  } kCases[] = {
      {19, deTransferWriteProtect, "Attempted write on write-protected disk"},
      {21, deTransferNotReady, "Disk drive not ready"},
      {32, deAccessDenied, "File access denied"},
      {29, deWriteFault, "Write fault error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Extended);
    int transfers = 0;
    // Reads and writes fail with the plain code 5; the chosen reason comes only from function
    // 5900h, with the carry clear so that CallDosDirect accepts it. Without that query the cases
    // 19, 21 and 29 would all report 5.
    host::SetRealModeService(0x21, [&](host::TRmRegs& regs, uint8_t*) {
      if (regs.AH() == 0x3F || regs.AH() == 0x40) {
        ++transfers;
        regs.SetAX(5);
        regs.SetCarry(true);
      } else if (regs.AX() == 0x5900) {
        regs.SetAX(c.Extended);
        regs.SetCarry(false);
      }
    });
    char bytes[8] = {};
    // An 8-byte transfer cannot give 9, so finding 0 later proves that the failed read reset the
    // count.
    uint32_t count = 9;
    EXPECT_FALSE(ReadFileHandle(5, bytes, sizeof bytes, count));
    EXPECT_EQ(LastDosError, c.Reported);
    EXPECT_STREQ(DosErrorText(LastDosError), c.Text);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(WriteFileHandle(5, bytes, sizeof bytes, count));
    EXPECT_EQ(LastDosError, c.Reported);
    // One read and one write: a failed transfer is not repeated.
    EXPECT_EQ(transfers, 2);
  }
}

// Each DosMachine test runs twice, with the parameter false and then true.
INSTANTIATE_TEST_SUITE_P(Profiles, DosMachine, ::testing::Bool(), dostest::ProfileName);

}  // namespace

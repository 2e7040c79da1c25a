/*
 * Checks the real-mode services against a simulated machine whose memory, interrupt services,
 * faults and clock the tests control. Each test first builds a machine and runs InitRealModeUnit
 * through StartOn, since that call picks the transfer buffer and clears the callback table. The
 * tests then call the functions and compare memory, register records and LastDpmiError with what
 * the host saw or was told to fail. Faults name a DPMI function and the call that is to fail, so
 * the number of earlier calls matters.
 */
#include "platform/dos/realmode.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "host/cpu/clock.h"
#include "host/cpu/dpmi.h"
#include "host/cpu/faults.h"
#include "host/cpu/memory.h"
#include "host/cpu/selectors.h"
#include "host/cpu/services.h"
#include "host/machine.h"

namespace {

// Pins the layout the host reads: three dwords lie before Reserved (12), three more and EAX follow
// it, and SS at 48 closes the 50 bytes.
static_assert(offsetof(TRealModeRegs, Reserved) == 12 && offsetof(TRealModeRegs, EAX) == 28 &&
              offsetof(TRealModeRegs, Flags) == 32 && offsetof(TRealModeRegs, SS) == 48);

// The machine has to exist before InitRealModeUnit asks its extender for a buffer.
void StartOn(const host::TMachine& machine) {
  host::BuildMachine(machine);
  InitRealModeUnit();
}

host::TMachine WithBuffer(uint32_t size) {
  host::TMachine m;
  m.Extender.TransferBufferSize = size;
  return m;
}

// Every byte is A5h, so a field that was cleared or changed stands out from one left alone.
TRealModeRegs Garbage() {
  TRealModeRegs r;
  std::memset(&r, 0xA5, sizeof r);
  return r;
}

TEST(RealModeTransferBuffer, ChoiceFollowsTheExtendersBuffer) {
  struct {
    uint32_t ExtenderSize;
    bool FailAllocation;
    // True when the extender's own buffer should be chosen, false when the buffer should come from
    // DOS memory or be missing.
    bool Extenders;
    uint32_t Size;
  } kCases[] = {
      {16384, false, true, 16384}, {4096, false, true, 4096}, {4095, false, false, 4096},
      {2048, false, false, 4096},  {0, false, false, 4096},   {2048, true, false, 0},
  };
  for (const auto& c : kCases) {
    host::TMachine m = WithBuffer(c.ExtenderSize);
    // Makes the first call of function 0100h, the DOS memory allocation, fail. With an extender
    // buffer of 2048 bytes this leaves no buffer at all.
    if (c.FailAllocation) m.Extender.Faults.push_back({0x0100, 1, false, 0});
    StartOn(m);
    SCOPED_TRACE(c.ExtenderSize);
    EXPECT_EQ(TransferBufferSize, c.Size);
    EXPECT_EQ(DataSelector, host::kDataSelector);
    EXPECT_EQ(DosMemorySelector, host::kDosMemorySelector);
    if (c.Size == 0) {
      EXPECT_EQ(TransferBufferSelector, 0);
      EXPECT_EQ(LastDpmiError, host::dosNoMemory);
      const char byte = 1;
      EXPECT_FALSE(CopyToDosBuffer(0, &byte, 1)) << "users of the buffer fail";
      // The checks below need a buffer to write to.
      continue;
    }
    EXPECT_EQ(TransferBufferSelector, DosMemorySelector);
    EXPECT_EQ(TransferBufferOffset, uintptr_t(TransferBufferSegment) * 16 + TransferBufferRmOffset);
    if (c.Extenders) {
      EXPECT_EQ(TransferBufferSegment, host::kExtenderBufferSegment);
      EXPECT_EQ(TransferBufferRmOffset, host::kExtenderBufferOffset);
    } else {
      EXPECT_EQ(TransferBufferRmOffset, 0);
      // DOS keeps a control block in the paragraph before each allocation, with the block's size
      // in paragraphs as a word at offset 3.
      const uint32_t mcb = host::Physical(uint16_t(TransferBufferSegment - 1), 0);
      EXPECT_EQ(host::ReadWord(mcb + 3), 0x100) << "100h paragraphs from the DOS arena";
    }
    // A real-mode service sees at segment:offset what the program put at the flat offset.
    const char text[] = "transfer";
    // The 9 bytes of text, NUL included, end on the buffer's last byte: with 4096 bytes they start
    // at 4087, and starting at 4088 must be refused.
    ASSERT_TRUE(CopyToDosBuffer(TransferBufferSize - sizeof text, text, sizeof text));
    EXPECT_STREQ(reinterpret_cast<char*>(host::ConventionalMemory() +
                                         host::Physical(TransferBufferSegment, TransferBufferRmOffset) +
                                         TransferBufferSize - sizeof text),
                 text);
    EXPECT_FALSE(CopyToDosBuffer(TransferBufferSize - sizeof text + 1, text, sizeof text)) << "past its end";
  }
}

class RealModeCalls : public ::testing::Test {
 protected:
  // A fresh default machine for each test keeps services, faults and callbacks of one from
  // reaching the next.
  void SetUp() override { StartOn(host::TMachine{}); }
};

TEST_F(RealModeCalls, StackAndReservedAreZeroedWhateverTheCallerLeft) {
  host::TRmRegs seen{};
  host::SetRealModeService(0x21, [&](host::TRmRegs& r, uint8_t*) {
    seen = r;
    // Only the low word changes, so EAX goes from A5A5A5A5h to A5A50042h; this shows that results
    // come back into the caller's record.
    r.SetAX(0x0042);
  });
  TRealModeRegs r = Garbage();
  ASSERT_TRUE(CallRealModeInt(0x21, r));
  EXPECT_EQ(seen.SS, 0);
  EXPECT_EQ(seen.SP, 0);
  EXPECT_EQ(seen.Reserved, 0u);
  EXPECT_EQ(seen.EBX, 0xA5A5A5A5u) << "the rest as given";
  EXPECT_EQ(r.EAX, 0xA5A50042u);
  EXPECT_EQ(LastDpmiError, 0);

  // The same for a far call of a stub the host recognises.
  const uint8_t stub[] = {0x9C, 0xCD, 0x25, 0x9D, 0xCB};
  host::RegisterRealModeStub({{stub, stub + sizeof stub}, {}}, [&](host::TRmRegs& regs, uint8_t*, uint32_t) {
    seen = regs;
    return host::TStatus::Success();
  });
  // 30000000h means 3000:0000, the address that CS and IP name for the call below.
  ASSERT_TRUE(CopyToRealMode(stub, 0x30000000, sizeof stub));
  r = Garbage();
  r.CS = 0x3000;
  r.IP = 0;
  ASSERT_TRUE(CallRealModeProc(r));
  EXPECT_EQ(seen.SS, 0);
  EXPECT_EQ(seen.SP, 0);
  EXPECT_EQ(seen.Reserved, 0u);
  EXPECT_EQ(seen.CS, 0x3000);
}

TEST_F(RealModeCalls, FailedCallLeavesTheRecordAndSetsLastDpmiError) {
  host::SetRealModeService(0x13, [](host::TRmRegs& r, uint8_t*) { r.SetAX(0); });
  // The first simulated interrupt (function 0300h) fails with code 8021h; the second call below
  // goes through.
  host::AddDpmiFault({0x0300, 1, false, 0x8021});
  TRealModeRegs r = Garbage();
  EXPECT_FALSE(CallRealModeInt(0x13, r));
  EXPECT_EQ(LastDpmiError, 0x8021);
  TRealModeRegs expected = Garbage();
  // These fields are zeroed in the caller's own record before the host works on its copy, so they
  // stay zero after a failure too.
  expected.SS = expected.SP = 0;
  expected.Reserved = 0;
  // Comparing the whole record also shows that the service's SetAX(0) left no trace.
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0) << "only the fields zeroed before the call changed";
  EXPECT_TRUE(CallRealModeInt(0x13, r));
  EXPECT_EQ(LastDpmiError, 0);

  r.CS = 0x5000;  // nothing the host can run there
  r.IP = 0;
  EXPECT_FALSE(CallRealModeProc(r));
  EXPECT_EQ(LastDpmiError, host::dpmiUnsupported);
}

TEST_F(RealModeCalls, FarMoveMovesOddBytesFirstThenDwordsUpwards) {
  const host::TCopyTrace before = host::CopyTrace();
  // Overlapping by one byte upwards shows the order: three single bytes smear 'A', then one
  // dword is read whole before it is written.
  char buffer[] = "ABCDEFGH";
  // The byte moves make "AAAAEFGH"; the dword then reads "AEFG" from index 3 and writes it at
  // index 4, which gives "AAAAAEFG".
  ASSERT_TRUE(FarMove(DataSelector, reinterpret_cast<uintptr_t>(buffer), DataSelector,
                      reinterpret_cast<uintptr_t>(buffer + 1), 7));
  EXPECT_STREQ(buffer, "AAAAAEFG");
  const host::TCopyTrace after = host::CopyTrace();
  EXPECT_EQ(after.ByteMoves - before.ByteMoves, 3u);
  EXPECT_EQ(after.DwordMoves - before.DwordMoves, 1u);
}

// Moves between blocks that touch or lie apart, or overlap downwards, are exact copies and
// count the same byte and dword moves.
TEST_F(RealModeCalls, FarMovesApartAreExactCopies) {
  const struct {
    // Offsets into the 16-letter buffer. The first three rows keep source and target apart and
    // take the block copy; the last overlaps and takes the loops.
    size_t From, To, Count;
    const char* After;
  } cases[] = {
      {0, 7, 7, "ABCDEFGABCDEFGOP"},  // touching
      {0, 9, 7, "ABCDEFGHIABCDEFG"},  // apart
      {9, 0, 7, "JKLMNOPHIJKLMNOP"},  // apart, downwards
      {1, 0, 9, "BCDEFGHIJJKLMNOP"},  // overlapping downwards
  };
  for (const auto& c : cases) {
    char buffer[] = "ABCDEFGHIJKLMNOP";
    const host::TCopyTrace before = host::CopyTrace();
    ASSERT_TRUE(FarMove(DataSelector, reinterpret_cast<uintptr_t>(buffer + c.From), DataSelector,
                        reinterpret_cast<uintptr_t>(buffer + c.To), uint32_t(c.Count)));
    EXPECT_STREQ(buffer, c.After) << c.From << " to " << c.To;
    const host::TCopyTrace after = host::CopyTrace();
    // A count of 9 is 1 byte and 2 dwords, and 7 is 3 bytes and 1 dword, whichever path made the
    // copy.
    EXPECT_EQ(after.ByteMoves - before.ByteMoves, c.Count % 4);
    EXPECT_EQ(after.DwordMoves - before.DwordMoves, c.Count / 4);
  }
}

TEST_F(RealModeCalls, CopiesReachAnyRealModeAddressAndNoFurther) {
  const uint8_t pattern[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(CopyToRealMode(pattern, 0xB800'0010, sizeof pattern));
  EXPECT_EQ(host::ReadByte(0xB8010), 1);
  EXPECT_EQ(host::ReadByte(0xB8014), 5);
  uint8_t back[5] = {};
  // B000:8010 is B0000h + 8010h = B8010h, the address written through B800:0010.
  ASSERT_TRUE(CopyFromRealMode(0xB000'8010, back, sizeof back)) << "same address, other segment:offset";
  EXPECT_EQ(std::memcmp(back, pattern, sizeof back), 0);

  // Conventional memory ends 32 bytes after FFFFh:FFF0h (the 64 KiB above the first megabyte).
  uint8_t big[33] = {};
  // FFFF:FFF0 is 10FFE0h, so 32 bytes end exactly at 110000h and the 33rd lies outside.
  EXPECT_TRUE(CopyToRealMode(big, 0xFFFF'FFF0, 32));
  EXPECT_FALSE(CopyToRealMode(big, 0xFFFF'FFF0, 33));
  EXPECT_FALSE(CopyFromRealMode(0x1000'0000, nullptr, 4)) << "a nil destination";
  EXPECT_EQ(RealModePointer(0xB800, 0x10), host::ConventionalMemory() + 0xB8010);
}

// Nanoseconds reported by the fake clock; the test moves them by hand, so no real time has to
// pass.
uint64_t FakeNs = 0;
uint64_t ReadFakeClock() { return FakeNs; }

TEST(RealModePointer, BdaTicksAreCurrentWhenTheProgramLooks) {
  host::SetClockSource(ReadFakeClock);
  host::TMachine m;
  m.Clock.StartTicksGiven = true;
  m.Clock.StartTicks = 100;
  StartOn(m);
  // At about 18.2 ticks a second, one second takes the count from 100 to 118.
  FakeNs += 1000000000;  // 18 ticks, with no host call in between
  uint32_t ticks;
  // 0040:006C is the BIOS tick count. RealModePointer is called after the clock moved, and the
  // value is copied out at once.
  std::memcpy(&ticks, RealModePointer(0x0040, 0x006C), 4);
  // Restored before the check, so that a failure here does not leave the fake clock to other
  // tests.
  host::SetClockSource(nullptr);
  EXPECT_EQ(ticks, 118u);
}

TEST_F(RealModeCalls, DosMemoryPacksSelectorAndSegment) {
  const uint32_t block = AllocDosMemory(3);
  ASSERT_NE(block, 0u);
  // The casts take the packed result apart: the low word is the segment, the high word the
  // selector.
  const uint16_t segment = uint16_t(block), selector = uint16_t(block >> 16);
  EXPECT_EQ(GetSegmentBase(selector), intptr_t(segment) * 16);
  EXPECT_EQ(GetSegmentBase(DataSelector), 0);
  EXPECT_EQ(GetSegmentBase(0x4321), -1);
  EXPECT_EQ(LastDpmiError, host::dpmiInvalidSelector);

  struct {
    uint32_t Paragraphs;
    uint16_t Error;
  } kFailures[] = {{0xFFFF, host::dosNoMemory}, {0x20000, host::dosNoMemory}, {0, host::dpmiInvalidValue}};
  // The host refuses FFFFh paragraphs for lack of memory and 0 as an invalid value, while
  // AllocDosMemory itself rejects 20000h, since cut to 16 bits it would become 0.
  for (const auto& f : kFailures) {
    EXPECT_EQ(AllocDosMemory(f.Paragraphs), 0u) << f.Paragraphs;
    EXPECT_EQ(LastDpmiError, f.Error) << f.Paragraphs;
  }
}

TEST_F(RealModeCalls, LocksCoverTheSelectorBasePlusOffset) {
  static int data[16];
  ASSERT_TRUE(LockDataRegion(reinterpret_cast<uintptr_t>(data), sizeof data));
  ASSERT_TRUE(LockCodeRegion(reinterpret_cast<uintptr_t>(&InitRealModeUnit), 256));
  // One data and one code region are held, and both unlocks must use the same offset and size to
  // bring the count back to 0.
  EXPECT_EQ(host::LockedRegionCount(), 2);
  ASSERT_TRUE(UnlockDataRegion(reinterpret_cast<uintptr_t>(data), sizeof data));
  ASSERT_TRUE(UnlockCodeRegion(reinterpret_cast<uintptr_t>(&InitRealModeUnit), 256));
  EXPECT_EQ(host::LockedRegionCount(), 0);
  // The locks above already counted as calls of function 0600h, so the fault is set on the count
  // so far plus one, the very next lock.
  host::AddDpmiFault({0x0600, host::DpmiCallCount(0x0600) + 1, false, 0});
  EXPECT_FALSE(LockDataRegion(reinterpret_cast<uintptr_t>(data), sizeof data));
  EXPECT_EQ(LastDpmiError, host::dpmiPhysicalMemory);
}

// What a mouse-style callback routine does: complete the far return, keep the registers.
uint16_t CallbackButtons;

void ButtonsCallback(TRealModeRegs& Regs) {
  // The caller's far return address lies at SS:SP, offset word first and segment word second.
  const uint8_t* stack = RealModePointer(Regs.SS, Regs.SP);
  std::memcpy(&Regs.IP, stack, 2);
  std::memcpy(&Regs.CS, stack + 2, 2);
  // Drops the 4 bytes of the return address; the cast keeps SP within 16 bits.
  Regs.SP = uint16_t(Regs.SP + 4);
  CallbackButtons = Regs.BX();
}

TEST_F(RealModeCalls, CallbackAddressEntersTheRoutine) {
  // Static, because the host is given the record's address and the callback is never freed.
  static TRealModeRegs record;
  const uint32_t address = AllocRealModeCallback(ButtonsCallback, record);
  ASSERT_NE(address, 0u);
  host::TRmRegs driver{};
  driver.EBX = 2;
  // The packed address is split into segment and offset, and BX = 2 must arrive in the routine as
  // the buttons.
  ASSERT_TRUE(host::CallRealModeCallback(uint16_t(address >> 16), uint16_t(address), driver).Ok);
  EXPECT_EQ(CallbackButtons, 2);

  // Fails the next call of function 0303h, the callback allocation. Slots are still free, so the
  // refusal comes from the host and not from a full table.
  host::AddDpmiFault({0x0303, host::DpmiCallCount(0x0303) + 1, false, 0});
  EXPECT_EQ(AllocRealModeCallback(ButtonsCallback, record), 0u);
  EXPECT_EQ(LastDpmiError, host::dpmiCallbackUnavailable);
}

}  // namespace

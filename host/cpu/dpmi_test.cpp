/*
 * Runs the DPMI calls against a freshly built machine and checks both their results and what they
 * leave alone. Real-mode interrupts are followed from the vector table to a host service, a
 * recognised stub or a refusal, with the register record compared before and after. Other tests
 * cover fault counting, selector bases, protected-mode vectors, locks, and callbacks entered as a
 * mouse driver would enter them. Services, vectors and fault plans live in the machine rather than
 * in the test, so each fixture test rebuilds it first; the profile tests build their own.
 */
#include "host/cpu/dpmi.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/cpu/extender.h"
#include "host/cpu/faults.h"
#include "host/cpu/memory.h"
#include "host/cpu/selectors.h"
#include "host/cpu/services.h"
#include "host/machine.h"

namespace host {
namespace {

TRmRegs Filled() {
  TRmRegs r;
  // Clears padding as well as fields, because Same compares the raw bytes of two records.
  std::memset(&r, 0, sizeof r);
  r.EAX = 0x12345678;
  r.EBX = 0x1111;
  // The zero flag and the upper half of EAX are set so that a service overwriting more than its
  // own bits is noticed.
  r.Flags = 0x0202 | rfZero;
  r.ES = 0x2000;
  return r;
}

bool Same(const TRmRegs& a, const TRmRegs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class HostDpmi : public ::testing::Test {
 protected:
  void SetUp() override { BuildMachine(TMachine{}); }
};

TEST_F(HostDpmi, ServiceGetsTheRecordAndChangesOnlyItsBits) {
  int seen = 0;
  SetRealModeService(0x21, [&](TRmRegs& r, uint8_t* memory) {
    ++seen;
    EXPECT_EQ(memory, ConventionalMemory());
    EXPECT_EQ(r.AX(), 0x5678);
    r.SetAL(0x99);
    r.SetCarry(true);
  });
  TRmRegs r = Filled();
  ASSERT_TRUE(SimulateRealModeInt(0x21, r).Ok);
  EXPECT_EQ(seen, 1);
  // Only the low byte may change: 12345678h with AL = 99h becomes 12345699h.
  EXPECT_EQ(r.EAX, 0x12345699u);
  EXPECT_EQ(r.Flags, 0x0202 | rfZero | rfCarry) << "the caller's image with carry added";

  // The same service through a plain protected-mode int.
  TRmRegs p = Filled();
  // Reaches the service without SimulateRealModeInt, so both routes must share one service table.
  ASSERT_TRUE(PassThroughInt(0x21, p).Ok);
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(p.Carry());
}

// An interrupt without a service still succeeds, unlike one whose vector leads to code the host
// cannot run.
TEST_F(HostDpmi, UnservedInterruptReturnsTheRecordUnchanged) {
  TRmRegs r = Filled();
  const TRmRegs before = r;
  ASSERT_TRUE(SimulateRealModeInt(0x60, r).Ok);
  EXPECT_TRUE(Same(r, before));
}

TEST_F(HostDpmi, InjectedFailureLeavesTheRecordUntouched) {
  SetRealModeService(0x13, [](TRmRegs& r, uint8_t*) { r.SetAX(0); });
  // Calls 2 and 3 fail, each once. Code 0 stands for the function's default error, here
  // dpmiLinearMemory, while 8021h is passed on as given; calls 1 and 4 get through to the service.
  AddDpmiFault({0x0300, 2, false, 0});
  AddDpmiFault({0x0300, 3, false, 0x8021});
  TRmRegs r = Filled();
  ASSERT_TRUE(SimulateRealModeInt(0x13, r).Ok);
  for (const uint16_t code : {dpmiLinearMemory, uint16_t(0x8021)}) {
    r = Filled();
    const TRmRegs before = r;
    const TStatus s = SimulateRealModeInt(0x13, r);
    EXPECT_FALSE(s.Ok);
    EXPECT_EQ(s.Code, code);
    EXPECT_TRUE(Same(r, before));
  }
  EXPECT_TRUE(SimulateRealModeInt(0x13, r).Ok);
  EXPECT_EQ(r.AX(), 0);
}

TEST_F(HostDpmi, FaultPlanCountsPerFunction) {
  // The third field makes the fault last: call 1 passes, call 2 and those after it fail. Failed
  // calls are counted too, which gives 3 at the end.
  ResetFaults({{0x0006, 2, true, 0}});
  uintptr_t base;
  EXPECT_TRUE(GetSegmentBase(kDataSelector, base).Ok);
  uint16_t seg, off;
  EXPECT_TRUE(GetRealModeVector(0x10, seg, off).Ok) << "other functions count apart";
  EXPECT_EQ(GetSegmentBase(kDataSelector, base).Code, dpmiInvalidSelector);
  EXPECT_FALSE(GetSegmentBase(kDataSelector, base).Ok) << "and every call after it";
  EXPECT_EQ(DpmiCallCount(0x0006), 3u);
}

TEST_F(HostDpmi, CodeTheHostCannotRunIsRefused) {
  // A vector the program pointed at its own code, and one that is 0.
  ASSERT_TRUE(SetRealModeVector(0x2F, 0x9000, 0x0000).Ok);
  // 9000h:0000h is linear 90000h. A far-jump opcode alone matches no registered stub, so the host
  // must refuse it and report that address.
  WriteByte(0x90000, 0xEA);
  TRmRegs r = Filled();
  const TRmRegs before = r;
  EXPECT_EQ(SimulateRealModeInt(0x2F, r).Code, dpmiUnsupported);
  EXPECT_EQ(LastRefusedAddress(), 0x90000u);
  ASSERT_TRUE(SetRealModeVector(0x33, 0, 0).Ok);
  EXPECT_EQ(SimulateRealModeInt(0x33, r).Code, dpmiUnsupported);
  r.CS = 0x9000;
  r.IP = 0;
  EXPECT_EQ(CallRealModeProcedure(r).Code, dpmiUnsupported);
  // The test itself changed CS and IP for the far call, so they are put back before the
  // comparison, which then shows only what the refused calls did.
  r.CS = before.CS;
  r.IP = before.IP;
  EXPECT_TRUE(Same(r, before));
}

TEST_F(HostDpmi, RecognisedStubRunsAndCanChainToTheOldVector) {
  // A multiplex hook written by the program: its far-jump operand (bytes 1-4) varies.
  const std::vector<uint8_t> code = {0xEA, 0x00, 0x01, 0x00, 0xF0, 0x90};
  int chained = 0;
  SetRealModeService(0x2F, [&](TRmRegs& r, uint8_t*) {
    ++chained;
    r.SetAX(0x0080);
  });
  // The mask compares bytes marked FFh and skips those marked 0: the opcode and the last byte must
  // match, the four operand bytes may hold any address.
  RegisterRealModeStub({code, {0xFF, 0, 0, 0, 0, 0xFF}}, [](TRmRegs& r, uint8_t* memory, uint32_t at) {
    if (r.AX() == 0x4A00) {
      r.SetCX(0xFFFF);
      return TStatus::Success();
    }
    // The handler gets the linear address where the stub was found, so it can read that copy's own
    // jump target, offset at byte 1 and segment at byte 3.
    uint16_t off, seg;
    std::memcpy(&off, memory + at + 1, 2);
    std::memcpy(&seg, memory + at + 3, 2);
    // Continues at the old vector with the same record, so what the service there sets reaches the
    // caller.
    return RunRealModeCode(seg, off, r);
  });

  uint16_t oldSeg, oldOff;
  // Must be read before the vector is replaced; otherwise the stub would jump to itself.
  ASSERT_TRUE(GetRealModeVector(0x2F, oldSeg, oldOff).Ok);
  std::vector<uint8_t> stub = code;
  std::memcpy(&stub[1], &oldOff, 2);
  std::memcpy(&stub[3], &oldSeg, 2);
  std::memcpy(ConventionalMemory() + 0x30000, stub.data(), stub.size());
  ASSERT_TRUE(SetRealModeVector(0x2F, 0x3000, 0).Ok);

  TRmRegs r = Filled();
  // The stub answers 4A00h itself, so the service is not reached; 1600h below is passed along the
  // chain.
  r.EAX = 0x4A00;
  ASSERT_TRUE(SimulateRealModeInt(0x2F, r).Ok);
  EXPECT_EQ(r.CX(), 0xFFFF);
  EXPECT_EQ(chained, 0);
  r.EAX = 0x1600;
  ASSERT_TRUE(SimulateRealModeInt(0x2F, r).Ok);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(r.AX(), 0x0080);

  // The same stub far-called with 0301h.
  r.EAX = 0x4A00;
  // CX still holds FFFFh from the first call and would let the check pass without the stub
  // running.
  r.ECX = 0;
  r.CS = 0x3000;
  r.IP = 0;
  ASSERT_TRUE(CallRealModeProcedure(r).Ok);
  EXPECT_EQ(r.CX(), 0xFFFF);
}

TEST_F(HostDpmi, SegmentBases) {
  TDosBlock b{};
  uint16_t largest;
  ASSERT_TRUE(AllocateDosMemory(0x10, b, largest).Ok);
  struct {
    uint16_t Selector;
    bool Ok;
    uintptr_t Base;
  } kCases[] = {
      {kCodeSelector, true, 0},
      {kDataSelector, true, 0},
      {kDosMemorySelector, true, 0},
      {b.Selector, true, b.Segment * 16u},
      {0, false, 0},
      {0x1234, false, 0},
  };
  for (const auto& c : kCases) {
    // A value no valid case yields, so a failed call that writes the base shows up.
    uintptr_t base = 77;
    const TStatus s = GetSegmentBase(c.Selector, base);
    EXPECT_EQ(s.Ok, c.Ok) << std::hex << c.Selector;
    EXPECT_EQ(base, c.Ok ? c.Base : 77u) << std::hex << c.Selector;
  }
}

// Never called; only its address is needed, as a nonzero offset for the vector.
void ProgramHandler() {}

TEST_F(HostDpmi, ProtectedModeVectors) {
  TPmVector saved{};
  ASSERT_TRUE(GetProtModeVector(9, saved).Ok);
  EXPECT_EQ(saved.Selector, kHostCodeSelector);

  const TPmVector mine = {kCodeSelector, reinterpret_cast<uintptr_t>(&ProgramHandler)};
  ASSERT_TRUE(SetProtModeVector(9, mine).Ok);
  // A code selector and a nonzero offset are both required; each of these two lacks one.
  EXPECT_EQ(SetProtModeVector(9, {kDataSelector, 0x1000}).Code, dpmiInvalidSelector);
  EXPECT_EQ(SetProtModeVector(9, {kCodeSelector, 0}).Code, dpmiInvalidSelector);
  TPmVector now{};
  ASSERT_TRUE(GetProtModeVector(9, now).Ok);
  EXPECT_EQ(now.Offset, mine.Offset) << "a refused set changes nothing";

  // The host's own selector must be accepted again, or a program could not restore the vector it
  // saved.
  ASSERT_TRUE(SetProtModeVector(9, saved).Ok) << "the saved host vector goes back";
  ASSERT_TRUE(GetProtModeVector(9, now).Ok);
  EXPECT_EQ(now.Selector, kHostCodeSelector);
}

TEST_F(HostDpmi, LocksAreCounted) {
  ASSERT_TRUE(LockLinearRegion(0x1000, 64).Ok);
  ASSERT_TRUE(LockLinearRegion(0x1000, 64).Ok);
  ASSERT_TRUE(LockLinearRegion(0x2000, 16).Ok);
  // Two ranges, not three locks: the first is held twice and needs two unlocks before it stops
  // counting.
  EXPECT_EQ(LockedRegionCount(), 2);
  ASSERT_TRUE(UnlockLinearRegion(0x1000, 64).Ok);
  ASSERT_TRUE(UnlockLinearRegion(0x2000, 16).Ok);
  EXPECT_EQ(LockedRegionCount(), 1);
  ASSERT_TRUE(UnlockLinearRegion(0x1000, 64).Ok);
  EXPECT_EQ(LockedRegionCount(), 0);
}

// The mouse driver's side of a callback: registers in, the routine's record out.
struct TCallbackProbe {
  // Handed over at allocation; the routine finds the real-mode registers here and leaves its
  // return state here.
  TRmRegs Record;
  bool CompleteReturn = true;
  uint16_t SeenBx = 0;
  bool InterruptsWereOn = true;
};

// The context is the probe's address, so the routine can report back without globals.
void ProbeRoutine(void* record, uintptr_t context) {
  auto* probe = reinterpret_cast<TCallbackProbe*>(context);
  auto* r = static_cast<TRmRegs*>(record);
  probe->SeenBx = r->BX();
  probe->InterruptsWereOn = InterruptsEnabled();
  if (probe->CompleteReturn) {
    // Does what a real-mode RETF would: takes IP, then CS from SS:SP and moves SP up by 4, within
    // 16 bits.
    const uint32_t sp = Physical(r->SS, r->SP);
    r->IP = ReadWord(sp);
    r->CS = ReadWord(sp + 2);
    r->SP = uint16_t(r->SP + 4);
  }
}

TEST_F(HostDpmi, CallbackEntersTheRoutineWhichMustCompleteTheFarReturn) {
  TCallbackProbe probe;
  uint32_t address = 0;
  ASSERT_TRUE(AllocateRealModeCallback(ProbeRoutine, &probe.Record, reinterpret_cast<uintptr_t>(&probe), address).Ok);

  TRmRegs r = Filled();
  r.EBX = 0x0003;
  ASSERT_TRUE(CallRealModeCallback(uint16_t(address >> 16), uint16_t(address), r).Ok);
  EXPECT_EQ(probe.SeenBx, 3);
  // Interrupts are off while the routine runs and on again once the callback has returned.
  EXPECT_FALSE(probe.InterruptsWereOn);
  EXPECT_TRUE(InterruptsEnabled());

  // Now the routine leaves CS:IP and SP as they were on entry, which the host must report as a
  // failure.
  probe.CompleteReturn = false;
  EXPECT_FALSE(CallRealModeCallback(uint16_t(address >> 16), uint16_t(address), r).Ok);
}

TEST_F(HostDpmi, CallbacksRunOut) {
  TRmRegs record;
  uint32_t address;
  // The same routine and record use up a new callback each time; none is shared or reused.
  for (int i = 0; i < kMaxCallbacks; ++i) ASSERT_TRUE(AllocateRealModeCallback(ProbeRoutine, &record, 0, address).Ok);
  EXPECT_EQ(AllocateRealModeCallback(ProbeRoutine, &record, 0, address).Code, dpmiCallbackUnavailable);
}

TEST(HostDpmiProfile, NoCallbackProfileRefusesCallbacks) {
  TMachine m;
  m.Mouse = TMouseProfile::NoCallback;
  BuildMachine(m);
  TRmRegs record;
  uint32_t address = 0;
  EXPECT_EQ(AllocateRealModeCallback(ProbeRoutine, &record, 0, address).Code, dpmiCallbackUnavailable);
}

TEST(HostDpmiProfile, TransferBufferSizeComesFromTheProfile) {
  TMachine m;
  m.Extender.TransferBufferSize = 2048;
  BuildMachine(m);
  const TTransferBuffer tb = ExtenderTransferBuffer();
  EXPECT_EQ(tb.Size, 2048u);
  // The flat offset and the segment:offset pair must name the same byte, as protected-mode and
  // real-mode code use one each.
  EXPECT_EQ(tb.FlatOffset, Physical(tb.Segment, tb.RmOffset));
  EXPECT_LE(tb.FlatOffset + kMaxTransferBuffer, uint32_t(kArenaFirstMcb) * 16) << "below the arena even at its largest";
  // A size of 0 is a valid profile and must come through as 0, not as a default.
  m.Extender.TransferBufferSize = 0;
  BuildMachine(m);
  EXPECT_EQ(ExtenderTransferBuffer().Size, 0u);
}

}  // namespace
}  // namespace host

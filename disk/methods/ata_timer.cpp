// The ATA wait clock over the CMOS clock ports, the time-stamp counter and the BIOS ticks.
#include "disk/methods/ata_timer.h"

#include "platform/cpu.h"
#include "platform/input/events.h"
#include "platform/input/keyboard.h"

// Turns a time-out in BIOS ticks into a budget of polls, so that a wait can end while the ticks
// stand still. CalibrateAtaTimer measures the budget, AtaTimerStart loads it with the clock
// limits, and AtaTimerExpired spends it call by call. They share this one global, so a second
// start replaces the wait in progress.
TAtaTimer AtaTimer = {};

namespace {

constexpr uint16_t kCmosIndex = 0x70, kCmosData = 0x71;
constexpr uint32_t kCmosUpdateReads = 32000;
constexpr uint32_t kTscWrap = 0x10000000;
constexpr uint32_t kMaxCalibration = 1000;

bool UseTimeStamp = false;

// One CMOS register in BCD, read once the clock is not in its update.
bool ReadCmosRegister(uint8_t Index, uint32_t& Value) {
  Value = 0;
  OutPort8(kCmosIndex, 0x0A);
  AtaDelay(1000);
  uint32_t Reads = 0;
  while ((InPort8(kCmosData) & 0x80) != 0)
    if (++Reads >= kCmosUpdateReads) return false;
  OutPort8(kCmosIndex, Index);
  AtaDelay(1000);
  const uint8_t Bcd = InPort8(kCmosData);
  // The high digit is the tens: 0x59 gives 5 * 10 + 9 = 59.
  Value = (Bcd >> 4) * 10u + (Bcd & 0x0F);
  return true;
}

void TickTimerStart(uint32_t Ticks) {
  UserBreak = false;
  AtaTimer.TickDeadline = GetBiosTicks() + Ticks;
}

// The signed difference holds across a counter wrap: ticks 0xFFFFFFFF against deadline 2 give -3,
// not yet expired.
bool TickTimerExpired() { return UserBreak || int32_t(GetBiosTicks() - AtaTimer.TickDeadline) >= 0; }

}  // namespace

void SetAtaTimeStampUse(bool Use) {
  if (Use == UseTimeStamp) return;
  // The counter's rate is measured with the calibration: a change takes a new one.
  UseTimeStamp = Use;
  AtaTimer.PollCalibration = 0;
}

void AtaDelay(uint32_t Loops) {
  volatile uint32_t Sink = 0;
  for (uint32_t I = 0; I < Loops; ++I) Sink = I;
  (void)Sink;
}

bool ReadCmosSeconds(uint32_t& Seconds) {
  Seconds = 0;
  const bool State = SaveInterruptState();
  uint32_t S = 0, M = 0;
  const bool Ok = ReadCmosRegister(0x00, S) && ReadCmosRegister(0x02, M);
  RestoreInterruptState(State);
  if (Ok) Seconds = M * 60 + S;
  return Ok;
}

uint32_t ReadTscHigh() { return uint32_t(ReadTimeStampCounter() >> 16) & (kTscWrap - 1); }

void AtaTimerStart(uint32_t Ticks) {
  const uint64_t Rounds = uint64_t(Ticks) * AtaTimer.PollCalibration;
  // A product past 32 bits is held at the maximum, as a wrapped one would cut the wait short.
  AtaTimer.Outer = Rounds > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(Rounds);
  AtaTimer.Inner = 0xFFFF;
  uint32_t Now = 0;
  ReadCmosSeconds(Now);
  AtaTimer.CmosStart = Now;
  // Rounded up to seconds plus one, as the current second may be nearly over: 54 ticks give Now +
  // 4.
  AtaTimer.CmosDeadline = Now + (Ticks + 17) / 18 + 1;
  if (AtaTimer.TscPerTick != 0) {
    AtaTimer.TscStart = ReadTscHigh();
    AtaTimer.TscDeadline = Ticks * AtaTimer.TscPerTick + AtaTimer.TscStart;
  }
}

bool AtaTimerExpired() {
  // 65535 calls end here and the next one goes on to the clocks, which keeps the slow CMOS reads
  // rare.
  if (AtaTimer.Inner-- != 0) return false;
  AtaTimer.Inner = 0xFFFF;
  if (AtaTimer.Outer-- == 0) return true;
  uint32_t Now = 0;
  if (!ReadCmosSeconds(Now)) return false;
  // The clock value restarts each hour: from 3599, a reading of 2 counts as 3602.
  if (Now < AtaTimer.CmosStart) Now += 3600;
  if (Now > AtaTimer.CmosDeadline) return true;
  if (AtaTimer.TscPerTick == 0) return false;
  uint32_t Tsc = ReadTscHigh();
  if (Tsc < AtaTimer.TscStart) Tsc += kTscWrap;
  return Tsc > AtaTimer.TscDeadline;
}

void AtaWaitTicks(uint32_t Ticks) {
  AtaTimerStart(Ticks);
  while (!AtaTimerExpired()) {}
}

void CalibrateAtaTimer() {
  // With one round a tick, the number of four-tick waits that fit into four real ticks is itself
  // the rounds per tick.
  AtaTimer.PollCalibration = 1;
  AtaTimer.TscPerTick = 0;
  uint32_t Rounds = 0;
  TickTimerStart(4);
  uint32_t T0 = UseTimeStamp ? ReadTscHigh() : 0;
  bool ByTicks = false;
  for (;;) {
    AtaWaitTicks(4);
    ++Rounds;
    if (Rounds >= kMaxCalibration) break;
    if (TickTimerExpired()) {
      ByTicks = !UserBreak;
      break;
    }
  }
  // The measured interval is four ticks only when the ticks ended it.
  if (UseTimeStamp && ByTicks) {
    uint32_t T1 = ReadTscHigh();
    if (T1 < T0) T1 += kTscWrap;
    AtaTimer.TscPerTick = (T1 - T0) / 4;
  }
  AtaTimer.PollCalibration = uint16_t(Rounds);
}

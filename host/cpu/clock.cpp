/*
 * Derives the BIOS tick count from elapsed nanoseconds instead of counting timer interrupts.
 * StartClock fixes the origin, and later readings add the time since then and the ticks from
 * AdvanceTicks; a virtual clock leaves the elapsed time out. BIOS memory is only as fresh as the
 * last RefreshBiosTicks.
 */
#include "host/cpu/clock.h"

#include <ctime>

#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"

namespace host {

uint64_t ReadMonotonicClock() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

namespace {

TClockSource Source = ReadMonotonicClock;
bool Virtual = false;
uint64_t StartNs = 0;
uint64_t StartTicks = 0;
uint64_t ExtraTicks = 0;  // AdvanceTicks

// Rounds down. The product needs 128 bits: in 64 it would overflow after about 4.3 hours.
uint64_t NsToTicks(uint64_t ns) {
  return uint64_t(static_cast<unsigned __int128>(ns) * kPitHz / (kPitDivisor * 1000000000u));
}

uint64_t TicksToNs(uint64_t ticks) {
  return uint64_t(static_cast<unsigned __int128>(ticks) * kPitDivisor * 1000000000u / kPitHz);
}

}  // namespace

// StartNs is not taken again here, so a new source needs a StartClock after it before the ticks
// make sense.
void SetClockSource(TClockSource source) { Source = source ? source : ReadMonotonicClock; }

void StartClock(bool virtualClock, uint32_t startTicks) {
  Virtual = virtualClock;
  StartNs = Source();
  StartTicks = startTicks;
  ExtraTicks = 0;
  RefreshBiosTicks();
}

bool IsVirtualClock() { return Virtual; }

uint64_t CurrentTicks() {
  uint64_t ticks = StartTicks + ExtraTicks;
  if (!Virtual) ticks += NsToTicks(Source() - StartNs);
  return ticks;
}

void RefreshBiosTicks() {
  WriteDword(kBdaTicks, uint32_t(CurrentTicks()));
  WriteByte(kBdaMidnight, 0);
}

void AdvanceTicks(uint32_t ticks) {
  ExtraTicks += ticks;
  RefreshBiosTicks();
}

uint64_t NsUntilNextTick() {
  if (Virtual) return UINT64_MAX;
  const uint64_t elapsed = Source() - StartNs;
  // The first nanosecond of the next count: rounded up.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(NsToTicks(elapsed) + 1) * kPitDivisor * 1000000000u;
  // Tick 1 falls at 54925401.15 ns, so its first whole nanosecond is 54925402; rounding down would
  // wake the caller a moment too early.
  const uint64_t next = uint64_t((scaled + kPitHz - 1) / kPitHz);
  return next > elapsed ? next - elapsed : 1;
}

uint64_t ReadTsc() {
  InterruptPoint();
  if (Virtual) return TicksToNs(ExtraTicks);
  return Source() - StartNs + TicksToNs(ExtraTicks);
}

// Local noon, 43200 s, gives 786521. A failed conversion to local time gives 0.
uint32_t TimeOfDayTicks() {
  const time_t now = time(nullptr);
  tm local;
  if (localtime_r(&now, &local) == nullptr) return 0;
  const uint64_t seconds = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
  return uint32_t(NsToTicks(seconds * 1000000000u));
}

}  // namespace host

#pragma once

#include <cstdint>

namespace host {

// The BIOS timer runs at 1193182 / 65536 Hz (about 18.2065 ticks a second).
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t kPitDivisor = 65536;
// The time-stamp counter counts nanoseconds: a 1 GHz processor.
constexpr uint64_t kTscHz = 1000000000;
// Ticks in a day as the BIOS counts them; our count goes on past it (no midnight wrap).
constexpr uint32_t kTicksPerDay = 0x1800B0;

// Monotonic nanoseconds. The default reads CLOCK_MONOTONIC; tests put a fake in its place.
using TClockSource = uint64_t (*)();
// CLOCK_MONOTONIC in nanoseconds, whatever source the BIOS ticks follow.
uint64_t ReadMonotonicClock();
void SetClockSource(TClockSource source);  // nullptr: CLOCK_MONOTONIC

// Starts the clock at StartTicks. A virtual clock moves only through AdvanceTicks.
void StartClock(bool virtualClock, uint32_t startTicks);
bool IsVirtualClock();

// The tick count now (64-bit: it never wraps); also written to 0040h:006Ch.
uint64_t CurrentTicks();
void RefreshBiosTicks();
// Moves the clock on by Ticks (the virtual clock's only motion; an offset on the real one).
void AdvanceTicks(uint32_t ticks);
// Nanoseconds from now until the real clock moves the count on (at least 1); UINT64_MAX for a
// virtual clock, which moves only when told.
uint64_t NsUntilNextTick();

// The time-stamp counter: nanoseconds since start-up, or the virtual time in virtual mode.
uint64_t ReadTsc();

// The count a BIOS would hold at the local time of day now.
uint32_t TimeOfDayTicks();

}  // namespace host

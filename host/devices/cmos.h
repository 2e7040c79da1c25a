#pragma once

#include <cstdint>

namespace host {

// The CMOS real-time clock at ports 70h (index) and 71h (data): seconds (00h), minutes (02h),
// hours (04h) in BCD, and status register A (0Ah) whose bit 7 is the update-in-progress flag.
// The time is the host's local time, or with a virtual clock one that starts at 00:00:00 and
// moves with the BIOS ticks and with the bus time the devices spend (AddBusTime), so that a
// wait bounded by the CMOS seconds ends in a repeatable number of polls.
void InstallCmos(bool virtualClock);

// Virtual time spent by devices on the bus, in nanoseconds; only a virtual clock shows it. A
// device adds to it at every register access, so the addition is inline.
extern uint64_t CmosBusNs;
inline void AddBusTime(uint64_t ns) { CmosBusNs += ns; }

// Seconds since midnight as the CMOS shows them now (for tests).
uint32_t CmosSecondsOfDay();

}  // namespace host

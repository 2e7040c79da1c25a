#pragma once

#include <time.h>

#include <cstdint>

namespace host {

// DOS packed date and time (local time, two-second steps): the date in the high word, the time
// in the low word. Times before 1980 are given as 1980-01-01 00:00:00, times after 2107 as
// 2107-12-31 23:59:58, the ends of what the format holds.
uint32_t DosDateTimeOf(time_t t);
// The host time of a DOS date and time (out-of-range fields are normalised as mktime does).
time_t TimeOfDosDateTime(uint16_t date, uint16_t time);

// A 64-bit file time: 100-nanosecond units since 1601-01-01 UTC.
uint64_t FileTimeOf(const struct timespec& t);
// The file time of a DOS date and time taken as a calendar time without a time zone, as
// 71A7h BL=1 gives it; false on an impossible date.
bool FileTimeOfDosDateTime(uint16_t date, uint16_t time, uint8_t centiseconds, uint64_t& fileTime);

}  // namespace host

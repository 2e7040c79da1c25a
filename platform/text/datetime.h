// Dates and times: 64-bit file times, packed DOS date and time, and the broken-down record
// between them.
#pragma once

#include <cstdint>

// Year is the full year (2004), Month 1-12, Day 1-31, Hour 0-23, Minute and Second 0-59,
// Millisecond 0-999.
struct TDateTimeRec {
  uint16_t Year;
  uint16_t Month;
  uint16_t Day;
  uint16_t Hour;
  uint16_t Minute;
  uint16_t Second;
  uint16_t Millisecond;
};
static_assert(sizeof(TDateTimeRec) == 14);

// File times count 100 ns units since 1601-01-01 00:00:00 in the proleptic Gregorian
// calendar; no time zone is applied anywhere. A DOS value has the time in its low word
// (bits 11-15 hour, 5-10 minute, 0-4 seconds / 2) and the date in its high word (bits 9-15
// year - 1980, 5-8 month, 0-4 day).

// Every 64-bit value is a date: the last one falls in the year 60056.
void FileTimeToDateRec(uint64_t FileTime, TDateTimeRec& Rec);
// 0 for a Year below 1601, a Month of 0 or above 12, a Day of 0, or a record whose time
// lies beyond the 64-bit range. A Day past the month's end, and an Hour, Minute, Second or
// Millisecond past theirs, run on into what follows.
void DateRecToFileTime(uint64_t& FileTime, const TDateTimeRec& Rec);
// 0 before 1980; odd seconds lose their last second. DOS dates end with 2107: later years
// pack as the last DOS moment, 2107-12-31 23:59:58.
void DateRecToDos(const TDateTimeRec& Rec, uint32_t& DosTime);
// Fills Year to Second as the fields come, without range tests; Millisecond is left alone.
void DosToDateRec(uint32_t DosTime, TDateTimeRec& Rec);
// Replaces a file time by its DOS value in the low 32 bits, high 32 bits 0. 0 stays 0, and a
// time before 1980 becomes 0.
void FileTimeToDosInPlace(uint64_t& Value);

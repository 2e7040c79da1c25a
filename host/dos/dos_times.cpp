/*
 * Converts between host times, packed DOS dates and 64-bit file times. The packed conversions in
 * both directions go through local time, while the file-time functions apply no time zone. Nothing
 * is kept between calls.
 */
#include "host/dos/dos_times.h"

namespace host {
namespace {

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;  // 1970-01-01 in file-time units

}  // namespace

uint32_t DosDateTimeOf(time_t t) {
  struct tm tm;
  // 0021h is year 0, month 1, day 1 (1 << 5 | 1); a failed conversion gets this date too.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return 0x00210000;
  if (tm.tm_year > 207) return uint32_t(127 << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29);
  const uint32_t date = uint32_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  // Five bits cannot hold 59, so seconds are halved: 35 is stored as 17 and reads back as 34.
  const uint32_t time = uint32_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

time_t TimeOfDosDateTime(uint16_t date, uint16_t time) {
  struct tm tm = {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // -1 lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}

uint64_t FileTimeOf(const struct timespec& t) {
  const int64_t units = int64_t(t.tv_sec) * 10000000 + t.tv_nsec / 100;
  // Before 1970 units is negative, and the unsigned sum wraps round to the right value.
  return kFileTimeUnixEpoch + uint64_t(units);
}

bool FileTimeOfDosDateTime(uint16_t date, uint16_t time, uint8_t centiseconds, uint64_t& fileTime) {
  const int month = (date >> 5) & 15, day = date & 31;
  const int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
  // The seconds field can encode 60 and 62, which are refused. Centiseconds run to 199 because
  // they also carry the odd second.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59 || centiseconds > 199) return false;
  struct tm tm = {};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const time_t t = timegm(&tm);
  fileTime = kFileTimeUnixEpoch + uint64_t(int64_t(t) * 10000000 + int64_t(centiseconds) * 100000);
  return true;
}

}  // namespace host

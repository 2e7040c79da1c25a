#include "platform/text/datetime.h"

namespace {

constexpr uint32_t SecondsPerDay = 86400;
constexpr uint64_t UnitsPerMillisecond = 10000;

// The day count of a file time, and 4 times it in the year estimate, stay within 32 bits
// for every 64-bit value, so no file time can overflow the estimate or loop long.
static_assert(UINT64_MAX / UnitsPerMillisecond / 1000 / SecondsPerDay <= UINT32_MAX / 4);

constexpr uint8_t MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(uint32_t Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

uint32_t DaysInMonth(uint32_t Year, uint32_t MonthIndex) {
  return MonthDays[MonthIndex] + (MonthIndex == 1 && IsLeapYear(Year) ? 1 : 0);
}

uint32_t DaysInYear(uint32_t Year) { return IsLeapYear(Year) ? 366 : 365; }

// Days from 1601-01-01 to 1 January of year 1601 + Y.
uint32_t DaysBeforeYear(uint32_t Y) { return 365 * Y + Y / 4 - Y / 100 + Y / 400; }

constexpr uint32_t DosLastYear = 1980 + 127;
constexpr uint32_t DosLastMoment = (127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u);

}  // namespace

void FileTimeToDateRec(uint64_t FileTime, TDateTimeRec& Rec) {
  uint64_t V = FileTime / UnitsPerMillisecond;
  Rec.Millisecond = static_cast<uint16_t>(V % 1000);
  V /= 1000;
  auto S = static_cast<uint32_t>(V % SecondsPerDay);
  auto D = static_cast<uint32_t>(V / SecondsPerDay);

  uint32_t Y = (4 * D) / 1461;  // never overshoots the whole years
  D -= DaysBeforeYear(Y);
  while (D >= DaysInYear(1601 + Y)) {
    D -= DaysInYear(1601 + Y);
    Y++;
  }
  Rec.Year = static_cast<uint16_t>(1601 + Y);

  uint32_t Month = 0;
  while (Month < 12 && D >= DaysInMonth(Rec.Year, Month)) {
    D -= DaysInMonth(Rec.Year, Month);
    Month++;
  }
  Rec.Month = static_cast<uint16_t>(Month + 1);
  Rec.Day = static_cast<uint16_t>(D + 1);

  Rec.Hour = static_cast<uint16_t>(S / 3600);
  Rec.Minute = static_cast<uint16_t>(S % 3600 / 60);
  Rec.Second = static_cast<uint16_t>(S % 60);
}

void DateRecToFileTime(uint64_t& FileTime, const TDateTimeRec& Rec) {
  FileTime = 0;
  if (Rec.Year < 1601 || Rec.Month == 0 || Rec.Month > 12 || Rec.Day == 0) return;
  uint64_t Days = DaysBeforeYear(Rec.Year - 1601u);
  for (uint32_t M = 0; M + 1 < Rec.Month; M++) Days += DaysInMonth(Rec.Year, M);
  Days += Rec.Day - 1u;
  // 16-bit fields keep both terms far below 2^64 milliseconds; only the last step can wrap.
  uint64_t Ms =
      Days * SecondsPerDay * 1000 + ((uint64_t{Rec.Hour} * 60 + Rec.Minute) * 60 + Rec.Second) * 1000 + Rec.Millisecond;
  if (Ms > UINT64_MAX / UnitsPerMillisecond) return;  // beyond the last file time (year 60056)
  FileTime = Ms * UnitsPerMillisecond;
}

void DateRecToDos(const TDateTimeRec& Rec, uint32_t& DosTime) {
  if (Rec.Year < 1980) {
    DosTime = 0;
    return;
  }
  // The 7-bit year would wrap onto 1980; a recovered file must not get a wrong date silently.
  if (Rec.Year > DosLastYear) {
    DosTime = DosLastMoment;
    return;
  }
  auto Time = static_cast<uint16_t>(Rec.Hour << 11 | (Rec.Minute & 0x3F) << 5 | ((Rec.Second >> 1) & 0x1F));
  uint32_t Date = ((Rec.Year - 1980u) & 0x7F) << 9 | (Rec.Month & 0x0Fu) << 5 | (Rec.Day & 0x1Fu);
  DosTime = Date << 16 | Time;
}

void DosToDateRec(uint32_t DosTime, TDateTimeRec& Rec) {
  auto Time = static_cast<uint16_t>(DosTime);
  auto Date = static_cast<uint16_t>(DosTime >> 16);
  Rec.Second = static_cast<uint16_t>((Time & 0x1F) * 2);
  Rec.Minute = static_cast<uint16_t>((Time >> 5) & 0x3F);
  Rec.Hour = static_cast<uint16_t>(Time >> 11);
  Rec.Day = static_cast<uint16_t>(Date & 0x1F);
  Rec.Month = static_cast<uint16_t>((Date >> 5) & 0x0F);
  Rec.Year = static_cast<uint16_t>((Date >> 9) + 1980);
}

void FileTimeToDosInPlace(uint64_t& Value) {
  if (Value == 0) return;
  TDateTimeRec Rec;
  FileTimeToDateRec(Value, Rec);
  uint32_t Dos;
  DateRecToDos(Rec, Dos);
  Value = Dos;
}

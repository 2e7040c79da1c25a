/*
 * Checks the date conversions against literal values and a second calendar computation that shares
 * no code with them. Helpers hand results back by value after presetting each output, so an
 * expectation fails if a conversion leaves a file time or DOS value unwritten. Records are
 * compared field by field with the file time as a label. Sweeps over random times and year
 * boundaries use the second computation, while refusals, DOS packing and saturation use fixed
 * tables.
 */
#include "platform/text/datetime.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Independent calendar arithmetic (days relative to 1970-01-01, proleptic Gregorian),
// after H. Hinnant's civil-date algorithms.
int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D) {
  // Years start in March here, so a leap day is the last day of its year. 2000-02-29 becomes year
  // 1999, day 365, and gives 11016 days after 1970-01-01.
  Y -= M <= 2;
  int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  int64_t YearOfEra = Y - Era * 400;
  // March to July has 153 days, and the month lengths repeat in that five-month pattern, so
  // integer division yields the days before a month without a table.
  int64_t DayOfYear = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  // 400 years have 146097 days; 719468 days lie between 0000-03-01, where era 0 starts, and
  // 1970-01-01.
  return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDays(int64_t Z, int64_t& Y, int64_t& M, int64_t& D) {
  Z += 719468;
  int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  int64_t DayOfEra = Z - Era * 146097;
  // Leap days are taken out before dividing by 365. For the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399, where the plain division would give 400.
  int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  int64_t Mp = (5 * DayOfYear + 2) / 153;
  D = DayOfYear - (153 * Mp + 2) / 5 + 1;
  M = Mp < 10 ? Mp + 3 : Mp - 9;
  // January and February belong to the following civil year, which undoes the shift made in
  // DaysFromCivil.
  Y = YearOfEra + Era * 400 + (M <= 2);
}

// This is -134774, so adding it turns days since 1601 into days since 1970, and subtracting it
// does the reverse.
const int64_t Epoch1601 = DaysFromCivil(1601, 1, 1);
constexpr uint64_t UnitsPerDay = 864000000000ull;

TDateTimeRec Rec(uint16_t Y, uint16_t Mo, uint16_t D, uint16_t H = 0, uint16_t Mi = 0, uint16_t S = 0,
                 uint16_t Ms = 0) {
  return TDateTimeRec{Y, Mo, D, H, Mi, S, Ms};
}

uint64_t ToFileTime(const TDateTimeRec& R) {
  // The preset tells a refusal that writes 0 from one that leaves the output alone.
  uint64_t Ft = 0xDEAD;
  DateRecToFileTime(Ft, R);
  return Ft;
}

TDateTimeRec ToRec(uint64_t Ft) {
  TDateTimeRec R{};
  FileTimeToDateRec(Ft, R);
  return R;
}

uint32_t ToDos(const TDateTimeRec& R) {
  uint32_t Dos = 0xDEADBEEF;
  DateRecToDos(R, Dos);
  return Dos;
}

void ExpectRec(const TDateTimeRec& R, const TDateTimeRec& Want, uint64_t Ft) {
  EXPECT_EQ(R.Year, Want.Year) << Ft;
  EXPECT_EQ(R.Month, Want.Month) << Ft;
  EXPECT_EQ(R.Day, Want.Day) << Ft;
  EXPECT_EQ(R.Hour, Want.Hour) << Ft;
  EXPECT_EQ(R.Minute, Want.Minute) << Ft;
  EXPECT_EQ(R.Second, Want.Second) << Ft;
  EXPECT_EQ(R.Millisecond, Want.Millisecond) << Ft;
}

// The record an independent computation gives for a file time.
TDateTimeRec Reference(uint64_t Ft) {
  int64_t Y, M, D;
  // Even the largest file time has only about 21 million days, so the signed cast cannot overflow.
  CivilFromDays(static_cast<int64_t>(Ft / UnitsPerDay) + Epoch1601, Y, M, D);
  uint64_t Ms = Ft % UnitsPerDay / 10000;
  return Rec(static_cast<uint16_t>(Y), static_cast<uint16_t>(M), static_cast<uint16_t>(D),
             static_cast<uint16_t>(Ms / 3600000), static_cast<uint16_t>(Ms / 60000 % 60),
             static_cast<uint16_t>(Ms / 1000 % 60), static_cast<uint16_t>(Ms % 1000));
}

TEST(DateTime, KnownFileTimes) {
  struct {
    uint64_t FileTime;
    TDateTimeRec Date;
  } const Cases[] = {
      {0, Rec(1601, 1, 1)},
      {119600064000000000ull, Rec(1980, 1, 1)},
      {125963012967890000ull, Rec(2000, 2, 29, 12, 34, 56, 789)},
  };
  // Each case runs both ways; the last is day 145790 plus 45296789 ms, which is 12:34:56.789.
  for (const auto& C : Cases) {
    ExpectRec(ToRec(C.FileTime), C.Date, C.FileTime);
    EXPECT_EQ(ToFileTime(C.Date), C.FileTime);
  }
  // Units below a millisecond are dropped.
  ExpectRec(ToRec(125963012967899999ull), Rec(2000, 2, 29, 12, 34, 56, 789), 0);
}

// The run-on rows take their expected value from the same conversion, so they prove only that two
// records agree; absolute values are pinned by the other tests. In the fourth row each excess
// carries one unit up, giving 01:01:01 on the next day.
TEST(DateTime, RecordToFileTimeRunsOnOrRefuses) {
  struct {
    TDateTimeRec Date;
    uint64_t Want;
  } const Cases[] = {
      {Rec(1900, 2, 29), ToFileTime(Rec(1900, 3, 1))},  // 1900 is no leap year
      {Rec(2000, 2, 30), ToFileTime(Rec(2000, 3, 1))},
      {Rec(2001, 12, 32), ToFileTime(Rec(2002, 1, 1))},
      {Rec(2001, 1, 1, 24, 60, 60, 1000), ToFileTime(Rec(2001, 1, 2, 1, 1, 1))},
      {Rec(1600, 12, 31), 0},
      {Rec(1601, 13, 1), 0},
      {Rec(1601, 0, 1), 0},
      {Rec(1601, 1, 0), 0},
      {Rec(65535, 12, 31), 0},  // beyond the last 64-bit file time, not wrapped
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ToFileTime(C.Date), C.Want) << C.Date.Year << "-" << C.Date.Month << "-" << C.Date.Day;
}

TEST(DateTime, TheLastFileTime) {
  TDateTimeRec R = ToRec(UINT64_MAX);
  ExpectRec(R, Reference(UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(R.Year, 60056);
  // The record holds no units below a millisecond, so the round trip loses the last 1615.
  EXPECT_EQ(ToFileTime(R), UINT64_MAX - UINT64_MAX % 10000);
}

TEST(DateTime, RandomFileTimesAgreeWithCivilArithmetic) {
  const uint64_t End30827 = static_cast<uint64_t>(DaysFromCivil(30828, 1, 1) - Epoch1601) * UnitsPerDay;
  // The fixed seed repeats the same sequence on every run, so a failing value can be reproduced.
  std::mt19937_64 Random(1604);
  for (int I = 0; I < 200000; I++) {
    // Mostly the range a file system can hold, some across the whole 64 bits.
    uint64_t Ft = I % 8 == 0 ? Random() : Random() % End30827;
    TDateTimeRec R = ToRec(Ft);
    ExpectRec(R, Reference(Ft), Ft);
    // A failed round trip ends the test here, while field mismatches above are reported and the
    // loop goes on.
    ASSERT_EQ(ToFileTime(R), Ft - Ft % 10000) << Ft;
  }
}

TEST(DateTime, YearBoundaries) {
  for (int64_t Y = 1601; Y <= 30827; Y++) {
    uint64_t First = static_cast<uint64_t>(DaysFromCivil(Y, 1, 1) - Epoch1601) * UnitsPerDay;
    auto Year = static_cast<uint16_t>(Y);
    ExpectRec(ToRec(First), Rec(Year, 1, 1), First);
    // One unit before a new year must still be the old year's last millisecond. 1601 is left out
    // because its First is 0 and First - 1 would wrap to the largest value.
    if (Y > 1601) ExpectRec(ToRec(First - 1), Rec(Year - 1, 12, 31, 23, 59, 59, 999), First - 1);
    ASSERT_EQ(ToFileTime(Rec(Year, 1, 1)), First);
  }
}

TEST(DateTime, DosPacking) {
  struct {
    TDateTimeRec Date;
    uint32_t Dos;
  } const Cases[] = {
      {Rec(2000, 2, 29, 12, 34, 56), 0x285D645Cu},
      {Rec(2000, 2, 29, 12, 34, 57), 0x285D645Cu},  // odd seconds lose their last second
      {Rec(1980, 1, 1), 0x00210000u},
      {Rec(1979, 12, 31, 23, 59, 59), 0},
      {Rec(2107, 12, 31, 23, 59, 59), 0xFF9FBF7Du},
      // DOS years end with 2107: later ones keep its last moment instead of wrapping onto 1980.
      {Rec(2108, 1, 1), 0xFF9FBF7Du},
      {Rec(2236, 6, 15, 10, 0, 0), 0xFF9FBF7Du},
      {Rec(65535, 1, 1), 0xFF9FBF7Du},
  };
  // For the first case the date word is 20 << 9 | 2 << 5 | 29 = 0x285D and the time word 12 << 11
  // | 34 << 5 | 28 = 0x645C.
  for (const auto& C : Cases) EXPECT_EQ(ToDos(C.Date), C.Dos) << C.Date.Year;
}

TEST(DateTime, DosUnpacking) {
  TDateTimeRec R = Rec(1, 1, 1, 1, 1, 1, 777);
  DosToDateRec(0x285D645Cu, R);
  ExpectRec(R, Rec(2000, 2, 29, 12, 34, 56, 777), 0);  // Millisecond left alone

  DosToDateRec(0, R);
  ExpectRec(R, Rec(1980, 0, 0, 0, 0, 0, 777), 0);

  // Fields out of range come through as stored, so a damaged entry packs back unchanged.
  DosToDateRec(0xFFFFFFFFu, R);
  ExpectRec(R, Rec(2107, 15, 31, 31, 63, 62, 777), 0);
  // Second 62 halves back to 31, and 2107 is still within the DOS years, so the saturating branch
  // is not taken.
  EXPECT_EQ(ToDos(R), 0xFFFFFFFFu);
}

TEST(DateTime, FileTimeToDosInPlace) {
  const uint64_t Ft1980 = 119600064000000000ull;
  struct {
    uint64_t Value;
    uint64_t Want;
  } const Cases[] = {
      {0, 0},
      {125963012967890000ull, 0x285D645Cu},
      {Ft1980, 0x00210000u},
      {Ft1980 - 1, 0},  // 1979-12-31 23:59:59.999
      {1, 0},           // 1601
      {UINT64_MAX, 0xFF9FBF7Du},
  };
  for (const auto& C : Cases) {
    // The conversion overwrites its argument, so it works on a copy and the case's value remains
    // for the message.
    uint64_t V = C.Value;
    FileTimeToDosInPlace(V);
    EXPECT_EQ(V, C.Want) << C.Value;
  }
}

}  // namespace

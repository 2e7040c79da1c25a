// Number texts, percentages and in-place 32/64-bit arithmetic.
#include "platform/text/numtext.h"

#include <cstring>
#include <limits>

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Writes the length into byte 0 and the characters behind it, without a closing NUL. Length has to
// fit one byte; the caller passes 1 to 20.
void SetCounted(TCountedText& Out, const char* Chars, int Length) {
  Out[0] = static_cast<uint8_t>(Length);
  std::memcpy(Out + 1, Chars, static_cast<size_t>(Length));
}

}  // namespace

// Digits are produced from the last to the first, so they fill the buffer from its end. Twenty
// places hold the largest value, 18446744073709551615, and the do loop gives "0" for zero.
void QWordToDecStr(uint64_t Value, TCountedText& Out) {
  char Digits[20];
  int Start = 20;
  do {
    Digits[--Start] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  SetCounted(Out, Digits + Start, 20 - Start);
}

void LongToDecStr(int32_t Value, TCountedText& Out) {
  // The magnitude is taken unsigned so that -2147483648 needs no special case.
  uint32_t Magnitude = static_cast<uint32_t>(Value);
  if (Value < 0) Magnitude = 0u - Magnitude;
  QWordToDecStr(Magnitude, Out);
  if (Value < 0) {
    // Source and target overlap, hence memmove. For -42 the two digits move up one place, '-'
    // takes position 1 and the length becomes 3.
    std::memmove(Out + 2, Out + 1, Out[0]);
    Out[1] = '-';
    Out[0]++;
  }
}

void WordToHexStr(uint16_t Value, TCountedText& Out) { LongToHexStr(Value, 4, Out); }

// Digits is forced into 1 to 8, and the text has exactly that many: 0x1F with 4 gives "001F",
// while 0x12345 with 4 loses its top digit and gives "2345".
void LongToHexStr(uint32_t Value, int Digits, TCountedText& Out) {
  if (Digits < 1) Digits = 1;
  if (Digits > 8) Digits = 8;
  Out[0] = static_cast<uint8_t>(Digits);
  for (int I = Digits; I >= 1; I--) {
    Out[I] = static_cast<uint8_t>(HexDigits[Value & 15]);
    Value >>= 4;
  }
}

// Rounds down, so 2 of 3 is 66. An empty whole counts as 100, and a Part far above Whole stops at
// the largest 32-bit value.
uint32_t PercentOf(uint32_t Part, uint32_t Whole) {
  if (Whole == 0) return 100;
  uint64_t Quotient = uint64_t{Part} * 100 / Whole;
  return Quotient > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(Quotient);
}

uint64_t PercentOf64(uint64_t Part, uint64_t Whole) {
  if (Whole == 0) return 100;
  // Part * 100 overflows 64 bits from about 1.8e17 on (a 200 PB byte total); the product is
  // taken in 128 bits so that large totals still give the right percentage.
  __extension__ typedef unsigned __int128 TU128;
  TU128 Quotient = TU128{Part} * 100 / Whole;
  return Quotient > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                         : static_cast<uint64_t>(Quotient);
}

void AddU64(uint64_t& V, uint64_t A) { V += A; }
void SubU64(uint64_t& V, uint64_t A) { V -= A; }
void MulU64By32(uint64_t& V, uint32_t M) { V *= M; }
void MulU32InPlace(uint32_t& V, uint32_t M) { V *= M; }

// Leaves the quotient in V and returns the remainder, which must be taken before V changes: 125 by
// 60 gives 2 and 5. A zero divisor sets V to 0 and returns 0 instead of trapping.
uint32_t DivModU64By32(uint64_t& V, uint32_t D) {
  if (D == 0) {
    V = 0;
    return 0;
  }
  uint32_t Remainder = static_cast<uint32_t>(V % D);
  V /= D;
  return Remainder;
}

uint32_t DivModU32InPlace(uint32_t& V, uint32_t D) {
  if (D == 0) {
    V = 0;
    return 0;
  }
  uint32_t Remainder = V % D;
  V /= D;
  return Remainder;
}

// The low halves count only when the high ones are equal. A greater A gives 0, neither flag.
uint8_t CmpU64Flags(uint64_t A, uint64_t B) {
  uint32_t HighA = static_cast<uint32_t>(A >> 32), HighB = static_cast<uint32_t>(B >> 32);
  uint32_t LowA = static_cast<uint32_t>(A), LowB = static_cast<uint32_t>(B);
  if (HighA != HighB) return HighA < HighB ? cmpLower : 0;
  if (LowA != LowB) return LowA < LowB ? cmpLower : 0;
  return cmpEqual;
}

void SwapBytes32(uint32_t& V) { V = (V >> 24) | ((V >> 8) & 0x0000FF00u) | ((V << 8) & 0x00FF0000u) | (V << 24); }

// The shift is done in int, so the cast has to drop the bits above 16: 0x1234 becomes 0x123412,
// then 0x3412.
void SwapBytes16(uint16_t& V) { V = static_cast<uint16_t>((V >> 8) | (V << 8)); }

int CountBits32(uint32_t V) {
  int Count = 0;
  // V & (V - 1) clears the lowest set bit, so the loop runs once per set bit: 12, 8, 0 counts 2.
  for (; V != 0; V &= V - 1) Count++;
  return Count;
}

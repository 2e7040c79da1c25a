/*
 * Checks number texts, percentages and in-place arithmetic against fixed edge values and against
 * results computed another way: std::to_string, the native operators and 128-bit products. Each
 * random test seeds its own generator with a constant, so a failing value comes back on the next
 * run. The in-place operations overwrite their operand, which is why V is loaded anew from A
 * before each of them in the random test.
 */
#include "platform/text/numtext.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The length comes from byte 0, so no terminating zero is needed behind the characters.
std::string Str(const TCountedText& T) { return std::string(reinterpret_cast<const char*>(T + 1), T[0]); }

__extension__ typedef unsigned __int128 TU128;

TEST(NumText, DecimalAndHexTexts) {
  TCountedText T;
  QWordToDecStr(18446744073709551615ull, T);
  EXPECT_EQ(Str(T), "18446744073709551615");
  QWordToDecStr(0, T);
  EXPECT_EQ(Str(T), "0");
  LongToDecStr(INT32_MIN, T);
  EXPECT_EQ(Str(T), "-2147483648");
  LongToDecStr(-7, T);
  EXPECT_EQ(Str(T), "-7");
  LongToDecStr(0, T);
  EXPECT_EQ(Str(T), "0");
  LongToHexStr(0x1A, 4, T);
  EXPECT_EQ(Str(T), "001A");
  LongToHexStr(0xDEADBEEF, 8, T);
  EXPECT_EQ(Str(T), "DEADBEEF");
  LongToHexStr(0xDEADBEEF, 3, T);  // the lowest digits only
  EXPECT_EQ(Str(T), "EEF");
  WordToHexStr(0xBC, T);
  EXPECT_EQ(Str(T), "00BC");
}

TEST(NumText, DecimalMatchesPrintfOnRandomValues) {
  std::mt19937_64 Random(1);
  for (int I = 0; I < 2000; I++) {
    // A random shift of 0 to 63 bits spreads the values over all lengths; unshifted ones would
    // nearly all have 19 or 20 digits.
    uint64_t V = Random() >> (Random() % 64);
    TCountedText T;
    QWordToDecStr(V, T);
    EXPECT_EQ(Str(T), std::to_string(V));
    // Bit 31 of the value becomes the sign, so long values also give negative texts.
    auto S = static_cast<int32_t>(static_cast<uint32_t>(V));
    LongToDecStr(S, T);
    EXPECT_EQ(Str(T), std::to_string(S));
  }
}

TEST(NumText, PercentOf) {
  EXPECT_EQ(PercentOf(3, 0), 100u);
  EXPECT_EQ(PercentOf(0xFFFFFFFFu, 0xFFFFFFFFu), 100u);  // the product needs 64 bits
  EXPECT_EQ(PercentOf(1, 3), 33u);
  EXPECT_EQ(PercentOf(0xFFFFFFFFu, 1), 0xFFFFFFFFu);  // quotient beyond 32 bits saturates
  EXPECT_EQ(PercentOf64(3, 0), 100u);
  // Part * 100 would wrap in 64 bits here.
  EXPECT_EQ(PercentOf64(UINT64_MAX, UINT64_MAX), 100u);
  // (2^63 - 1) * 100 / (2^64 - 1) is just below 50, and the fraction is dropped.
  EXPECT_EQ(PercentOf64(UINT64_MAX / 2, UINT64_MAX), 49u);
  EXPECT_EQ(PercentOf64(UINT64_MAX, 1), UINT64_MAX);
}

TEST(NumText, PercentOfMatches128BitArithmetic) {
  std::mt19937_64 Random(2);
  for (int I = 0; I < 2000; I++) {
    // The set low bit keeps Whole from being 0, and the remainder keeps Part below it, so the
    // quotient stays within 0..99.
    uint64_t Whole = (Random() >> (Random() % 64)) | 1;
    uint64_t Part = Random() % Whole;
    EXPECT_EQ(PercentOf64(Part, Whole), static_cast<uint64_t>(TU128{Part} * 100 / Whole));
    auto P32 = static_cast<uint32_t>(Part >> 32), W32 = static_cast<uint32_t>(Whole >> 32) | 1;
    if (P32 <= W32) {
      EXPECT_EQ(PercentOf(P32, W32), uint64_t{P32} * 100 / W32);
    }
  }
}

TEST(NumText, ArithmeticMatchesNativeOnRandomValues) {
  std::mt19937_64 Random(3);
  for (int I = 0; I < 5000; I++) {
    uint64_t A = Random() >> (Random() % 64), B = Random() >> (Random() % 64);
    auto M = static_cast<uint32_t>(Random() >> (Random() % 64));
    uint64_t V = A;
    AddU64(V, B);
    EXPECT_EQ(V, A + B);
    V = A;
    SubU64(V, B);
    EXPECT_EQ(V, A - B);
    V = A;
    MulU64By32(V, M);
    EXPECT_EQ(V, static_cast<uint64_t>(TU128{A} * M));
    // Native division by 0 is undefined, so a zero divisor has to stay out of this comparison.
    if (M != 0) {
      V = A;
      uint32_t R = DivModU64By32(V, M);
      EXPECT_EQ(V, A / M);
      EXPECT_EQ(R, A % M);
      auto V32 = static_cast<uint32_t>(A);
      R = DivModU32InPlace(V32, M);
      EXPECT_EQ(V32, static_cast<uint32_t>(A) / M);
      EXPECT_EQ(R, static_cast<uint32_t>(A) % M);
    }
    auto V32 = static_cast<uint32_t>(A);
    MulU32InPlace(V32, M);
    // A * M may wrap at 64 bits, yet its low 32 bits depend only on the low halves of the factors.
    EXPECT_EQ(V32, static_cast<uint32_t>(A * M));
    uint8_t Flags = CmpU64Flags(A, B);
    EXPECT_EQ((Flags & cmpLower) != 0, A < B);
    EXPECT_EQ((Flags & cmpEqual) != 0, A == B);
    // Comparing the whole byte also proves cmpLower clear.
    EXPECT_EQ(CmpU64Flags(A, A), cmpEqual);
    EXPECT_EQ(CountBits32(static_cast<uint32_t>(A)), __builtin_popcount(static_cast<uint32_t>(A)));
  }
}

TEST(NumText, ArithmeticEdgeCases) {
  uint64_t V = 100000000000ull;
  // The dividend needs 37 bits, so both halves take part in the quotient.
  EXPECT_EQ(DivModU64By32(V, 512), 0u);
  EXPECT_EQ(V, 195312500u);
  V = 1001;
  EXPECT_EQ(DivModU64By32(V, 10), 1u);
  EXPECT_EQ(V, 100u);

  // Carry and borrow cross the halves.
  V = 0xFFFFFFFFull;
  AddU64(V, 1);
  EXPECT_EQ(V, 0x100000000ull);
  SubU64(V, 1);
  EXPECT_EQ(V, 0xFFFFFFFFull);

  // (low 1, high 0) against (low 0, high 1): the high halves decide.
  EXPECT_EQ(CmpU64Flags(0x0000000000000001ull, 0x0000000100000000ull), cmpLower);
  EXPECT_EQ(CmpU64Flags(0x0000000100000000ull, 0x0000000000000001ull), 0);

  EXPECT_EQ(CountBits32(0x80000001u), 2);
  EXPECT_EQ(CountBits32(0), 0);
  EXPECT_EQ(CountBits32(0xFFFFFFFFu), 32);

  uint32_t W = 0x12345678;
  SwapBytes32(W);
  EXPECT_EQ(W, 0x78563412u);
  uint16_t H = 0x1234;
  SwapBytes16(H);
  EXPECT_EQ(H, 0x3412u);
}

TEST(NumText, DivisionByZeroGivesZeroQuotientAndRemainder) {
  uint64_t V = 12345;
  EXPECT_EQ(DivModU64By32(V, 0), 0u);
  EXPECT_EQ(V, 0u);
  uint32_t V32 = 12345;
  EXPECT_EQ(DivModU32InPlace(V32, 0), 0u);
  EXPECT_EQ(V32, 0u);
}

}  // namespace

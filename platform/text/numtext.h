// Number texts, percentages and in-place 32/64-bit arithmetic.
#pragma once

#include <cstdint>

// A counted text: byte 0 holds the length, bytes 1..255 the characters.
using TCountedText = uint8_t[256];

// Decimal digits without leading zeros ("0" for zero).
void QWordToDecStr(uint64_t Value, TCountedText& Out);
// Decimal text with a leading '-' for negative values.
void LongToDecStr(int32_t Value, TCountedText& Out);
// Exactly four upper-case hexadecimal digits.
void WordToHexStr(uint16_t Value, TCountedText& Out);
// The Digits lowest hexadecimal digits, leading zeros kept; Digits is clamped to 1..8.
void LongToHexStr(uint32_t Value, int Digits, TCountedText& Out);

// Part * 100 / Whole; 100 when Whole is 0. A quotient too large for the result type
// (only possible when Part is far above Whole) gives the type's largest value.
uint32_t PercentOf(uint32_t Part, uint32_t Whole);
uint64_t PercentOf64(uint64_t Part, uint64_t Whole);

void AddU64(uint64_t& V, uint64_t A);
void SubU64(uint64_t& V, uint64_t A);
void MulU64By32(uint64_t& V, uint32_t M);     // low 64 bits of the product kept
void MulU32InPlace(uint32_t& V, uint32_t M);  // low 32 bits of the product kept
// V := V div D, returns V mod D. A divisor of 0 never traps: V becomes 0 and 0 is returned,
// so a count derived from a damaged field sizes nothing.
uint32_t DivModU64By32(uint64_t& V, uint32_t D);
uint32_t DivModU32InPlace(uint32_t& V, uint32_t D);

// Result bits of CmpU64Flags (the processor's carry and zero flags after the compare).
constexpr uint8_t cmpLower = 0x01;
constexpr uint8_t cmpEqual = 0x40;
// Compares the high halves, then the low halves when those are equal.
uint8_t CmpU64Flags(uint64_t A, uint64_t B);

void SwapBytes32(uint32_t& V);  // big-endian fields of ATAPI replies
void SwapBytes16(uint16_t& V);
int CountBits32(uint32_t V);

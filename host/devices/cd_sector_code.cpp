// The EDC and the P and Q parity of a mode 1 CD sector.
#include "host/devices/cd_sector_code.h"

#include <array>

namespace host {
namespace {

constexpr uint32_t kEdcReflected = 0xD8018001;  // the EDC polynomial, its bits reversed
constexpr size_t kEdcOffset = 2064, kPOffset = 2076, kQOffset = 2248;
constexpr size_t kCodedOffset = 12;  // the product code starts with the header
// In 16-bit words from the header, each word's two bytes coded apart: P codes 43 columns of
// 24 words, Q codes 26 diagonals of 43 words over the data and P.
constexpr uint32_t kPColumns = 43, kPRows = 24, kQDiagonals = 26, kQLength = 43, kQSpan = 1118;

constexpr std::array<uint32_t, 256> MakeEdcTable() {
  std::array<uint32_t, 256> table = {};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v >> 1) ^ ((v & 1) != 0 ? kEdcReflected : 0);
    table[i] = v;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kEdcTable = MakeEdcTable();

// GF(2^8) of x^8 + x^4 + x^3 + x^2 + 1: multiplication by alpha (x), and the division by
// alpha + 1 that solves each code word's two parity equations.
constexpr uint8_t TimesAlpha(uint8_t v) { return uint8_t(v << 1 ^ ((v & 0x80) != 0 ? 0x1D : 0)); }

constexpr std::array<uint8_t, 256> MakeDivideTable() {
  std::array<uint8_t, 256> table = {};
  for (uint32_t b = 0; b < 256; ++b) table[uint8_t(TimesAlpha(uint8_t(b)) ^ b)] = uint8_t(b);
  return table;
}
constexpr std::array<uint8_t, 256> kDivideByAlphaPlusOne = MakeDivideTable();

// A code word of Length bytes whose last two are parity must give 0 for both the plain sum and
// the sum weighted alpha^(Length-1-i) (Horner's rule). The two parity bytes follow from the
// data's sums S0 and S1: A (weight alpha) = (S0 + S1) / (alpha + 1), B (weight 1) = S0 + A.
template <typename TByteAt>
void PutParity(uint32_t data, TByteAt at, uint8_t& a, uint8_t& b) {
  uint8_t s0 = 0, s1 = 0;
  for (uint32_t i = 0; i < data; ++i) {
    s0 ^= at(i);
    s1 = uint8_t(TimesAlpha(s1) ^ at(i));
  }
  // Horner's sum so far weighs byte i by alpha^(data-1-i); two more places make it Length-1-i.
  s1 = TimesAlpha(TimesAlpha(s1));
  a = kDivideByAlphaPlusOne[s0 ^ s1];
  b = uint8_t(s0 ^ a);
}

}  // namespace

uint32_t ComputeCdEdc(const uint8_t* data, size_t size) {
  uint32_t edc = 0;
  for (size_t i = 0; i < size; ++i) edc = (edc >> 8) ^ kEdcTable[(edc ^ data[i]) & 0xFF];
  return edc;
}

void PutCdSectorCode(uint8_t* sector) {
  const uint32_t edc = ComputeCdEdc(sector, kEdcOffset);
  for (int i = 0; i < 4; ++i) sector[kEdcOffset + i] = uint8_t(edc >> (8 * i));
  for (size_t i = kEdcOffset + 4; i < kPOffset; ++i) sector[i] = 0;
  uint8_t* coded = sector + kCodedOffset;
  for (uint32_t plane = 0; plane < 2; ++plane) {
    for (uint32_t column = 0; column < kPColumns; ++column) {
      auto at = [&](uint32_t row) { return coded[2 * (kPColumns * row + column) + plane]; };
      PutParity(kPRows, at, coded[2 * (kPColumns * kPRows + column) + plane],
                coded[2 * (kPColumns * (kPRows + 1) + column) + plane]);
    }
    for (uint32_t diagonal = 0; diagonal < kQDiagonals; ++diagonal) {
      auto at = [&](uint32_t i) { return coded[2 * ((44 * i + kQLength * diagonal) % kQSpan) + plane]; };
      PutParity(kQLength, at, sector[kQOffset + 2 * diagonal + plane],
                sector[kQOffset + 2 * (kQDiagonals + diagonal) + plane]);
    }
  }
}

}  // namespace host

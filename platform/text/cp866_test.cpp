/*
 * Checks the code page 866 conversions in both directions: the byte table against its reverse
 * lookup, UTF-8 decoding with replacement counts, full destinations and compile-time literals.
 * Most run-time cases go through one string helper; the tests of exact buffer limits call the
 * converters directly on small arrays.
 */
#include "platform/text/cp866.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string ToCp866(const std::string& Utf8, size_t* Replaced = nullptr) {
  // One output byte per input byte is always enough: each decoding step consumes at least one byte
  // and writes exactly one.
  std::string Out(Utf8.size(), '\0');
  const TCp866Conversion Done = Utf8ToCp866(Utf8.data(), Utf8.size(), Out.data(), Out.size());
  Out.resize(Done.Length);
  if (Replaced) *Replaced = Done.Replaced;
  return Out;
}

TEST(Cp866, TableIsABijectionAndTheReverseLookupInvertsIt) {
  std::set<char32_t> Seen;
  for (int b = 0; b < 256; b++) {
    // insert reports false for a code point already seen, so two bytes sharing a character fail
    // here.
    EXPECT_TRUE(Seen.insert(Cp866ToUnicode(static_cast<uint8_t>(b))).second) << "byte " << b;
    uint8_t Back = 0;
    ASSERT_TRUE(UnicodeToCp866(Cp866ToUnicode(static_cast<uint8_t>(b)), Back)) << "byte " << b;
    EXPECT_EQ(Back, b);
  }
}

TEST(Cp866, KnownCodePoints) {
  const struct {
    uint8_t Byte;
    char32_t Code;
  } Cases[] = {
      {0x03, 0x0003}, {0x0D, 0x000D}, {0x41, 0x0041}, {0x80, 0x0410}, {0x8F, 0x041F}, {0xA0, 0x0430},
      {0xAF, 0x043F}, {0xB0, 0x2591}, {0xC4, 0x2500}, {0xDF, 0x2580}, {0xE0, 0x0440}, {0xEF, 0x044F},
      {0xF0, 0x0401}, {0xF1, 0x0451}, {0xFC, 0x2116}, {0xFF, 0x00A0},
  };
  for (const auto& c : Cases) EXPECT_EQ(Cp866ToUnicode(c.Byte), c.Code) << std::hex << int(c.Byte);
}

TEST(Cp866, Utf8TextWithControlBytesAndNulsConverts) {
  size_t Replaced = 99;
  // The explicit length 23 carries the text past its embedded NUL; the letters take two bytes
  // each, ░ and № three.
  const std::string Source("\x03Том\r&Да\0ё░№x", 23);
  EXPECT_EQ(ToCp866(Source, &Replaced), std::string("\x03\x92\xAE\xAC\r&\x84\xA0\0\xF1\xB0\xFCx", 13));
  EXPECT_EQ(Replaced, 0u);
}

// Replacements are counted per decoding step: the valid four-byte sequence counts once, while the
// surrogate is rejected one byte at a time and counts three.
TEST(Cp866, UnmappableAndMalformedInputBecomesQuestionMarks) {
  const struct {
    const char* Name;
    std::string Utf8, Expected;
    size_t Replaced;
  } Cases[] = {
      {"euro sign", "a\u20ACb", "a?b", 1},
      {"typographic quotes and dash", "\u201Cx\u201D \u2014", "?x? ?", 3},
      {"supplementary plane", "\U0001F600", "?", 1},
      {"stray continuation byte", "a\x80z", "a?z", 1},
      {"overlong slash", "\xC0\xAF", "??", 2},
      {"surrogate", "\xED\xA0\x80", "???", 3},
      {"cut-off sequence at the end", "Я\xD0", "\x9F?", 1},
  };
  for (const auto& c : Cases) {
    size_t Replaced = 0;
    EXPECT_EQ(ToCp866(c.Utf8, &Replaced), c.Expected) << c.Name;
    EXPECT_EQ(Replaced, c.Replaced) << c.Name;
  }
}

TEST(Cp866, ConversionStopsWhenTheDestinationIsFull) {
  char Dest[4] = {'#', '#', '#', '#'};
  const std::string Source = "абвгд";
  // The limit is 3 although the array has 4 bytes, so the last '#' reveals a write past the given
  // size.
  const TCp866Conversion Done = Utf8ToCp866(Source.data(), Source.size(), Dest, 3);
  EXPECT_EQ(Done.Length, 3u);
  EXPECT_EQ(std::string(Dest, 4), "\xA0\xA1\xA2#");
}

TEST(Cp866, EveryByteRoundTripsThroughUtf8) {
  std::string All;
  for (int b = 0; b < 256; b++) All += static_cast<char>(b);
  // Three bytes per character is the longest encoding the table needs, so nothing is dropped for
  // lack of room.
  std::string Utf8(All.size() * 3, '\0');
  Utf8.resize(Cp866ToUtf8(All.data(), All.size(), Utf8.data(), Utf8.size()));
  size_t Replaced = 99;
  EXPECT_EQ(ToCp866(Utf8, &Replaced), All);
  EXPECT_EQ(Replaced, 0u);
}

TEST(Cp866, Utf8OutputLeavesOutACharacterThatDoesNotFitWhole) {
  const char Text[] = "a\x80\xB0";  // a, А (2 bytes), ░ (3 bytes)
  char Dest[8] = {};
  // After 1 + 2 bytes only 2 of the 5 remain, too few for ░; with 6 it just fits.
  EXPECT_EQ(Cp866ToUtf8(Text, 3, Dest, 5), 3u);
  EXPECT_EQ(std::string(Dest, 3), "a\u0410");
  EXPECT_EQ(Cp866ToUtf8(Text, 3, Dest, 6), 6u);
  EXPECT_EQ(std::string(Dest, 6), "a\u0410\u2591");
}

TEST(Cp866, LiteralsConvertWhileCompiling) {
  static_assert(Cp866Literal<"Да">.Bytes[0] == '\x84' && Cp866Literal<"Да">.Bytes[1] == '\xA0' &&
                Cp866Literal<"Да">.Bytes[2] == '\0');
  // NULs inside the literal survive, so multi-strings can be written this way.
  constexpr const auto& Multi = Cp866Literal<"&Да\0&Нет\0">;
  // Ten bytes are the nine converted characters, inner NULs included, plus the terminator.
  EXPECT_EQ(std::string(Multi.Bytes, 10), std::string("&\x84\xA0\0&\x8D\xA5\xE2\0\0", 10));
}

}  // namespace

/*
 * Checks that each of the 256 byte values comes out as a single UTF-8 sequence that is no control
 * code, that chosen codes give the expected symbols, and that the encoder replaces code points a
 * terminal would act on. The first check reads the output back with a small decoder of its own, so
 * it does not lean on the encoder's arithmetic; the others compare with fixed tables.
 */
#include "host/console/glyphs.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Decodes one UTF-8 sequence; -1 when malformed or not exactly one code point.
long DecodeOne(const std::string& s) {
  if (s.empty()) return -1;
  const unsigned char b0 = static_cast<unsigned char>(s[0]);
  // The lead byte's top bits give the length: E2h >> 4 is 14, so three bytes. A stray continuation
  // byte such as 80h matches no case and gives 0.
  size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (n == 0 || s.size() != n) return -1;
  // Keeps the lead byte's payload bits: the mask is 1Fh for two bytes, 0Fh for three and 07h for
  // four.
  long c = n == 1 ? b0 : b0 & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return -1;
    c = c << 6 | (b & 0x3F);
  }
  return c;
}

TEST(Glyphs, NoByteEverBecomesAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    std::string utf8;
    AppendGlyph(utf8, uint8_t(code));
    const long c = DecodeOne(utf8);
    ASSERT_GE(c, 0) << "byte " << code;
    EXPECT_EQ(c, long(GlyphCodePoint(uint8_t(code))));
    EXPECT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) << "byte " << code << " gives U+" << std::hex << c;
    for (char b : utf8) EXPECT_NE(b, '\x1b');
  }
}

TEST(Glyphs, CodePage866AndThePcSymbols) {
  const struct {
    uint8_t Code;
    char32_t Glyph;
  } cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x20, U' '},
      {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'А'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'р'}, {0xEF, U'я'}, {0xF0, U'Ё'},
      {0xF1, U'ё'}, {0xFB, U'√'}, {0xFC, U'№'}, {0xFE, U'■'}, {0xFF, U' '},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphCodePoint(c.Code), c.Glyph) << "byte " << int(c.Code);
}

TEST(Glyphs, Utf8RefusesWhatATerminalWouldObey) {
  const struct {
    char32_t Code;
    const char* Utf8;
  } cases[] = {
      {0x1B, "\xEF\xBF\xBD"},     {0x9B, "\xEF\xBF\xBD"}, {0x7F, "\xEF\xBF\xBD"},        {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"}, {0xA0, "\xC2\xA0"},     {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string s;
    AppendUtf8(s, c.Code);
    EXPECT_EQ(s, c.Utf8) << "U+" << std::hex << uint32_t(c.Code);
  }
}

}  // namespace
}  // namespace host

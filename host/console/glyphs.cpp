#include "host/console/glyphs.h"

#include <array>

#include "host/cp866.h"

namespace host {
namespace {

// The character generator of a Russian PC: the 437 symbols below 20h and at 7Fh, ASCII, then
// code page 866. FBh is the square root sign here (a name table elsewhere may show it
// otherwise); FFh, a no-break space, is drawn as a plain blank.
constexpr char32_t kLowSymbols[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr auto kGlyphs = [] {
  std::array<char32_t, 256> glyphs{};
  for (int c = 0; c < 256; ++c) glyphs[c] = c < 0x20 ? kLowSymbols[c] : Cp866ToUnicode(uint8_t(c));
  glyphs[0x7F] = 0x2302;
  glyphs[0xFF] = 0x0020;
  return glyphs;
}();

}  // namespace

char32_t GlyphCodePoint(uint8_t code) { return kGlyphs[code]; }

void AppendGlyph(std::string& out, uint8_t code) { AppendUtf8(out, kGlyphs[code]); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace host

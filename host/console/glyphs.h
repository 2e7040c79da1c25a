#pragma once

#include <cstdint>
#include <string>

namespace host {

// What the terminal shows for each byte of text memory: the glyphs of the PC's code page 866
// character generator. 00h and FFh are blanks, 01h-1Fh and 7Fh the PC's symbols, so no cell
// can ever put a control byte (C0 or C1) on the terminal, whatever a disk sector holds.
char32_t GlyphCodePoint(uint8_t code);

// Appends the glyph of Code as UTF-8.
void AppendGlyph(std::string& out, uint8_t code);

// Appends Code as UTF-8; code points a terminal would act on (C0, DEL, C1, surrogates and
// values past U+10FFFF) become U+FFFD.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace host

#pragma once

#include <cstdint>

#include "host/machine_description.h"

namespace host {

// The virtual display adapter: the text modes, the DAC, the attribute controller's default
// palette, the user-font store and the graphics controller. The BIOS data area is the record
// of the mode and the cursor, as on a PC: what the program or the BIOS writes there is what the
// screen shows. Text memory is where GC register 6 maps it.

// BIOS data area fields of the video BIOS (memory.h has the rest).
constexpr uint32_t kBdaPageStart = 0x0044E;    // word, offset of the visible page
constexpr uint32_t kBdaCursorPos = 0x00450;    // 8 words, row << 8 | column per page
constexpr uint32_t kBdaCursorShape = 0x00460;  // word, start line << 8 | end line
constexpr uint32_t kBdaActivePage = 0x00462;   // byte
constexpr uint32_t kBdaModeControl = 0x00465;  // byte, bit 5 = blinking enabled

constexpr uint8_t kModeControlBlink = 0x20;
constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonoCursorShape = 0x0B0C;

// Power-on state for the profile: the start-up text mode at the machine's size (mode 3, or 7
// on a monochrome adapter; a size other than 80x25 keeps the mode number with another row or
// column count, as after a font or a tool changed it), the default DAC, no user font.
void ResetVga(const TScreenDescription& screen);

// int 10h function 00h. The adapter has text modes only: 0 and 1 (40x25), 2 and 3 (80x25,
// colour) and 7 (80x25 monochrome; the only one of a monochrome adapter). Any other mode is
// refused and nothing changes (a terminal cannot show graphics). Setting a mode reloads the
// DAC and the ROM font and clears text memory unless Clear is false.
bool SetVideoMode(uint8_t mode, bool clear);

// The DAC: 256 registers of 6-bit red, green and blue. An EGA has none (its calls do nothing).
struct TDacColour {
  uint8_t Red, Green, Blue;
};
bool HasDac();
TDacColour GetDac(uint8_t index);
void SetDac(uint8_t index, TDacColour colour);  // values are cut to 6 bits

// The attribute controller keeps its default palette: text colour i shows DAC register
// 00h 01h 02h 03h 04h 05h 14h 07h 38h..3Fh.
uint8_t PaletteDacIndex(uint8_t colour);
// 0xRRGGBB of text colour 0..15 now, each 6-bit value v scaled as (v * 255 + 31) / 63.
uint32_t TextColourRgb(uint8_t colour);

// int 10h 1003h: bit 7 of an attribute blinks (true) or selects a bright background (false).
void SetBlinking(bool on);
bool BlinkingEnabled();

// The graphics controller (ports 3CEh index, 3CFh data; registers 0-8). On an EGA the
// registers cannot be read back (FFh).
uint8_t GraphicsRegister(uint8_t index);
void SetGraphicsRegister(uint8_t index, uint8_t value);

// The user-font store of int 10h 1100h/1110h: 8 blocks of 256 glyphs of up to 32 lines. The
// terminal cannot show them; they are kept for whoever asks (tests, dumps).
constexpr int kFontBlocks = 8;
constexpr int kMaxGlyphLines = 32;
void StoreFont(uint8_t block, uint16_t first, uint16_t count, uint8_t height, const uint8_t* glyphs);
uint8_t FontHeight(uint8_t block);                      // 0: the ROM font
const uint8_t* FontGlyph(uint8_t block, uint8_t code);  // kMaxGlyphLines bytes
// FNV-1a over the height and the glyph bytes of block 0 (0 for the ROM font).
uint32_t FontHash();

// The text page as the adapter shows it: columns from 0040h:004Ah (the row stride), rows from
// 0040h:0084h + 1, memory from GC register 6. Cut to 255 columns and to the text memory's cells
// (kMaxCells), so that a program writing nonsense into the BIOS data area cannot make the
// screen leave its memory.
struct TTextGeometry {
  uint32_t Address;
  uint16_t Columns, Rows;
};
TTextGeometry TextGeometry();

// The hardware cursor of page 0: hidden by bit 5 of the shape's start line or by a position
// off the screen. An underline when the start line lies in the lower half of the shape.
struct TCursorState {
  bool Visible;
  uint16_t Row, Column;
  uint16_t Shape;
  bool Underline;
};
TCursorState CursorState();

}  // namespace host

/*
 * Keeps the state of a text-mode display adapter and works out from it what the screen shows.
 * ResetVga and SetVideoMode load the same defaults: the DAC, the graphics registers, an empty font
 * store and the mode fields of the BIOS data area. Columns, rows, page start and cursor are not
 * cached; TextGeometry and CursorState read them afresh, so a program's direct writes take effect
 * at the next call. ResetVga comes first, since SetVideoMode tests the profile it stores.
 */
#include "host/bios/vga.h"

#include <cstring>

#include "host/cpu/memory.h"
#include "host/screen_size.h"

namespace host {
namespace {

constexpr int kGcRegisters = 9;

TVideoProfile Profile = TVideoProfile::Vga;
TDacColour Dac[256];
uint8_t Gc[kGcRegisters];
uint8_t FontHeights[kFontBlocks];
uint8_t Fonts[kFontBlocks][256][kMaxGlyphLines];

constexpr uint8_t kPaletteMap[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The BIOS's text-mode DAC load: the 64 colours of the EGA's rgbRGB palette (bits 0-2 the
// primary blue, green, red at 2/3 intensity, bits 3-5 the secondary ones at 1/3), repeated to
// fill the 256 registers.
void LoadDefaultDac() {
  for (int i = 0; i < 256; ++i) {
    const int c = i & 0x3F;
    // Register 0x14 has bits 2 and 4 set: red gets its primary 42, green its secondary 21 and blue
    // 0, which is brown. Both bits of one colour together give 63, the 6-bit maximum.
    const auto level = [c](int primary, int secondary) {
      return uint8_t(((c >> primary) & 1) * 42 + ((c >> secondary) & 1) * 21);
    };
    Dac[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
}

void LoadGraphicsRegisters(bool mono) {
  static const uint8_t kText[kGcRegisters] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
  std::memcpy(Gc, kText, sizeof Gc);
  if (mono) Gc[6] = 0x0A;  // memory map 2: B0000h
}

void ClearFonts() {
  std::memset(FontHeights, 0, sizeof FontHeights);
  std::memset(Fonts, 0, sizeof Fonts);
}

// The BIOS data area of a text mode of Columns x Rows.
void WriteModeFields(uint8_t mode, uint16_t columns, uint16_t rows, bool mono) {
  WriteByte(kBdaVideoMode, mode);
  WriteWord(kBdaColumns, columns);
  const uint32_t bytes = uint32_t(columns) * rows * 2;
  // Rounded up to a multiple of 2 KB: 80x25 takes 4000 bytes and gives 4096, 40x25 takes 2000 and
  // gives 2048.
  WriteWord(kBdaPageSize, uint16_t((bytes + 0x7FF) & ~0x7FFu));
  WriteWord(kBdaPageStart, 0);
  for (int page = 0; page < 8; ++page) WriteWord(kBdaCursorPos + page * 2, 0);
  WriteWord(kBdaCursorShape, mono ? kMonoCursorShape : kColourCursorShape);
  WriteByte(kBdaActivePage, 0);
  WriteWord(kBdaCrtcPort, mono ? 0x3B4 : 0x3D4);
  WriteByte(kBdaModeControl, 0x09 | kModeControlBlink);  // text, video on, blinking
  WriteByte(kBdaRowsMinusOne, uint8_t(rows - 1));
  WriteWord(kBdaCharHeight, mono ? 14 : 16);
}

void ClearTextMemory(bool mono) {
  const uint32_t base = mono ? kMonoTextAddress : kColourTextAddress;
  // Blanks the whole 32 KB window, not just the visible page; 0x0720 is a space with attribute
  // 07h.
  for (uint32_t i = 0; i < 0x4000; ++i) WriteWord(base + i * 2, 0x0720);
}

}  // namespace

void ResetVga(const TScreenDescription& screen) {
  Profile = screen.Video;
  const bool mono = Profile == TVideoProfile::Mono;
  LoadDefaultDac();
  LoadGraphicsRegisters(mono);
  ClearFonts();
  // A size of 0 means the default. Passed on as it is, 0 rows would be stored as 255 and read back
  // as 256.
  const uint16_t columns = screen.Columns ? screen.Columns : kDefaultColumns;
  const uint16_t rows = screen.Rows ? screen.Rows : kDefaultRows;
  WriteModeFields(mono ? 7 : 3, columns, rows, mono);
  // Text memory was laid down with the rest of conventional memory: blanks over the screen.
}

bool SetVideoMode(uint8_t mode, bool clear) {
  const bool monoAdapter = Profile == TVideoProfile::Mono;
  uint16_t columns;
  switch (mode) {
    case 0:
    case 1: columns = 40; break;
    case 2:
    case 3:
    case 7: columns = 80; break;
    default: return false;
  }
  const bool mono = mode == 7;
  // Both refusals come before the first write, so a rejected mode leaves the screen as it was. A
  // colour adapter may still take mode 7.
  if (monoAdapter && !mono) return false;
  LoadDefaultDac();
  LoadGraphicsRegisters(mono);
  ClearFonts();
  WriteModeFields(mode, columns, 25, mono);
  if (clear) ClearTextMemory(mono);
  return true;
}

bool HasDac() { return Profile != TVideoProfile::Ega; }

TDacColour GetDac(uint8_t index) { return Dac[index]; }

void SetDac(uint8_t index, TDacColour c) {
  Dac[index] = {uint8_t(c.Red & 0x3F), uint8_t(c.Green & 0x3F), uint8_t(c.Blue & 0x3F)};
}

uint8_t PaletteDacIndex(uint8_t colour) { return kPaletteMap[colour & 15]; }

uint32_t TextColourRgb(uint8_t colour) {
  const TDacColour c = Dac[PaletteDacIndex(colour)];
  // Adding 31 rounds to the nearest value: 42 becomes 170 and 21 becomes 85, so colour 6 with the
  // default DAC is 0xAA5500.
  const auto scale = [](uint8_t v) { return uint32_t((v * 255 + 31) / 63); };
  return scale(c.Red) << 16 | scale(c.Green) << 8 | scale(c.Blue);
}

void SetBlinking(bool on) {
  const uint8_t control = ReadByte(kBdaModeControl);
  WriteByte(kBdaModeControl, uint8_t(on ? control | kModeControlBlink : control & ~kModeControlBlink));
}

bool BlinkingEnabled() { return (ReadByte(kBdaModeControl) & kModeControlBlink) != 0; }

uint8_t GraphicsRegister(uint8_t index) { return index < kGcRegisters ? Gc[index] : 0xFF; }

void SetGraphicsRegister(uint8_t index, uint8_t value) {
  if (index < kGcRegisters) Gc[index] = value;
}

// Glyphs arrive packed at height bytes apiece but are kept in slots of kMaxGlyphLines. The range
// is cut at code 255: first 250 with count 10 stores 6.
void StoreFont(uint8_t block, uint16_t first, uint16_t count, uint8_t height, const uint8_t* glyphs) {
  if (block >= kFontBlocks || height == 0 || height > kMaxGlyphLines || first > 255) return;
  if (count > 256 - first) count = uint16_t(256 - first);
  if (count == 0) return;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t* glyph = Fonts[block][first + i];
    // Clears the lines below the new glyph that a taller one may have left.
    std::memset(glyph, 0, kMaxGlyphLines);
    std::memcpy(glyph, glyphs + size_t(i) * height, height);
  }
  FontHeights[block] = height;
}

uint8_t FontHeight(uint8_t block) { return block < kFontBlocks ? FontHeights[block] : 0; }

// Points into the live store, so a later StoreFont or mode change alters what the caller sees.
const uint8_t* FontGlyph(uint8_t block, uint8_t code) { return Fonts[block % kFontBlocks][code]; }

uint32_t FontHash() {
  if (FontHeights[0] == 0) return 0;
  uint32_t h = 2166136261u;
  const auto mix = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
  mix(FontHeights[0]);
  for (int c = 0; c < 256; ++c) {
    for (int line = 0; line < FontHeights[0]; ++line) mix(Fonts[0][c][line]);
  }
  return h;
}

TTextGeometry TextGeometry() {
  TTextGeometry g;
  switch ((Gc[6] >> 2) & 3) {
    case 2: g.Address = kMonoTextAddress; break;
    case 3: g.Address = kColourTextAddress; break;
    default: g.Address = 0xA0000; break;
  }
  g.Address += ReadWord(kBdaPageStart) & 0x7FFF;
  uint16_t columns = ReadWord(kBdaColumns);
  // Has to come before the row limit, which divides by columns.
  if (columns == 0) columns = 80;
  if (columns > 255) columns = 255;
  uint16_t rows = uint16_t(ReadByte(kBdaRowsMinusOne) + 1);
  if (uint32_t(columns) * rows > kMaxCells) rows = uint16_t(kMaxCells / columns);
  g.Columns = columns;
  g.Rows = rows;
  return g;
}

TCursorState CursorState() {
  const TTextGeometry g = TextGeometry();
  const uint16_t pos = ReadWord(kBdaCursorPos);
  const uint16_t shape = ReadWord(kBdaCursorShape);
  TCursorState c;
  c.Row = uint16_t(pos >> 8);
  c.Column = uint16_t(pos & 0xFF);
  c.Shape = shape;
  c.Visible = (shape & 0x2000) == 0 && c.Row < g.Rows && c.Column < g.Columns;
  const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  // The colour shape 0x0607 has start 6 and end 7: 12 > 7, an underline. A full block such as
  // 0x0007 gives 0 > 7, so it is none.
  c.Underline = start * 2 > end;
  return c;
}

}  // namespace host

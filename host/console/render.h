#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bios/vga.h"

namespace host {

// What the screen shows at one moment: the cells of the text page (character in the low byte,
// attribute in the high byte), the cursor and the colours of the 16 text colours.
struct TScreenFrame {
  uint16_t Columns = 0, Rows = 0;
  std::vector<uint16_t> Cells;  // row-major, Columns per row
  TCursorState Cursor = {};
  bool Blinking = false;
  uint32_t Colours[16] = {};  // 0xRRGGBB

  uint16_t Cell(int row, int column) const { return Cells[size_t(row) * Columns + size_t(column)]; }
};

// The frame the virtual adapter shows now.
void CaptureScreen(TScreenFrame& frame);

// 24-bit colours from the DAC, or the 16 ANSI colours (the palette cannot show then).
enum class TColourMode : uint8_t { TrueColour, Ansi16 };
// TrueColour when COLORTERM says "truecolor" or "24bit".
TColourMode ColourModeFromEnvironment();

// Turns frames into terminal output: each frame is compared with the last one sent and only
// the runs of changed cells are written (cursor position, the colours that differ from the
// terminal's, UTF-8 glyphs), then the cursor. A change of size, palette or blink mode redraws everything.
class TRenderer {
 public:
  explicit TRenderer(TColourMode mode = TColourMode::TrueColour) : Mode(mode) {}

  // The terminal's size; what lies outside it is not drawn. 0 means no limit. Redraws all.
  void SetViewport(uint16_t columns, uint16_t rows);
  // The next frame is drawn whole (the terminal's contents are unknown).
  void Invalidate() { HaveLast = false; }

  // Appends what brings the terminal from the last frame to Frame; nothing when it shows it.
  void Render(const TScreenFrame& frame, std::string& out);

 private:
  void AppendCells(const TScreenFrame& frame, int row, int first, int end, std::string& out);
  void AppendAttribute(const TScreenFrame& frame, uint8_t attribute, std::string& out);
  void AppendCursor(const TScreenFrame& frame, std::string& out);

  TColourMode Mode;
  uint16_t ViewColumns = 0, ViewRows = 0;
  bool HaveLast = false;
  TScreenFrame Last;
  // The terminal's colours now (as AppendAttribute compares them; -1 its own) and blinking.
  int Foreground = -1, Background = -1;
  bool Blink = false;
  int CursorStyle = -1;     // DECSCUSR value last sent
  bool CursorShown = true;  // as far as the terminal knows
};

}  // namespace host

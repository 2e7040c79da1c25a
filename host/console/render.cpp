#include "host/console/render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/console/glyphs.h"
#include "host/cpu/memory.h"

namespace host {
namespace {

// Unchanged cells that a run of changed ones takes along rather than move the cursor past: a
// move costs 6 to 8 bytes, a cell 1 to 3 (more when its colours change, which they rarely do
// between changed neighbours).
constexpr int kAbsorbedGap = 4;

// VGA colour order (blue = 1, red = 4) against ANSI order (red = 1, blue = 4).
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, unsigned value) { out += std::to_string(value); }

void AppendMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, unsigned(row + 1));
  out += ';';
  AppendNumber(out, unsigned(column + 1));
  out += 'H';
}

void AppendRgb(std::string& out, uint32_t rgb) {
  AppendNumber(out, (rgb >> 16) & 0xFF);
  out += ';';
  AppendNumber(out, (rgb >> 8) & 0xFF);
  out += ';';
  AppendNumber(out, rgb & 0xFF);
}

bool SameLook(const TScreenFrame& a, const TScreenFrame& b) {
  return a.Columns == b.Columns && a.Rows == b.Rows && a.Blinking == b.Blinking &&
         std::memcmp(a.Colours, b.Colours, sizeof a.Colours) == 0;
}

bool SameCursor(const TCursorState& a, const TCursorState& b) {
  return a.Visible == b.Visible && a.Row == b.Row && a.Column == b.Column && a.Underline == b.Underline;
}

}  // namespace

void CaptureScreen(TScreenFrame& frame) {
  const TTextGeometry g = TextGeometry();
  frame.Columns = g.Columns;
  frame.Rows = g.Rows;
  const size_t cells = size_t(g.Columns) * g.Rows;
  frame.Cells.resize(cells);
  for (size_t i = 0; i < cells; ++i) frame.Cells[i] = ReadWord(uint32_t(g.Address + i * 2));
  frame.Cursor = CursorState();
  frame.Blinking = BlinkingEnabled();
  for (int c = 0; c < 16; ++c) frame.Colours[c] = TextColourRgb(uint8_t(c));
}

TColourMode ColourModeFromEnvironment() {
  const char* value = std::getenv("COLORTERM");
  if (value && (std::strcmp(value, "truecolor") == 0 || std::strcmp(value, "24bit") == 0))
    return TColourMode::TrueColour;
  return TColourMode::Ansi16;
}

void TRenderer::SetViewport(uint16_t columns, uint16_t rows) {
  ViewColumns = columns;
  ViewRows = rows;
  HaveLast = false;
}

void TRenderer::AppendAttribute(const TScreenFrame& frame, uint8_t attribute, std::string& out) {
  // With blinking on, bit 7 blinks and the background has 8 colours.
  const bool blink = frame.Blinking && (attribute & 0x80) != 0;
  const int fg = attribute & 15;
  const int bg = frame.Blinking ? (attribute >> 4) & 7 : attribute >> 4;
  // What the terminal is told, as compared: 24-bit colours, or the ANSI colour numbers.
  const bool rgb = Mode == TColourMode::TrueColour;
  const int fgLook = rgb ? int(frame.Colours[fg]) : (fg & 8 ? 90 : 30) + kAnsiOrder[fg & 7];
  const int bgLook = rgb ? int(frame.Colours[bg]) : (bg & 8 ? 100 : 40) + kAnsiOrder[bg & 7];
  if (fgLook == Foreground && bgLook == Background && blink == Blink) return;
  // Only what changed: most colour changes on a screen are one of the two.
  out += "\x1b[";
  const size_t start = out.size();
  const auto next = [&out, start] {
    if (out.size() > start) out += ';';
  };
  const auto colour = [&](int look, const char* rgbPrefix) {
    next();
    if (rgb) {
      out += rgbPrefix;
      AppendRgb(out, uint32_t(look));
    } else {
      AppendNumber(out, unsigned(look));
    }
  };
  if (fgLook != Foreground) colour(fgLook, "38;2;");
  if (bgLook != Background) colour(bgLook, "48;2;");
  if (blink != Blink) {
    next();
    out += blink ? "5" : "25";
  }
  out += 'm';
  Foreground = fgLook;
  Background = bgLook;
  Blink = blink;
}

void TRenderer::AppendCells(const TScreenFrame& frame, int row, int first, int end, std::string& out) {
  if (CursorShown) {
    out += "\x1b[?25l";  // no cursor flying over the screen while it is drawn
    CursorShown = false;
  }
  AppendMove(out, row, first);
  for (int column = first; column < end; ++column) {
    const uint16_t cell = frame.Cell(row, column);
    AppendAttribute(frame, uint8_t(cell >> 8), out);
    AppendGlyph(out, uint8_t(cell));
  }
}

void TRenderer::AppendCursor(const TScreenFrame& frame, std::string& out) {
  const TCursorState& c = frame.Cursor;
  const bool inView = (ViewRows == 0 || c.Row < ViewRows) && (ViewColumns == 0 || c.Column < ViewColumns);
  if (!c.Visible || !inView) {
    if (CursorShown) out += "\x1b[?25l";
    CursorShown = false;
    return;
  }
  AppendMove(out, c.Row, c.Column);
  const int style = c.Underline ? 3 : 1;  // blinking underline or block, as a PC's cursor
  if (style != CursorStyle) {
    out += "\x1b[";
    AppendNumber(out, unsigned(style));
    out += " q";
    CursorStyle = style;
  }
  out += "\x1b[?25h";
  CursorShown = true;
}

void TRenderer::Render(const TScreenFrame& frame, std::string& out) {
  const int rows = ViewRows ? std::min<int>(frame.Rows, ViewRows) : frame.Rows;
  const int columns = ViewColumns ? std::min<int>(frame.Columns, ViewColumns) : frame.Columns;
  const bool whole = !HaveLast || !SameLook(frame, Last);
  bool drawn = false;
  if (whole) {
    CursorShown = true;  // unknown: hide it again
    CursorStyle = -1;
    // The reset leaves the terminal's own colours, which no cell has, and no blinking.
    Foreground = Background = -1;
    Blink = false;
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    CursorShown = false;
    for (int row = 0; row < rows; ++row) AppendCells(frame, row, 0, columns, out);
    drawn = true;
  } else {
    for (int row = 0; row < rows; ++row) {
      int column = 0;
      while (column < columns) {
        if (frame.Cell(row, column) == Last.Cell(row, column)) {
          ++column;
          continue;
        }
        const int first = column;
        // A short run of unchanged cells between changed ones is sent again when that costs
        // no more than moving the cursor over it.
        for (;;) {
          while (column < columns && frame.Cell(row, column) != Last.Cell(row, column)) ++column;
          int next = column;
          while (next < columns && next - column <= kAbsorbedGap && frame.Cell(row, next) == Last.Cell(row, next))
            ++next;
          if (next >= columns || next - column > kAbsorbedGap) break;
          column = next;
        }
        AppendCells(frame, row, first, column, out);
        drawn = true;
      }
    }
  }
  if (drawn || !SameCursor(frame.Cursor, Last.Cursor)) AppendCursor(frame, out);
  Last = frame;
  HaveLast = true;
}

}  // namespace host

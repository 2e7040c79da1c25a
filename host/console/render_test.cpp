/*
 * Checks the exact escape sequences and text that TRenderer writes for a series of frames. Most
 * tests render a frame once, so that the renderer and its imagined terminal agree, then clear the
 * output, change a few cells, colours or the cursor, and render again to see only the difference.
 * The order matters: the first render after construction, Invalidate or SetViewport is a whole
 * redraw and would bury that difference.
 */
#include "host/console/render.h"

#include <gtest/gtest.h>

#include "host/bios/video.h"
#include "host/cpu/memory.h"
#include "host/machine.h"

namespace host {
namespace {

// A frame of Columns x Rows in attribute 07h showing Text (row after row, blanks after it),
// cursor hidden, default colours.
TScreenFrame Frame(uint16_t columns, uint16_t rows, const std::string& text) {
  // The machine is built so that CaptureScreen can fill in the palette and the blink mode; size,
  // cells and cursor are replaced below.
  BuildMachine(TMachine{});
  TScreenFrame f;
  CaptureScreen(f);
  f.Columns = columns;
  f.Rows = rows;
  f.Cells.assign(size_t(columns) * rows, 0x0720);
  // The cast to uint8_t keeps a character above 7Fh from being sign-extended over the attribute
  // byte. Text that does not fit is cut off.
  for (size_t i = 0; i < text.size() && i < f.Cells.size(); ++i) f.Cells[i] = uint16_t(0x0700 | uint8_t(text[i]));
  f.Cursor = {false, rows, 0, 0x0607, true};
  return f;
}

void Put(TScreenFrame& f, int row, int column, uint8_t ch, uint8_t attribute = 0x07) {
  f.Cells[size_t(row) * f.Columns + size_t(column)] = uint16_t(attribute << 8 | ch);
}

// The output with every CSI sequence taken out: what the terminal prints.
std::string Printed(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      // Skips ESC and '[', then stops on the final byte, 40h to 7Eh, which the loop's own
      // increment steps over. In ESC [2;3HX the scan stops on 'H' and the next byte kept is 'X'.
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    text += out[i];
  }
  return text;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(Render, FirstFrameIsWholeThenNothingUntilSomethingChanges) {
  BuildMachine(TMachine{});
  // Two bytes per cell, 80 cells per row. The write must come before CaptureScreen, since the
  // frame is a copy.
  WriteWord(kColourTextAddress + (2 * 80 + 3) * 2, 0x1E48);  // 'H' at row 2, column 3
  TScreenFrame f;
  CaptureScreen(f);
  EXPECT_EQ(f.Columns, 80);
  EXPECT_EQ(f.Rows, 25);
  EXPECT_EQ(f.Cell(2, 3), 0x1E48);

  TRenderer r;
  std::string out;
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(Printed(out).size(), 80u * 25u);
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "") << "an unchanged frame writes nothing";
}

TEST(Render, ChangedCellsEmitOnlyTheirRuns) {
  TScreenFrame f = Frame(10, 3, "abcdefghijklmnopqrstuvwxyz0123");
  TRenderer r;
  std::string out;
  r.Render(f, out);
  Put(f, 1, 2, 'X');
  Put(f, 1, 3, 'Y');
  Put(f, 2, 8, 'Z');
  out.clear();
  r.Render(f, out);
  // Moves count from 1, so row 1, column 2 is sent as 2;3. No colours appear because attribute 07h
  // is still in force, and no hide sequence because the cursor is hidden already.
  EXPECT_EQ(out, "\x1b[2;3HXY\x1b[3;9HZ");
}

// A short gap of unchanged cells is sent along with its changed neighbours, since a cursor move
// over it costs more; a longer one is moved over.
TEST(Render, ShortUnchangedGapsGoWithTheirRun) {
  TScreenFrame f = Frame(20, 1, "abcdefghijklmnopqrst");
  TRenderer r;
  std::string out;
  r.Render(f, out);
  Put(f, 0, 1, 'B');
  Put(f, 0, 4, 'E');   // two unchanged cells between: one run "BcdE"
  Put(f, 0, 10, 'K');  // five between: a move
  out.clear();
  r.Render(f, out);
  // Columns 5 to 9 are unchanged, one more than kAbsorbedGap allows, so the first run ends after
  // column 4 and column 10 gets a move of its own.
  EXPECT_EQ(out, "\x1b[1;2HBcdE\x1b[1;11HK");
}

TEST(Render, ColoursChangeOnlyWhereTheAttributeDoes) {
  TScreenFrame f = Frame(10, 1, "abcdefghij");
  TRenderer r(TColourMode::Ansi16);
  std::string out;
  r.Render(f, out);
  Put(f, 0, 1, 'B', 0x1E);
  Put(f, 0, 2, 'C', 0x1E);
  Put(f, 0, 3, 'D', 0x07);
  out.clear();
  r.Render(f, out);
  // Attribute 1Eh has foreground 14, 90 + 3 = 93, and background 1, 40 + 4 = 44. C repeats the
  // look of B and sends nothing; D has to switch back.
  EXPECT_EQ(out, "\x1b[1;2H\x1b[93;44mBC\x1b[37;40mD");
}

TEST(Render, AColourChangeSendsOnlyWhatChanged) {
  const struct {
    TColourMode Mode;
    bool Blinking;
    uint8_t From, To;
    const char* Sgr;
  } cases[] = {
      {TColourMode::Ansi16, false, 0x07, 0x0F, "\x1b[97m"},
      {TColourMode::Ansi16, false, 0x07, 0x17, "\x1b[44m"},
      {TColourMode::Ansi16, false, 0x07, 0x1E, "\x1b[93;44m"},
      {TColourMode::Ansi16, false, 0x07, 0x87, "\x1b[100m"},
      {TColourMode::Ansi16, true, 0x07, 0x87, "\x1b[5m"},
      {TColourMode::Ansi16, true, 0x87, 0x07, "\x1b[25m"},
      {TColourMode::Ansi16, true, 0x87, 0x1F, "\x1b[97;44;25m"},
      {TColourMode::TrueColour, false, 0x07, 0x0F, "\x1b[38;2;255;255;255m"},
      {TColourMode::TrueColour, false, 0x07, 0x17, "\x1b[48;2;0;0;170m"},
  };
  for (const auto& c : cases) {
    TScreenFrame f = Frame(3, 1, "");
    f.Blinking = c.Blinking;
    // The whole row in From leaves the terminal in that look after the first render, so the second
    // one shows the bare transition. Bit 7 is a bright background, 100, without blinking and the
    // blink code 5 with it.
    for (int column = 0; column < 3; ++column) Put(f, 0, column, 'a', c.From);
    TRenderer r(c.Mode);
    std::string out;
    r.Render(f, out);
    Put(f, 0, 1, 'x', c.To);
    out.clear();
    r.Render(f, out);
    EXPECT_EQ(out, std::string("\x1b[1;2H") + c.Sgr + "x") << std::hex << int(c.From) << " to " << int(c.To);
  }
}

TEST(Render, AWholeRedrawSendsTheColoursAgain) {
  TScreenFrame f = Frame(2, 1, "");
  Put(f, 0, 0, 'a', 0x1E);
  Put(f, 0, 1, 'b', 0x1E);
  TRenderer r(TColourMode::Ansi16);
  std::string out;
  r.Render(f, out);
  r.Invalidate();  // the terminal's contents are unknown: its colours too
  out.clear();
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
  // The reset has dropped the colours from the terminal. If the renderer still believed them set,
  // 'a' would come out in the terminal's own colours.
  EXPECT_NE(out.find("\x1b[93;44ma"), std::string::npos) << out;
}

TEST(Render, AttributeToSgrInBothColourModes) {
  const struct {
    TColourMode Mode;
    bool Blinking;
    uint8_t Attribute;
    const char* Sgr;
  } cases[] = {
      {TColourMode::TrueColour, false, 0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
      {TColourMode::TrueColour, false, 0x06, "\x1b[38;2;170;85;0;48;2;0;0;0m"},  // brown, DAC 14h
      {TColourMode::TrueColour, true, 0xF0, "\x1b[38;2;0;0;0;48;2;170;170;170;5m"},
      {TColourMode::Ansi16, false, 0x1E, "\x1b[93;44m"},
      {TColourMode::Ansi16, false, 0x4C, "\x1b[91;41m"},
      {TColourMode::Ansi16, false, 0x06, "\x1b[33;40m"},
      {TColourMode::Ansi16, false, 0x9F, "\x1b[97;104m"},
      {TColourMode::Ansi16, true, 0x9F, "\x1b[97;44;5m"},
  };
  // A new renderer knows no colours, so both are sent for the first cell. 9Fh has background 9,
  // sent as 104; with blinking on, the background is 1, sent as 44, and 5 is added.
  for (const auto& c : cases) {
    TScreenFrame f = Frame(1, 1, "x");
    f.Blinking = c.Blinking;
    Put(f, 0, 0, 'x', c.Attribute);
    TRenderer r(c.Mode);
    std::string out;
    r.Render(f, out);
    EXPECT_NE(out.find(c.Sgr), std::string::npos) << "attribute " << std::hex << int(c.Attribute) << " in " << out;
  }
}

TEST(Render, ThePaletteTakesEffectOnTheWholeScreen) {
  TScreenFrame f = Frame(4, 2, "abcdefgh");
  TRenderer r;
  std::string out;
  r.Render(f, out);
  // No cell changes here, so comparing cells alone would find nothing to draw; the palette is
  // compared as well and forces the redraw. 12h, 34h, 56h are sent as 18;52;86.
  f.Colours[7] = 0x123456;  // the program reprogrammed a DAC register
  out.clear();
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("38;2;18;52;86"), std::string::npos);
  EXPECT_EQ(Printed(out), "abcdefgh");
}

TEST(Render, CursorIsPlacedShapedOrHidden) {
  TScreenFrame f = Frame(10, 5, "");
  TRenderer r;
  std::string out;
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);

  f.Cursor = {true, 3, 6, 0x0607, true};
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[4;7H\x1b[3 q\x1b[?25h") << "only the cursor: no cells";

  f.Cursor = {true, 3, 6, 0x000F, false};
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[4;7H\x1b[1 q\x1b[?25h");

  // Drawing hides it meanwhile and puts it back.
  Put(f, 0, 0, 'q');
  out.clear();
  r.Render(f, out);
  // The shape is not sent again, as the terminal still has the block from the step before.
  EXPECT_EQ(out, "\x1b[?25l\x1b[1;1Hq\x1b[4;7H\x1b[?25h");

  f.Cursor.Visible = false;
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

TEST(Render, EveryByteOnScreenPrintsWithoutControlCharacters) {
  TScreenFrame f = Frame(16, 16, "");
  for (int i = 0; i < 256; ++i) Put(f, i / 16, i % 16, uint8_t(i));
  TRenderer r;
  std::string out;
  r.Render(f, out);
  const std::string printed = Printed(out);
  // Read as unsigned char, or the UTF-8 bytes from 80h up could be negative and count as below
  // 20h.
  for (unsigned char b : printed) EXPECT_FALSE(b < 0x20 || b == 0x7F) << "byte " << int(b);
  // C2 80 encodes the control character U+0080, whose bytes would pass the loop above.
  EXPECT_EQ(printed.find("\xC2\x80"), std::string::npos);
  // No escape other than CSI reached the output: every ESC starts a CSI.
  for (size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1))
    ASSERT_EQ(out[at + 1], '[');
}

TEST(Render, NothingOutsideTheTerminalIsDrawn) {
  TScreenFrame f = Frame(20, 4, "");
  TRenderer r;
  r.SetViewport(10, 2);
  std::string out;
  r.Render(f, out);
  EXPECT_EQ(Printed(out).size(), 20u);
  // Each row drawn whole starts with a move to column 1. The home sequence of the redraw has no
  // numbers and is not counted.
  EXPECT_EQ(Count(out, ";1H"), 2u) << "one move per visible row";
  Put(f, 0, 15, 'x');
  Put(f, 3, 0, 'y');
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "");
  f.Cursor = {true, 1, 12, 0x0607, true};
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos) << "a cursor beyond the terminal stays hidden";
}

}  // namespace
}  // namespace host

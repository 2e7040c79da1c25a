#include "host/bios/video.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/bios/vga.h"
#include "host/cpu/memory.h"
#include "host/cpu/ports.h"
#include "host/cpu/services.h"
#include "host/machine.h"

namespace host {
namespace {

TMachine Machine(uint16_t columns, uint16_t rows, TVideoProfile video = TVideoProfile::Vga) {
  TMachine m;
  m.Screen.Columns = columns;
  m.Screen.Rows = rows;
  m.Screen.Video = video;
  return m;
}

// int 10h as the program issues it: through the real-mode vector.
TRmRegs Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  TRmRegs r = {};
  r.SetAX(ax);
  r.SetBX(bx);
  r.SetCX(cx);
  r.SetDX(dx);
  EXPECT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  return r;
}

uint8_t ReadGraphicsRegister(uint8_t index) {
  Out8(0x3CE, index);
  return In8(0x3CF);
}

TEST(VideoBios, StartUpModeFollowsTheMachineSize) {
  struct TCase {
    TMachine M;
    uint8_t Mode, ReportedColumns, RowsMinusOne, Gc6;
    uint16_t Stride;
    uint32_t Text;
  };
  const TCase cases[] = {
      {Machine(80, 25), 3, 80, 24, 0x0E, 80, kColourTextAddress},
      {Machine(132, 43), 3, 132, 42, 0x0E, 132, kColourTextAddress},
      // Wider than the program takes: 0Fh says 132, the BIOS data area keeps the real stride.
      {Machine(160, 50), 3, 132, 49, 0x0E, 160, kColourTextAddress},
      {Machine(132, 43, TVideoProfile::Mono), 7, 132, 42, 0x0A, 132, kMonoTextAddress},
  };
  for (const TCase& c : cases) {
    BuildMachine(c.M);
    const TRmRegs r = Int10(0x0F00);
    EXPECT_EQ(r.AL(), c.Mode);
    EXPECT_EQ(r.AH(), c.ReportedColumns);
    EXPECT_EQ(r.BH(), 0);
    EXPECT_EQ(ReadWord(kBdaColumns), c.Stride);
    EXPECT_EQ(ReadByte(kBdaRowsMinusOne), c.RowsMinusOne);
    EXPECT_EQ(ReadGraphicsRegister(6), c.Gc6);
    EXPECT_EQ(TextGeometry().Address, c.Text);
    EXPECT_EQ(ReadWord(c.Text), 0x0720);
  }
}

TEST(VideoBios, ModeThreeIsEightyByTwentyFiveAndResetsTheAdapter) {
  BuildMachine(Machine(132, 43));
  Int10(0x1010, 1, 0x0102, 0x0300);  // a changed DAC register
  WriteWord(kColourTextAddress, 0x1F41);
  Int10(0x0003);
  EXPECT_EQ(Int10(0x0F00).AX(), 0x5003);
  EXPECT_EQ(ReadByte(kBdaRowsMinusOne), 24);
  const TTextGeometry g = TextGeometry();
  EXPECT_EQ(g.Columns, 80);
  EXPECT_EQ(g.Rows, 25);
  EXPECT_EQ(ReadWord(kColourTextAddress), 0x0720) << "text memory cleared";
  EXPECT_EQ(TextColourRgb(1), 0x0000AAu) << "the DAC reloaded";
  EXPECT_EQ(ReadWord(kBdaCursorShape), kColourCursorShape);

  WriteWord(kColourTextAddress, 0x1F41);
  Int10(0x0083);  // bit 7: keep the contents
  EXPECT_EQ(ReadWord(kColourTextAddress), 0x1F41);

  Int10(0x0013);  // a graphics mode: refused
  EXPECT_EQ(Int10(0x0F00).AL(), 3);
  EXPECT_EQ(ReadWord(kColourTextAddress), 0x1F41);

  BuildMachine(Machine(80, 25, TVideoProfile::Mono));
  Int10(0x0003);  // a monochrome adapter has no colour mode
  EXPECT_EQ(Int10(0x0F00).AL(), 7);
}

TEST(VideoBios, CursorShapeAndPositionLiveInTheBiosDataArea) {
  BuildMachine(Machine(80, 25));
  Int10(0x0100, 0, 0x0007);
  Int10(0x0200, 0, 0, 0x0A05);
  TRmRegs r = Int10(0x0300);
  EXPECT_EQ(r.DX(), 0x0A05);
  EXPECT_EQ(r.CX(), 0x0007);
  EXPECT_EQ(ReadWord(kBdaCursorPos), 0x0A05);
  TCursorState c = CursorState();
  EXPECT_TRUE(c.Visible);
  EXPECT_FALSE(c.Underline);
  EXPECT_EQ(c.Row, 10);
  EXPECT_EQ(c.Column, 5);

  // The program hides the cursor by moving it one row below the screen.
  Int10(0x0200, 0, 0, 25 << 8);
  EXPECT_FALSE(CursorState().Visible);
  Int10(0x0200, 0, 0, 0x0000);
  Int10(0x0100, 0, 0x2607);  // bit 5 of the start line
  EXPECT_FALSE(CursorState().Visible);
  Int10(0x0100, 0, 0x0607);
  EXPECT_TRUE(CursorState().Visible);
  EXPECT_TRUE(CursorState().Underline);

  // Another page's cursor is kept apart from page 0's.
  Int10(0x0200, 0x0100, 0, 0x0102);
  EXPECT_EQ(Int10(0x0300, 0x0100).DX(), 0x0102);
  EXPECT_EQ(Int10(0x0300, 0x0000).DX(), 0x0000);
}

TEST(VideoBios, BlinkBitOrBrightBackgrounds) {
  BuildMachine(Machine(80, 25));
  EXPECT_TRUE(BlinkingEnabled()) << "the BIOS starts with blinking";
  Int10(0x1003, 0);
  EXPECT_FALSE(BlinkingEnabled());
  EXPECT_EQ(ReadByte(kBdaModeControl) & 0x20, 0);
  Int10(0x1003, 1);
  EXPECT_TRUE(BlinkingEnabled());
}

TEST(VideoBios, DacStartsWithTheTextPaletteThroughTheAttributeMap) {
  BuildMachine(Machine(80, 25));
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(TextColourRgb(uint8_t(c)), expected[c]) << "colour " << c;
  // Brown is DAC register 14h, not 6.
  const TRmRegs r = Int10(0x1015, 0x14);
  EXPECT_EQ(r.DH(), 42);
  EXPECT_EQ(r.CH(), 21);
  EXPECT_EQ(r.CL(), 0);
}

TEST(VideoBios, DacRegistersOneAndByBlock) {
  BuildMachine(Machine(80, 25));
  Int10(0x1010, 0x3F, 0x2010, 0x3F00);  // green 20h, blue 10h, red 3Fh
  TRmRegs r = Int10(0x1015, 0x3F);
  EXPECT_EQ(r.DH(), 0x3F);
  EXPECT_EQ(r.CH(), 0x20);
  EXPECT_EQ(r.CL(), 0x10);
  EXPECT_EQ(TextColourRgb(15), 0xFF8241u);

  // A block write and read through conventional memory at ES:DX.
  constexpr uint16_t kSeg = 0x2000;
  uint8_t* block = ConventionalMemory() + Physical(kSeg, 0);
  const uint8_t colours[9] = {1, 2, 3, 4, 5, 6, 0x47, 0x48, 0x49};
  std::memcpy(block, colours, sizeof colours);
  r = {};
  r.SetAX(0x1012);
  r.SetBX(0x10);
  r.SetCX(3);
  r.ES = kSeg;
  ASSERT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  EXPECT_EQ(Int10(0x1015, 0x12).DH(), 0x07) << "values are 6-bit";

  std::memset(block, 0xEE, 800);
  r = {};
  r.SetAX(0x1017);
  r.SetBX(0);
  r.SetCX(256);
  r.ES = kSeg;
  ASSERT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  EXPECT_EQ(0, std::memcmp(block + 0x10 * 3, colours, 6));
  EXPECT_EQ(block[0x3F * 3], 0x3F);
  EXPECT_EQ(block[768], 0xEE) << "256 registers are 768 bytes";

  // A block that runs past register 255 stops there.
  std::memset(block, 0xEE, 800);
  r.SetAX(0x1017);
  r.SetBX(254);
  r.SetCX(10);
  ASSERT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  EXPECT_NE(block[5], 0xEE);
  EXPECT_EQ(block[6], 0xEE);
}

TEST(VideoBios, EgaHasNoDacAndWriteOnlyRegisters) {
  BuildMachine(Machine(80, 25, TVideoProfile::Ega));
  Int10(0x1010, 1, 0x3F3F, 0x3F00);
  EXPECT_EQ(TextColourRgb(1), 0x0000AAu);
  EXPECT_EQ(ReadGraphicsRegister(6), 0xFF);
}

TEST(VideoBios, GraphicsControllerRegistersThroughTheIndexPort) {
  BuildMachine(Machine(80, 25));
  Out8(0x3CE, 5);
  EXPECT_EQ(In8(0x3CE), 5) << "the index reads back";
  Out16(0x3CE, 0x0206);  // index 6, then data 02h, as a 16-bit OUT does
  EXPECT_EQ(ReadGraphicsRegister(6), 0x02);
  EXPECT_EQ(TextGeometry().Address, 0xA0000u) << "memory map 0: A000h";
}

TEST(VideoBios, FontIsStoredAndTheRowsStay) {
  BuildMachine(Machine(80, 25));
  constexpr uint16_t kSeg = 0x3000;
  uint8_t* glyphs = ConventionalMemory() + Physical(kSeg, 0);
  for (int i = 0; i < 256 * 19; ++i) glyphs[i] = uint8_t(i * 7);
  TRmRegs r = {};
  r.SetAX(0x1110);
  r.SetBX(0x1300);  // 19 lines, block 0
  r.SetCX(256);
  r.ES = kSeg;
  ASSERT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  EXPECT_EQ(FontHeight(0), 19);
  EXPECT_EQ(0, std::memcmp(FontGlyph(0, 0x41), glyphs + 0x41 * 19, 19));
  EXPECT_EQ(ReadByte(kBdaRowsMinusOne), 24);
  EXPECT_EQ(Int10(0x0F00).AH(), 80);
  const uint32_t hash = FontHash();
  EXPECT_NE(hash, 0u);

  // A nil glyph pointer (CX = 0) loads nothing.
  BuildMachine(Machine(80, 25));
  r.SetCX(0);
  ASSERT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  EXPECT_EQ(FontHeight(0), 0);

  // A table at the very end of memory is read only as far as memory goes.
  r.SetCX(256);
  r.ES = 0xFFFF;
  r.SetBP(0xFFF0);
  ASSERT_TRUE(DispatchRealModeInt(0x10, r).Ok);
  EXPECT_EQ(FontHeight(0), 19);

  // Setting a mode brings the ROM font back.
  Int10(0x0003);
  EXPECT_EQ(FontHeight(0), 0);
}

}  // namespace
}  // namespace host

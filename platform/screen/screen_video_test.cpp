/*
 * Runs the video start, stop, font, palette and cursor code against an emulated BIOS and checks
 * both the program's globals and what the emulated hardware ends up holding. A test first builds a
 * machine, then presets BIOS data or the configured font and palette, because StartVideo reads
 * these once and saves the cursor for later. Tests that call StartVideo end with StopVideo, which
 * frees the screen buffers. The font and palette tests that skip StartVideo need only the machine
 * and its transfer buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/bios/vga.h"
#include "platform/memblock.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_testing.h"

namespace {

using namespace screen_testing;

uint16_t BiosCursorPos() { return host::ReadWord(host::kBdaCursorPos); }
uint16_t BiosCursorShape() { return host::ReadWord(host::kBdaCursorShape); }

TEST(VideoStart, TooSmallScreensBecomeMode3AndWideOnesAreShownAs132Columns) {
  struct {
    uint16_t Columns, Rows;
    int32_t Width, Height, Stride;
    int ModeSets;
  } kCases[] = {
      {80, 25, 80, 25, 80, 0},    {40, 25, 80, 25, 80, 1},    {80, 24, 80, 25, 80, 1},
      {132, 43, 132, 43, 132, 0}, {160, 25, 132, 25, 160, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.Columns << "x" << c.Rows);
    Build(ScreenMachine(c.Columns, c.Rows));
    // Row 3, column 4, written before StartVideo because that is where the position is read. A
    // mode set moves the cursor, so only the cases without one can expect this value back.
    host::WriteWord(host::kBdaCursorPos, 0x0304);
    TVideoTrace Trace;
    StartVideo();
    EXPECT_EQ(ScreenWidth, c.Width);
    EXPECT_EQ(ScreenHeight, c.Height);
    EXPECT_EQ(VideoRowStride, c.Stride);
    EXPECT_EQ(VideoSegment, 0xB800);
    EXPECT_EQ(Trace.ModeSets(), c.ModeSets);
    EXPECT_FALSE(host::BlinkingEnabled());
    ASSERT_NE(ShadowBuffer, nullptr);
    // Buffers are sized by the shown width, not the stride: 160 x 25 gives 132 * 25 * 2 = 6600
    // bytes.
    EXPECT_EQ(GetBlockSize(ShadowBuffer), c.Width * c.Height * 2);
    // The cursor found is kept, and the hardware cursor leaves the screen.
    if (c.ModeSets == 0) {
      EXPECT_EQ(SavedCursorPos, 0x0304);
    }
    EXPECT_EQ(TextCursorPos, SavedCursorPos);
    EXPECT_FALSE(TextCursorShown);
    EXPECT_FALSE(host::CursorState().Visible);
    // The shadow is what text memory held, so the first flush rewrites every differing cell.
    FlushScreen();
    TTextMemory Memory{0xB8000, VideoRowStride};
    // ScreenBuffer starts zeroed, so the flush must put 0 even in the last cell. With a stride of
    // 160, column 132 lies outside the shown width and keeps its grey blank.
    EXPECT_EQ(Memory.Cell(ScreenHeight - 1, ScreenWidth - 1), 0);
    if (VideoRowStride > ScreenWidth) {
      EXPECT_EQ(Memory.Cell(0, ScreenWidth), 0x0720);
    }
    StopVideo();
    EXPECT_EQ(ShadowBuffer, nullptr);
  }
}

TEST(VideoStart, SegmentFollowsTheGraphicsControllersMemoryMap) {
  host::TMachine Machine = ScreenMachine(80, 25);
  Machine.Screen.Video = host::TVideoProfile::Mono;
  Build(Machine);
  StartVideo();
  EXPECT_EQ(VideoSegment, 0xB000);
  // The flush must use the detected segment: 0xB000 * 16 is physical 0xB0000.
  ScreenBuffer[0] = 0x0741;
  FlushScreen();
  EXPECT_EQ(host::ReadWord(0xB0000), 0x0741);
  StopVideo();
}

std::vector<uint8_t> TestFont(uint8_t Height) {
  std::vector<uint8_t> Font(256 * Height);
  // I * 7 alone repeats every 256 bytes, which would make glyphs 0 and 16 of a 16-line font equal.
  // Adding I / 256 starts them with 0 and 1, so a glyph stored at the wrong character shows up.
  for (size_t I = 0; I < Font.size(); ++I) Font[I] = uint8_t(I * 7 + I / 256);
  return Font;
}

// A failed ASSERT here leaves only this helper; the calling test goes on.
void ExpectFontStored(const std::vector<uint8_t>& Font, uint8_t Height) {
  ASSERT_EQ(host::FontHeight(0), Height);
  for (int Code = 0; Code < 256; ++Code) {
    ASSERT_EQ(std::memcmp(host::FontGlyph(0, uint8_t(Code)), &Font[Code * Height], Height), 0) << "glyph " << Code;
  }
}

TEST(VideoStart, FallsBackToMode3BeforeTakingTheFontAndPalette) {
  Build(ScreenMachine(80, 24));
  const std::vector<uint8_t> Font = TestFont(16);
  // The glyphs need a block of their own: StartVideo checks its size with GetBlockSize, and
  // StopVideo frees it.
  cfgFont = {static_cast<uint8_t*>(AllocBlock(int32_t(Font.size()))), 16};
  std::memcpy(cfgFont.Glyphs, Font.data(), Font.size());
  uint8_t Palette[48];
  for (int I = 0; I < 48; ++I) Palette[I] = uint8_t(I + 10);
  cfgPalette = Palette;
  TVideoTrace Trace;
  StartVideo();
  EXPECT_EQ(Trace.ModeSets(), 1);
  EXPECT_EQ(ScreenHeight, 25);
  ExpectFontStored(Font, 16);
  for (int I = 0; I < 16; ++I) {
    // Text colours go through the map: colour 6 is in register 0x14 and colour 8 in 0x38.
    const host::TDacColour Colour = host::GetDac(DacIndexMap[I]);
    EXPECT_EQ(Colour.Red, Palette[I * 3]) << I;
    EXPECT_EQ(Colour.Blue, Palette[I * 3 + 2]) << I;
  }
  // The main program clears neither: the saved mode comes back and the font block goes.
  StopVideo();
  // The second mode set comes from StopVideo, which still finds a configured font and returns to
  // the mode saved at the start.
  EXPECT_EQ(Trace.ModeSets(), 2);
  EXPECT_EQ(Trace.Calls.back().AL(), 3);
  EXPECT_EQ(cfgFont.Glyphs, nullptr);
  EXPECT_EQ(host::FontHeight(0), 0);
}

TEST(VideoFont, TallFontWithASmallTransferBufferArrivesWholeAndNothingElseIsWritten) {
  Build(ScreenMachine(80, 25, 4096));
  ASSERT_EQ(TransferBufferSize, 4096u);
  const uint32_t After = host::Physical(TransferBufferSegment, TransferBufferRmOffset) + TransferBufferSize;
  // Sent in one piece, the font would run 4864 - 4096 = 768 bytes past the buffer, well inside
  // these 1024 marked bytes. LoadFont instead sends 215 glyphs (4085 bytes), then 41 from
  // character 215 on.
  for (uint32_t I = 0; I < 1024; ++I) host::WriteByte(After + I, 0x5A);
  const std::vector<uint8_t> Font = TestFont(19);  // 4864 bytes
  LoadFont(Font.data(), 19);
  ExpectFontStored(Font, 19);
  for (uint32_t I = 0; I < 1024; ++I) ASSERT_EQ(host::ReadByte(After + I), 0x5A) << "byte " << I << " past the buffer";
}

TEST(VideoPalette, MappedRegistersOnlyAndTheVgaDefaultsBeforeStartVideo) {
  Build(ScreenMachine(80, 25));
  uint8_t Palette[48];
  ASSERT_TRUE(ReadPalette16(Palette));
  const uint8_t kDefaults[][3] = {{0, 0, 0}, {0, 0, 42}, {42, 21, 0}, {63, 63, 63}};
  const int kColours[] = {0, 1, 6, 15};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(std::memcmp(Palette + kColours[I] * 3, kDefaults[I], 3), 0) << kColours[I];
  // WritePalette16 writes all 256 registers back, so one outside the map keeps its colour only
  // because the whole DAC was read first.
  const host::TDacColour Unmapped = host::GetDac(0x06);
  // Gives 63 down to 16, within the DAC's six bits, so the values read back unchanged.
  for (int I = 0; I < 48; ++I) Palette[I] = uint8_t(63 - I);
  ASSERT_TRUE(WritePalette16(Palette));
  uint8_t Back[48];
  ASSERT_TRUE(ReadPalette16(Back));
  EXPECT_EQ(std::memcmp(Back, Palette, 48), 0);
  EXPECT_EQ(host::GetDac(0x06).Green, Unmapped.Green) << "a register no text colour shows";
  uint8_t Red, Green, Blue;
  SetDacRegister(0x40, 1, 2, 3);
  GetDacRegister(0x40, Red, Green, Blue);
  // Two decimal digits per channel let one comparison catch swapped channels.
  EXPECT_EQ(Red * 10000 + Green * 100 + Blue, 10203);
}

TEST(VideoPalette, AFailedDacReadCopiesNothingBack) {
  host::TMachine Machine = ScreenMachine(80, 25);
  Machine.Extender.Faults.push_back({0x0300, 1, true, 0});
  Build(Machine);
  uint8_t Buffer[48];
  // ReadDacBlock copies out of the transfer buffer only after the BIOS call succeeds, so the
  // filling must survive a failure.
  std::memset(Buffer, 0xCC, sizeof Buffer);
  EXPECT_FALSE(ReadDacBlock(Buffer, 0, 16));
  EXPECT_EQ(Buffer[0], 0xCC);
  EXPECT_EQ(Buffer[47], 0xCC);
  const host::TDacColour Before = host::GetDac(0x01);
  EXPECT_FALSE(WritePalette16(Buffer)) << "without the DAC's contents nothing is written back";
  EXPECT_EQ(host::GetDac(0x01).Blue, Before.Blue);
}

TEST(VideoStop, RestoresTheCursorAndKeepsAUserFontTheProgramLetGo) {
  Build(ScreenMachine(80, 25));
  host::WriteWord(host::kBdaCursorShape, 0x0D0E);
  const std::vector<uint8_t> Font = TestFont(14);
  cfgFont = {static_cast<uint8_t*>(AllocBlock(int32_t(Font.size()))), 14};
  std::memcpy(cfgFont.Glyphs, Font.data(), Font.size());
  StartVideo();
  // The main program takes the font over before the end: it stays in effect.
  uint8_t* Glyphs = cfgFont.Glyphs;
  // With font and palette both unset, StopVideo sets no mode, which would drop the loaded font.
  // The block now belongs to the test, which frees it at the end.
  cfgFont = {nullptr, 0};
  TVideoTrace Trace;
  StopVideo();
  EXPECT_EQ(Trace.ModeSets(), 0);
  EXPECT_EQ(host::FontHeight(0), 14);
  EXPECT_EQ(BiosCursorShape(), 0x0D0E);
  EXPECT_EQ(BiosCursorPos(), 24 << 8) << "column 0 of the last row";
  FreeBlock(Glyphs);
}

TEST(VideoCursor, MovesWhileHiddenAreRecordedAndShownLater) {
  Build(ScreenMachine(80, 25));
  host::WriteWord(host::kBdaCursorShape, 0x0607);
  StartVideo();
  EXPECT_EQ(BiosCursorPos(), 25 << 8) << "hidden one row below the screen";
  MoveTextCursor({5, 3});
  EXPECT_EQ(BiosCursorPos(), 25 << 8);
  EXPECT_EQ(TextCursorPos, 0x0305);
  // Changes the BIOS shape behind the program's back, so ShowTextCursor must set the shape
  // StartVideo saved as well as the position.
  host::WriteWord(host::kBdaCursorShape, 0x2000);
  ShowTextCursor();
  EXPECT_EQ(BiosCursorPos(), 0x0305);
  EXPECT_EQ(BiosCursorShape(), 0x0607);
  EXPECT_TRUE(host::CursorState().Visible);
  MoveTextCursor({79, 24});
  // Row 24 is 0x18 and column 79 is 0x4F. A shown cursor moves at once.
  EXPECT_EQ(BiosCursorPos(), 0x184F);
  HideTextCursor();
  // The second call returns early. Hiding leaves TextCursorPos alone, so a later show can return
  // there.
  HideTextCursor();
  EXPECT_EQ(BiosCursorPos(), 25 << 8);
  EXPECT_EQ(TextCursorPos, 0x184F);
  StopVideo();
}

}  // namespace

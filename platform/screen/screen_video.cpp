#include <cstring>

#include "platform/cpu.h"
#include "platform/dos/realmode.h"
#include "platform/memblock.h"
#include "platform/screen/bios_console.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_internal.h"
#include "platform/screen/video_config.h"

uint8_t SavedVideoMode = 3;
uint16_t TextCursorPos = 0;
bool TextCursorShown = false;
uint16_t TextCursorShape = 0;
uint16_t SavedCursorPos = 0;
uint16_t SavedCursorShape = 0;
const uint8_t DacIndexMap[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

TFontConfig cfgFont = {nullptr, 0};
uint8_t* cfgPalette = nullptr;

namespace {

constexpr uint8_t VideoInt = 0x10;
constexpr int32_t DacRegisters = 256;
constexpr uint16_t GraphicsIndexPort = 0x3CE;
constexpr uint16_t GraphicsDataPort = 0x3CF;
constexpr uint8_t GraphicsMiscRegister = 6;

struct TVideoMode {
  uint8_t Mode;
  int32_t Columns;
};

TVideoMode QueryVideoMode() {
  TRealModeRegs Regs{};
  Regs.SetAX(0x0F00);
  ProtModeInt(VideoInt, Regs);
  return {Regs.AL(), Regs.AH()};
}

int32_t BiosRows() { return *RealModePointer(0x40, 0x84) + 1; }

uint16_t SegmentFromMemoryMap() {
  const bool State = SaveInterruptState();
  OutPort8(GraphicsIndexPort, GraphicsMiscRegister);
  const uint8_t Misc = InPort8(GraphicsDataPort);
  RestoreInterruptState(State);
  switch (Misc >> 2 & 3) {
    case 2: return 0xB000;
    case 3: return 0xB800;
    default: return 0xA000;
  }
}

void UseTextMode3() {
  BiosSetVideoMode(3);
  ScreenWidth = 80;
  ScreenHeight = 25;
  VideoRowStride = 80;
  VideoSegment = 0xB800;
}

// The configured font, when its block really holds 256 glyphs of a height the BIOS takes.
bool ConfiguredFontUsable() {
  return cfgFont.Glyphs && cfgFont.Height >= 8 && cfgFont.Height <= 19 &&
         GetBlockSize(cfgFont.Glyphs) >= 256 * int32_t(cfgFont.Height);
}

void ApplyConfiguredLook() {
  if (cfgPalette) WritePalette16(cfgPalette);
  if (ConfiguredFontUsable()) LoadFont(cfgFont.Glyphs, cfgFont.Height);
}

// Takes the columns the hardware reports now. More than 132 are shown as 132, and video memory
// keeps the hardware's row stride: the column count of the BIOS data area, which a BIOS that
// reports at most 132 columns keeps at the real width.
void TakeColumns(int32_t Columns) {
  const uint8_t* Bda = RealModePointer(0x40, 0x4A);
  int32_t Stride = Bda[0] | Bda[1] << 8;
  if (Stride < Columns) Stride = Columns;
  VideoRowStride = Stride > 255 ? 255 : Stride;
  ScreenWidth = Columns > MaxTextColumns ? MaxTextColumns : Columns;
  ScreenHeight = BiosRows();
}

bool ScreenTooSmall() { return ScreenWidth < 80 || ScreenHeight < 25; }

void AllocateScreenBuffers() {
  const int32_t Bytes = ScreenWidth * ScreenHeight * 2;
  ScreenBuffer = static_cast<TCell*>(AllocZeroBlock(Bytes));
  ShadowBuffer = static_cast<TCell*>(AllocBlock(Bytes));
  if (!ScreenBuffer || !ShadowBuffer) {
    FreeBlock(ScreenBuffer);
    FreeBlock(ShadowBuffer);
    return;
  }
  // The shadow starts as what video memory holds, so the first flush rewrites what differs.
  for (int32_t Row = 0; Row < ScreenHeight; ++Row) {
    const uint32_t Linear = uint32_t(VideoSegment) * 16 + uint32_t(Row * VideoRowStride) * 2;
    TCell* Dest = ShadowBuffer + Row * ScreenWidth;
    if (!CopyFromRealMode((Linear >> 4) << 16 | (Linear & 15), Dest, uint32_t(ScreenWidth) * 2)) {
      std::memset(Dest, 0xFF, size_t(ScreenWidth) * 2);
    }
  }
}

bool CallVideoWithBuffer(TRealModeRegs& Regs) {
  Regs.ES = TransferBufferSegment;
  return CallRealModeInt(VideoInt, Regs);
}

}  // namespace

void StartVideo() {
  const TVideoMode Found = QueryVideoMode();
  SavedVideoMode = Found.Mode;
  TakeColumns(Found.Columns);
  // Too small a screen becomes mode 3 first, so that the mode set does not undo the font
  // and palette taken next.
  bool Mode3 = ScreenTooSmall();
  if (Mode3) UseTextMode3();
  if (cfgPalette || cfgFont.Glyphs) {
    ApplyConfiguredLook();
    TakeColumns(QueryVideoMode().Columns);
    if (ScreenTooSmall()) {
      // The font left too few rows: the screen is used without it.
      UseTextMode3();
      if (cfgPalette) WritePalette16(cfgPalette);
      Mode3 = true;
    }
  }
  VideoSegment = Mode3 ? 0xB800 : SegmentFromMemoryMap();
  SetBlinkMode(0);
  FreeBlock(ScreenBuffer);
  FreeBlock(ShadowBuffer);
  AllocateScreenBuffers();
  ResetScreenUpdates();
  BiosGetCursor(SavedCursorPos, SavedCursorShape);
  TextCursorPos = SavedCursorPos;
  TextCursorShape = SavedCursorShape;
  TextCursorShown = true;
  HideTextCursor();
}

void StopVideo() {
  if (ShadowBuffer) {
    FreeBlock(ScreenBuffer);
    FreeBlock(ShadowBuffer);
  }
  ResetScreenUpdates();
  BiosSetCursorShape(SavedCursorShape);
  BiosSetCursorPos(uint16_t((ScreenHeight - 1) << 8));
  if (cfgFont.Glyphs || cfgPalette) {
    // The saved mode brings back the BIOS font and palette.
    FreeBlock(cfgFont.Glyphs);
    cfgFont.Height = 0;
    BiosSetVideoMode(SavedVideoMode);
  }
}

void LoadFont(const uint8_t* Glyphs, uint8_t Height) {
  if (!Glyphs) {
    TRealModeRegs Regs{};
    Regs.SetAX(0x1110);
    Regs.SetBX(uint16_t(Height << 8));
    CallVideoWithBuffer(Regs);
    return;
  }
  if (Height == 0 || TransferBufferSize < Height) return;
  // A tall font is larger than a small transfer buffer: it goes in pieces of whole glyphs,
  // each loaded at its first character.
  const int32_t PerCall = int32_t(TransferBufferSize / Height) < 256 ? int32_t(TransferBufferSize / Height) : 256;
  for (int32_t First = 0; First < 256; First += PerCall) {
    const int32_t Count = 256 - First < PerCall ? 256 - First : PerCall;
    if (!CopyToDosBuffer(0, Glyphs + First * Height, uint32_t(Count * Height))) return;
    TRealModeRegs Regs{};
    Regs.SetAX(0x1110);
    Regs.SetBX(uint16_t(Height << 8));
    Regs.SetCX(uint16_t(Count));
    Regs.SetDX(uint16_t(First));
    Regs.SetBP(TransferBufferRmOffset);
    if (!CallVideoWithBuffer(Regs)) return;
  }
}

bool ReadDacBlock(uint8_t* Buffer, int32_t First, int32_t Count) {
  if (!Buffer || First < 0 || Count <= 0 || First + Count > DacRegisters || uint32_t(Count) * 3 > TransferBufferSize) {
    return false;
  }
  TRealModeRegs Regs{};
  Regs.SetAX(0x1017);
  Regs.SetBX(uint16_t(First));
  Regs.SetCX(uint16_t(Count));
  Regs.SetDX(TransferBufferRmOffset);
  if (!CallVideoWithBuffer(Regs)) return false;
  return CopyFromDosBuffer(0, Buffer, uint32_t(Count) * 3);
}

bool WriteDacBlock(const uint8_t* Buffer, int32_t First, int32_t Count) {
  if (!Buffer || First < 0 || Count <= 0 || First + Count > DacRegisters ||
      !CopyToDosBuffer(0, Buffer, uint32_t(Count) * 3)) {
    return false;
  }
  TRealModeRegs Regs{};
  Regs.SetAX(0x1012);
  Regs.SetBX(uint16_t(First));
  Regs.SetCX(uint16_t(Count));
  Regs.SetDX(TransferBufferRmOffset);
  return CallVideoWithBuffer(Regs);
}

bool WritePalette16(const uint8_t* Palette) {
  uint8_t Dac[DacRegisters * 3];
  // Without the DAC's present contents there is nothing sound to write back.
  if (!Palette || !ReadDacBlock(Dac, 0, DacRegisters)) return false;
  for (int I = 0; I < 16; ++I) std::memcpy(Dac + DacIndexMap[I] * 3, Palette + I * 3, 3);
  return WriteDacBlock(Dac, 0, DacRegisters);
}

bool ReadPalette16(uint8_t* Palette) {
  uint8_t Dac[DacRegisters * 3];
  if (!Palette || !ReadDacBlock(Dac, 0, DacRegisters)) return false;
  for (int I = 0; I < 16; ++I) std::memcpy(Palette + I * 3, Dac + DacIndexMap[I] * 3, 3);
  return true;
}

void SetDacRegister(uint8_t Index, uint8_t Red, uint8_t Green, uint8_t Blue) {
  TRealModeRegs Regs{};
  Regs.SetAX(0x1010);
  Regs.SetBX(Index);
  Regs.SetDH(Red);
  Regs.SetCH(Green);
  Regs.SetCL(Blue);
  ProtModeInt(VideoInt, Regs);
}

void GetDacRegister(uint8_t Index, uint8_t& Red, uint8_t& Green, uint8_t& Blue) {
  TRealModeRegs Regs{};
  Regs.SetAX(0x1015);
  Regs.SetBX(Index);
  ProtModeInt(VideoInt, Regs);
  Red = Regs.DH();
  Green = Regs.CH();
  Blue = Regs.CL();
}

void SetBlinkMode(uint8_t Mode) { BiosSetBlink(Mode); }

void ShowTextCursor() {
  if (TextCursorShown) return;
  BiosSetCursorShape(TextCursorShape);
  BiosSetCursorPos(TextCursorPos);
  TextCursorShown = true;
}

void HideTextCursor() {
  if (!TextCursorShown) return;
  // One row below the screen: the BIOS then shows no cursor.
  BiosSetCursorPos(uint16_t(ScreenHeight << 8));
  TextCursorShown = false;
}

void MoveTextCursor(TCellPoint Pos) {
  const uint16_t Word = uint16_t((Pos.Y & 0xFF) << 8 | (Pos.X & 0xFF));
  if (Word != TextCursorPos && TextCursorShown) BiosSetCursorPos(Word);
  TextCursorPos = Word;
}

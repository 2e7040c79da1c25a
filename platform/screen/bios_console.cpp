/*
 * Wraps BIOS video, keyboard and timing services in small functions. Each one packs its arguments
 * into registers, issues the interrupt through CallBios and takes any result from the returned
 * record. Clearing functions read the screen size from the BIOS data area at the time of the call.
 * The one piece of state kept here is the second half of an extended key, which BiosReadChar hands
 * out on its next call.
 */
#include "platform/screen/bios_console.h"

#include "platform/cpu.h"
#include "platform/dos/realmode.h"

uint8_t PendingScanCode = 0;

namespace {

constexpr uint8_t VideoInt = 0x10;
constexpr uint8_t SystemInt = 0x15;
constexpr uint8_t KeyboardInt = 0x16;

// Registers not given are zero on entry, so page 0 is used wherever BX is left out.
TRealModeRegs CallBios(uint8_t IntNo, uint16_t AX, uint16_t BX = 0, uint16_t CX = 0, uint16_t DX = 0) {
  TRealModeRegs Regs{};
  Regs.SetAX(AX);
  Regs.SetBX(BX);
  Regs.SetCX(CX);
  Regs.SetDX(DX);
  ProtModeInt(IntNo, Regs);
  return Regs;
}

uint8_t BdaByte(uint16_t Offset) { return *RealModePointer(0x40, Offset); }

uint16_t BdaWord(uint16_t Offset) {
  const uint8_t* P = RealModePointer(0x40, Offset);
  return uint16_t(P[0] | P[1] << 8);
}

}  // namespace

void BiosSetCursorPos(uint16_t Pos) { CallBios(VideoInt, 0x0200, 0x0000, 0, Pos); }

void BiosSetCursorShape(uint16_t Shape) { CallBios(VideoInt, 0x0100, 0, Shape); }

void BiosGetCursor(uint16_t& Pos, uint16_t& Shape) {
  const TRealModeRegs Regs = CallBios(VideoInt, 0x0300, 0x0000);
  Pos = Regs.DX();
  Shape = Regs.CX();
}

// The cast to uint8_t keeps a character of 80h or above from being sign-extended into AH, the
// function number.
void BiosWriteChar(char Ch) { CallBios(VideoInt, uint16_t(0x0E00 | uint8_t(Ch))); }

void BiosWriteText(const char* Text) {
  if (!Text) return;
  for (int I = 0; I < 255 && Text[I] != 0; ++I) BiosWriteChar(Text[I]);
}

// Column 10, row 5 becomes 0x0409.
void BiosGotoXY(uint8_t Column, uint8_t Row) {
  BiosSetCursorPos(uint16_t(uint8_t(Row - 1) << 8 | uint8_t(Column - 1)));
}

uint16_t BiosGetCursorPos() { return CallBios(VideoInt, 0x0300, 0x0000).DX(); }

// The zero flag is set when no key waits. The key stays in the BIOS buffer, so BiosReadKeyWord can
// still fetch it.
bool BiosKeyPressed() { return !CallBios(KeyboardInt, 0x0100).Zero(); }

bool BiosReadKeyIfAny(uint16_t& Key) {
  if (!BiosKeyPressed()) return false;
  Key = BiosReadKeyWord();
  return true;
}

uint16_t BiosReadKeyWord() { return CallBios(KeyboardInt, 0x0000).AX(); }

char BiosReadChar() {
  if (PendingScanCode != 0) {
    const char Scan = char(PendingScanCode);
    PendingScanCode = 0;
    return Scan;
  }
  const uint16_t Key = BiosReadKeyWord();
  // A zero character marks an extended key: F1 arrives as 0x3B00, so this call returns 0 and the
  // next returns 3Bh without asking the BIOS.
  if ((Key & 0xFF) == 0) PendingScanCode = uint8_t(Key >> 8);
  return char(Key & 0xFF);
}

char BiosReadKey() { return BiosReadChar(); }

void BiosSetVideoMode(uint8_t Mode) { CallBios(VideoInt, Mode); }

void BiosSetBlink(uint8_t Blink) { CallBios(VideoInt, 0x1003, Blink); }

void BiosDelay(uint16_t Milliseconds) {
  // 1500 ms is 1500000 = 0x16E360, passed as CX = 0x0016 and DX = 0xE360. The largest argument
  // gives 65535000, which fits 32 bits.
  const uint32_t Microseconds = uint32_t(Milliseconds) * 1000;
  CallBios(SystemInt, 0x8600, 0, uint16_t(Microseconds >> 16), uint16_t(Microseconds));
}

void BiosScrollUp(uint16_t UpperLeft, uint16_t LowerRight, uint8_t Lines) {
  CallBios(VideoInt, uint16_t(0x0600 | Lines), 0x0700, UpperLeft, LowerRight);
}

void BiosClearScreen() {
  // Offset 84h holds the number of rows less one, so it is used as the last row unchanged, while
  // the column count needs the - 1.
  const uint8_t LastRow = BdaByte(0x84);
  const uint16_t Columns = BdaWord(0x4A);
  BiosScrollUp(0, uint16_t(LastRow << 8 | uint8_t(Columns - 1)), 0);
  BiosSetCursorPos(0);
}

void BiosClearToEol() {
  const uint16_t Pos = BiosGetCursorPos();
  const uint16_t Columns = BdaWord(0x4A);
  // Lines = 0 blanks the whole window, here from the cursor to the last column of its row.
  BiosScrollUp(Pos, uint16_t((Pos & 0xFF00) | uint8_t(Columns - 1)), 0);
}

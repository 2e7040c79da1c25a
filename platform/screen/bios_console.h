// The BIOS console: video, keyboard and system services issued as protected-mode interrupts
// (the extender passes them down; no buffers are involved).
#pragma once

#include <cstdint>

// Position word: row << 8 | column, page 0. Shape word: start line << 8 | end line; bit 5 of
// the start line hides the cursor.
void BiosSetCursorPos(uint16_t Pos);
void BiosSetCursorShape(uint16_t Shape);
void BiosGetCursor(uint16_t& Pos, uint16_t& Shape);

// The rest of the console kit.
extern uint8_t PendingScanCode;

void BiosWriteChar(char Ch);
void BiosWriteText(const char* Text);
void BiosGotoXY(uint8_t Column, uint8_t Row);  // 1-based
uint16_t BiosGetCursorPos();
bool BiosKeyPressed();
bool BiosReadKeyIfAny(uint16_t& Key);  // scan code high, character low
uint16_t BiosReadKeyWord();
char BiosReadChar();
char BiosReadKey();
void BiosSetVideoMode(uint8_t Mode);
void BiosSetBlink(uint8_t Blink);
void BiosDelay(uint16_t Milliseconds);
void BiosScrollUp(uint16_t UpperLeft, uint16_t LowerRight, uint8_t Lines);
void BiosClearScreen();
void BiosClearToEol();

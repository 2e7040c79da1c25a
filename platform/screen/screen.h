// The text screen: cells, the off-screen buffer and its flush to video memory, UI text
// measuring, the hardware text cursor and the video mode.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"

// A cell: character (code page 866) in the low byte, attribute in the high byte (foreground in
// the low nibble, background in the high nibble; blinking is off, so bit 7 is a bright
// background).
using TCell = uint16_t;

constexpr uint8_t BlankChar = 0x20;
// The most characters one text row takes.
constexpr int32_t MaxTextColumns = 132;
// An attribute word with this bit keeps each cell's background and sets only the foreground.
constexpr uint32_t KeepBackgroundAttr = 0x100;

// Control characters of UI texts: CR ends a line, 03h at the start of a line centres it,
// '&' marks the hot letter.
constexpr char TextLineEnd = '\r';
constexpr char TextCentre = '\x03';
constexpr char TextHotMark = '&';

// MeasureText flags.
constexpr uint16_t mtSkipHotMarks = 1;   // '&' characters are not counted
constexpr uint16_t mtBreakAtBlanks = 2;  // a blank outside double quotes is a break point
constexpr uint16_t mtWrapLines = 4;      // lines end at CR and wrap when wider than the width

// Screen state.
extern int32_t ScreenWidth;    // 80..132
extern int32_t ScreenHeight;   // 25 or more
extern uint16_t VideoSegment;  // B800h, B000h or A000h
// Cells from one row of video memory to the next: the hardware column count, which is more
// than ScreenWidth in a mode wider than 132 columns.
extern int32_t VideoRowStride;
extern TCell* ScreenBuffer;  // sized block, ScreenWidth x ScreenHeight cells, row-major
extern TCell* ShadowBuffer;  // what video memory holds; nullptr outside StartVideo..StopVideo
extern int32_t ScreenUpdateDepth;
extern TCellRect DirtyRect;
extern TCellRect FlushRect;
extern uint8_t SavedVideoMode;
extern uint16_t TextCursorPos;  // row << 8 | column
extern bool TextCursorShown;
extern uint16_t TextCursorShape;  // BIOS shape: start line << 8 | end line
extern uint16_t SavedCursorPos;
extern uint16_t SavedCursorShape;
// The DAC register of each text colour 0..15.
extern const uint8_t DacIndexMap[16];

// Cell rows: write into the caller's cells; no screen update, no clipping.
void FillCells(TCell* Cells, uint8_t Ch, uint16_t Attr, int32_t Count);
// Count -1 is the text's length; at most 132 characters, never past the text's NUL.
void PutTextCells(TCell* Cells, const char* Text, int32_t Count, uint16_t Attr);
// Str: length byte, then the characters.
void PutStrCells(TCell* Cells, const uint8_t* Str, uint16_t Attr);
void PutBytesCells(TCell* Cells, const uint8_t* Bytes, uint16_t Attr, uint32_t Count);

// UI text measuring.
void MeasureText(const char* Text, uint16_t Flags, int32_t Width, int32_t& Widest, int32_t& Lines);
// The index at which the first line ends; Length 0 or less is the text's length.
int32_t FindLineBreak(const char* Text, int32_t Length, bool Hot, int32_t Width, int32_t& Columns, bool& OutsideQuotes);
int32_t HotTextWidth(const char* Text);
int32_t FindLineBreakStr(const uint8_t* Str, bool Hot, int32_t Width, int32_t& Columns, bool& OutsideQuotes);

// Screen-buffer primitives. Each is one screen update over what it changes. They do not clip:
// a rectangle that leaves the screen is a caller's error, refused (and asserted in debug builds).
void ScreenCopyRect(const TCellRect& Source, int32_t DestX, int32_t DestY);
void ScreenFillRect(const TCellRect& Rect, uint8_t Attr);
void ScreenSetAttr(const TCellRect& Rect, uint8_t Attr);
void ScreenPutCells(const TCellRect& Rect, int32_t SourcePitch, const TCell* Source);
void ScreenWriteText(int32_t X, int32_t Y, const TCellRect& Clip, const char* Text, int32_t Length, uint32_t Attr);
// Attrs: low word normal, high word hot.
void ScreenWriteHotText(int32_t X, int32_t Y, const TCellRect& Clip, const char* Text, int32_t Length, uint32_t Attrs);
void ScreenRepeatText(const TCellRect& Rect, const char* Text, uint8_t Attr);
void ScreenWriteStr(int32_t X, int32_t Y, const TCellRect& Clip, const uint8_t* Str, uint32_t Attr);
void ScreenWriteHotStr(int32_t X, int32_t Y, const TCellRect& Clip, const uint8_t* Str, uint32_t Attrs);

// Screen updates nest; changes reach video memory when the outermost one ends.
void BeginScreenUpdate(const TCellRect& Rect);
void EndScreenUpdate();
// Outside an update it examines the whole screen.
void FlushScreen();

// The hardware text cursor.
void ShowTextCursor();
void HideTextCursor();
void MoveTextCursor(TCellPoint Pos);

// Video mode, font and palette.
void StartVideo();
void StopVideo();
// Glyphs: 256 x Height bytes, or nullptr.
void LoadFont(const uint8_t* Glyphs, uint8_t Height);
// 16 entries of red, green, blue (6-bit DAC values) for the text colours 0..15.
bool WritePalette16(const uint8_t* Palette);
bool ReadPalette16(uint8_t* Palette);
// Count registers of 3 bytes from First; the read fills Buffer only when the call succeeded.
bool ReadDacBlock(uint8_t* Buffer, int32_t First, int32_t Count);
bool WriteDacBlock(const uint8_t* Buffer, int32_t First, int32_t Count);
void SetDacRegister(uint8_t Index, uint8_t Red, uint8_t Green, uint8_t Blue);
void GetDacRegister(uint8_t Index, uint8_t& Red, uint8_t& Green, uint8_t& Blue);
// 0: 16 background colours, no blinking.
void SetBlinkMode(uint8_t Mode);

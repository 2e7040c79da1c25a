// What the one-line inputs (value input, hex bytes input) share: their colours, painting a
// line of text with the cursor in it, and the end of every key they handle.
#pragma once

#include <cstdint>

#include "ui/view.h"

// Colours: backgrounds and foregrounds.
constexpr uint8_t InputBackground = 8;
constexpr uint8_t InputDisabledBackground = 7;
constexpr uint8_t InputForeground = 0x0F;
constexpr uint8_t InputModifiedForeground = 0x0E;
constexpr uint8_t InputDisabledForeground = 0x00;

// The client area in the input's background, Length characters of Text from its left edge
// (white, yellow while Modified, black on grey while disabled), the cursor at CursorColumn.
void DrawInputLine(TView& Input, TDrawRegion& Region, const char* Text, int32_t Length, int32_t CursorColumn,
                   bool Modified);
// After a handled key: repaints when the text changed or the line scrolled, else moves only
// the cursor; an edit is reported to the owner at once (cmdInputChanged).
void EndInputKey(TView& Input, bool Edited, bool Scrolled, int32_t CursorColumn);
// A pasted line end or Tab, which a one-line input drops (consumed) rather than let it press a
// button or move the focus; true when Event was one.
bool DropPastedControl(TView& Input, TEventRecord& Event);
// The client area's width, 0 when it has none.
int32_t InputWidth(TView& Input);

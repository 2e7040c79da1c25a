// Text lines over file handles.
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"

// WriteTextLine writes Text and CR LF, true only when every byte went out.
bool WriteTextLine(uint16_t Handle, const char* Text);
// Reads through the caller's ReadBuffer of Size bytes and its Remaining counter (0 before the
// first call). Line holds Size + 1 bytes. A line ends at CR, NUL, CR LF, NUL LF, 1Ah or after
// Size characters; a lone LF belongs to the line. False when no line is left.
bool ReadTextLine(uint16_t Handle, char* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining);
// The same for length-prefixed lines (Line[0] the length, 256 bytes): a line ends after
// min(Size, 255) characters.
bool ReadTextLineShort(uint16_t Handle, uint8_t* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining);
bool WriteTextLineShort(uint16_t Handle, const uint8_t* Line);

// The number base of the editor's position dialogs (Open sectors, Goto object offset): one
// choice for the whole run, so the next dialog opens in the base the last one was left in.
#pragma once

#include <cstdint>

class TValueInput;

// True shows the numbers of the editor's position dialogs in decimal, false in hexadecimal.
extern bool DecimalSectorNumbers;

// The longest range text format BaseFormat copies.
constexpr int32_t BaseFormatMax = 64;

// Format with its d conversions of sized values (%ld, %hd, %Id) turned into x while the base
// is hexadecimal; Into holds BaseFormatMax + 1 bytes.
void BaseFormat(char* Into, const char* Format);
// The value input format of a value of Size bytes (2, 4 or 8) in the current base.
const char* ValueFormatForBase(uint8_t Size);
// Input shown again in the current base: its value read with its old format, written back
// with the new one. A text that does not parse is left as it is.
void ApplyBaseToInput(TValueInput& Input);

// Hot letters: the character after a single '&' in a caption. A key matches it by its scan
// code, so that a letter works in either keyboard layout.
#pragma once

#include <cstdint>

// The hot letter of Text ("&&" is a plain '&'); 0 when there is none.
uint8_t HotLetterOf(const char* Text);
// Text has a hot letter and it sits on the key ScanCode.
bool HotLetterOnKey(const char* Text, uint8_t ScanCode);

/*
 * Finds a caption's hot letter and compares its key with a scan code.
 */
#include "ui/hot_letter.h"

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"

uint8_t HotLetterOf(const char* Text) {
  if (Text == nullptr) return 0;
  for (const char* C = Text; *C != 0; ++C) {
    if (*C != TextHotMark) continue;
    // A lone mark at the end yields the terminating zero, thus no letter.
    if (C[1] != TextHotMark) return uint8_t(C[1]);
    ++C;  // "&&"
  }
  return 0;
}

bool HotLetterOnKey(const char* Text, uint8_t ScanCode) {
  const uint8_t Letter = HotLetterOf(Text);
  return Letter != 0 && ScanCode != 0 && ScanCodeForChar(Letter) == ScanCode;
}

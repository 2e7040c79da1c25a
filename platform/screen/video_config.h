// The configured font and palette that StartVideo takes over; the configuration reader fills
// them before StartVideo, the main program clears them before StopVideo.
#pragma once

#include <cstdint>

struct TFontConfig {
  uint8_t* Glyphs;  // sized block of 256 x Height bytes, or nullptr: no user font
  uint8_t Height;   // 8..19
};

extern TFontConfig cfgFont;
// 48 bytes (red, green, blue for the text colours 0..15), or nullptr.
extern uint8_t* cfgPalette;

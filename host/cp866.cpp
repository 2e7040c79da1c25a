/*
 * Turns a Unicode code point into its CP866 byte, searching kCp866High for the upper half; c stays
 * untouched when there is none.
 */
#include "host/cp866.h"

namespace host {

bool UnicodeToCp866(uint32_t u, uint8_t& c) {
  if (u < 0x80) return c = uint8_t(u), true;
  for (int i = 0; i < 128; ++i) {
    if (kCp866High[i] == u) return c = uint8_t(0x80 + i), true;
  }
  return false;
}

}  // namespace host

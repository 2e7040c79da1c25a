// Code page 866 to UTF-8.
#include "platform/text/cp866.h"

// Each character is encoded into a small local array first and copied only once its full length is
// known, so Dest never holds part of a sequence.
size_t Cp866ToUtf8(const char* Text, size_t Len, char* Dest, size_t DestSize) {
  size_t Out = 0;
  for (size_t i = 0; i < Len; i++) {
    const char32_t Code = Cp866ToUnicode(static_cast<uint8_t>(Text[i]));
    uint8_t Bytes[3];
    size_t Count;
    if (Code < 0x80) {
      Bytes[0] = static_cast<uint8_t>(Code);
      Count = 1;
    } else if (Code < 0x800) {
      Bytes[0] = static_cast<uint8_t>(0xC0 | (Code >> 6));
      Bytes[1] = static_cast<uint8_t>(0x80 | (Code & 0x3F));
      Count = 2;
    } else {  // the table holds nothing beyond the basic plane
      // U+2591 gives E2 96 91.
      Bytes[0] = static_cast<uint8_t>(0xE0 | (Code >> 12));
      Bytes[1] = static_cast<uint8_t>(0x80 | ((Code >> 6) & 0x3F));
      Bytes[2] = static_cast<uint8_t>(0x80 | (Code & 0x3F));
      Count = 3;
    }
    // Out never exceeds DestSize, so the unsigned subtraction cannot wrap.
    if (DestSize - Out < Count) break;
    for (size_t k = 0; k < Count; k++) Dest[Out++] = static_cast<char>(Bytes[k]);
  }
  return Out;
}

// UTF-16 names as UTF-8: the names a volume holds as the host prints and compares them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Count UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
inline std::string Utf16ToUtf8(const uint16_t* Units, size_t Count) {
  std::string s;
  for (size_t i = 0; i < Count; i++) {
    uint32_t u = Units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < Count && Units[i + 1] >= 0xDC00 && Units[i + 1] < 0xE000)
      u = 0x10000 + ((u - 0xD800) << 10) + (Units[++i] - 0xDC00);
    else if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    if (u < 0x80) {
      s += char(u);
    } else if (u < 0x800) {
      s += char(0xC0 | u >> 6);
      s += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      s += char(0xE0 | u >> 12);
      s += char(0x80 | ((u >> 6) & 0x3F));
      s += char(0x80 | (u & 0x3F));
    } else {
      s += char(0xF0 | u >> 18);
      s += char(0x80 | ((u >> 12) & 0x3F));
      s += char(0x80 | ((u >> 6) & 0x3F));
      s += char(0x80 | (u & 0x3F));
    }
  }
  return s;
}

// The same from little-endian bytes on a disk (Count units).
inline std::string Utf16BytesToUtf8(const uint8_t* Bytes, size_t Count) {
  std::u16string Units(Count, u'\0');
  for (size_t i = 0; i < Count; i++) Units[i] = char16_t(Bytes[2 * i] | Bytes[2 * i + 1] << 8);
  return Utf16ToUtf8(reinterpret_cast<const uint16_t*>(Units.data()), Count);
}

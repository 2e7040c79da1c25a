// Little-endian loads and stores for on-disk NTFS structures.
#pragma once

#include <cstdint>

// Works a byte at a time, so p needs no alignment and the host's byte order does not matter: 34 12
// gives 0x1234.
inline uint32_t NtLoad16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t NtLoad32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int64_t NtLoad64(const uint8_t* p) { return int64_t(uint64_t(NtLoad32(p)) | uint64_t(NtLoad32(p + 4)) << 32); }
// Bits above the low 16 are dropped; NtStore32 relies on this when it passes its whole value.
inline void NtStore16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void NtStore32(uint8_t* p, uint32_t v) {
  NtStore16(p, v);
  NtStore16(p + 2, v >> 16);
}
inline void NtStore64(uint8_t* p, int64_t v) {
  NtStore32(p, uint32_t(uint64_t(v)));
  NtStore32(p + 4, uint32_t(uint64_t(v) >> 32));
}

// The error detection and correction bytes of a mode 1 CD sector, as a drive reads them off the
// disc: the EDC (a 32-bit CRC) and the P and Q parity of the Reed-Solomon product code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

constexpr uint32_t kRawCdSector = 2352;

// The EDC of Size bytes: polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least significant
// bit first, starting at 0.
uint32_t ComputeCdEdc(const uint8_t* data, size_t size);

// Fills bytes 2064-2351 of a mode 1 sector whose sync, header and user data are in place: the EDC
// of bytes 0-2063, eight zero bytes, the P parity and then the Q parity (which covers P).
void PutCdSectorCode(uint8_t* sector);

}  // namespace host

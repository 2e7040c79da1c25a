// LZNT1, the compression of NTFS compressed attributes: chunks of a 16-bit header and up to
// 4096 bytes of output each.
#pragma once

#include <cstdint>

// Decompresses the chunks from In up to InEnd into Out, chunk k at byte 4096 x k, and stops
// once Wanted bytes are there (Out holds at least Wanted bytes). A header of length 0, a
// reference before the chunk's start, a chunk growing past 4096 bytes or input running out
// ends the work. The result is the bytes produced.
uint32_t DecompressLznt1(uint8_t* Out, const uint8_t* In, uint32_t Wanted, const uint8_t* InEnd);

// FAT entry values. All three FAT types are read into one 28-bit value space: 0 free, 1
// reserved, 2 up to the highest cluster a link, then reserved values, the bad mark and the end
// marks.
#pragma once

#include <cstdint>

#include "fs/fat/fat_boot.h"

constexpr int32_t fvFree = 0;
constexpr int32_t fvReservedFirst = 0x0FFFFFF0;
constexpr int32_t fvBad = 0x0FFFFFF7;
constexpr int32_t fvEndFirst = 0x0FFFFFF8;
constexpr int32_t fvEnd = 0x0FFFFFFF;

// Byte offset of entry N inside a FAT of the type.
uint32_t FatEntryOffset(TFatType FatType, uint32_t N);
// Bytes an entry occupies when read: 2 (FAT12 and FAT16) or 4.
uint32_t FatEntryReadSize(TFatType FatType);
// The widened value of entry N from the bytes at its offset (2 or 4 of them, little-endian).
int32_t DecodeFatEntry(TFatType FatType, uint32_t N, uint32_t Raw);
// A FAT12 value above 0FEFh or a FAT16 value above 0FFEFh takes the high bits of the marks;
// a FAT32 value loses its top four bits.
int32_t WidenFatEntry(TFatType FatType, uint32_t Value);

/*
 * Turns the raw bytes of a FAT entry into one signed value space, so that a chain walk can test
 * links and marks alike for all three types.
 */
#include "fs/fat/fat_entries.h"

#include "fs/fat/fat_boot.h"

uint32_t FatEntryOffset(TFatType FatType, uint32_t N) {
  switch (FatType) {
    // At 12 bits an entry, entry 5 starts in byte 7, halfway through it.
    case ftFat12: return N * 3 / 2;
    case ftFat16: return N * 2;
    default: return N * 4;
  }
}

uint32_t FatEntryReadSize(TFatType FatType) { return FatType == ftFat12 || FatType == ftFat16 ? 2 : 4; }

int32_t WidenFatEntry(TFatType FatType, uint32_t Value) {
  switch (FatType) {
    case ftFat12: Value &= 0xFFF; return int32_t(Value > 0xFEF ? Value | 0x0FFFF000 : Value);
    case ftFat16: Value &= 0xFFFF; return int32_t(Value > 0xFFEF ? Value | 0x0FFF0000 : Value);
    default: return int32_t(Value & 0x0FFFFFFF);
  }
}

int32_t DecodeFatEntry(TFatType FatType, uint32_t N, uint32_t Raw) {
  if (FatType == ftFat12) Raw = (N & 1) != 0 ? (Raw & 0xFFFF) >> 4 : Raw & 0xFFF;
  return WidenFatEntry(FatType, Raw);
}

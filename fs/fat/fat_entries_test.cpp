#include "fs/fat/fat_entries.h"

#include <gtest/gtest.h>

#include "fs/fat/fat_boot.h"

namespace {

struct TDecodeCase {
  TFatType Type;
  uint32_t N, Raw;
  int32_t Value;
};

TEST(FatEntries, ValuesAreWidenedIntoOneSpace) {
  const TDecodeCase Cases[] = {
      {ftFat12, 2, 0x0FF7, fvBad},           {ftFat12, 2, 0x0FFF, fvEnd},      {ftFat12, 2, 0x0FEF, 0x0FEF},
      {ftFat12, 2, 0x0FF0, fvReservedFirst}, {ftFat12, 4, 0xA123, 0x123},  // even entries take the low 12 bits
      {ftFat12, 5, 0xA123, 0xA12},                                         // odd ones the high 12
      {ftFat12, 3, 0xFFF1, fvEnd},           {ftFat16, 7, 0xFFF8, fvEndFirst}, {ftFat16, 7, 0xFFEF, 0xFFEF},
      {ftFat16, 7, 0xFFF7, fvBad},           {ftFat32, 9, 0xF0000123, 0x123},  // the top four bits are not part of the value
      {ftFat32, 9, 0x0FFFFFF8, fvEndFirst},
  };
  for (const TDecodeCase& c : Cases)
    EXPECT_EQ(DecodeFatEntry(c.Type, c.N, c.Raw), c.Value) << c.Type << " " << std::hex << c.Raw;
}

TEST(FatEntries, OffsetsOfEachType) {
  EXPECT_EQ(FatEntryOffset(ftFat12, 341), 511u);  // odd entry straddling a 512-byte sector
  EXPECT_EQ(FatEntryOffset(ftFat12, 342), 513u);
  EXPECT_EQ(FatEntryOffset(ftFat16, 300), 600u);
  EXPECT_EQ(FatEntryOffset(ftFat32, 300), 1200u);
  EXPECT_EQ(FatEntryReadSize(ftFat12), 2u);
  EXPECT_EQ(FatEntryReadSize(ftFat32), 4u);
}

}  // namespace

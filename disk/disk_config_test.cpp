/*
 * Sets numbers inside and outside the ranges, then reads all 768 bits back to show that the
 * refused ones left no mark on any kind.
 */
#include "disk/disk_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExcludeSets, KeepKindsApartAndRefuseOutsideNumbers) {
  TExcludeSets Sets = {};
  AddExcluded(Sets, diBios, 0x80);
  AddExcluded(Sets, diBios, 0xFF);
  AddExcluded(Sets, diDos, 0);
  // One past the end: 256 >> 3 is byte 32, while a row has bytes 0..31.
  AddExcluded(Sets, diBios, 256);
  AddExcluded(Sets, 3, 1);
  AddExcluded(Sets, -1, 1);
  std::string Members;
  for (int32_t Kind = 0; Kind < 3; ++Kind)
    for (int32_t Number = 0; Number < 256; ++Number)
      if (IsExcluded(Sets, Kind, Number)) Members += std::to_string(Kind) + ":" + std::to_string(Number) + " ";
  EXPECT_EQ(Members, "1:128 1:255 2:0 ");
  EXPECT_FALSE(IsExcluded(Sets, diBios, -1));
  EXPECT_FALSE(IsExcluded(Sets, 3, 1));
}

}  // namespace

/*
 * Checks the FAT sector tests on 512-byte sectors built in memory, so no disk is needed. The
 * builders turn lists of entries into raw bytes that go straight to the function under test.
 * Rating is given the sector's index and the highest cluster, set by hand in a bare TFatFs. The
 * table-sector tests get neither and must work the index out from the links, so their cases spoil
 * copies of one good sector.
 */
#include "fs/fat/fat_plausible.h"

#include <gtest/gtest.h>

#include <vector>

#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_testing.h"

namespace {

using fattest::Store16;
using fattest::Store32;

// A 512-byte FAT16 sector from its 256 entries.
std::vector<uint8_t> Fat16Sector(const std::vector<uint32_t>& Values) {
  // Slots past the end of the list stay 0, a free entry.
  std::vector<uint8_t> s(512, 0);
  for (size_t j = 0; j < Values.size() && j < 256; j++) Store16(&s[2 * j], Values[j]);
  return s;
}

std::vector<uint8_t> Fat32Sector(const std::vector<uint32_t>& Values) {
  std::vector<uint8_t> s(512, 0);
  for (size_t j = 0; j < Values.size() && j < 128; j++) Store32(&s[4 * j], Values[j]);
  return s;
}

struct TRateCase {
  const char* What;
  std::vector<uint32_t> Values;  // FAT16 entries of sector 1 (clusters 256-511)
  int32_t Score, Links, Foreign;
  bool Plausible;
};

TEST(FatPlausible, RateFat16Sectors) {
  std::vector<uint32_t> Run(256), Ends(256, 0xFFFF), Foreign(256, 0), Duplicate(256, 0), Loop(256, 0);
  // Slot j of sector 1 is cluster 256 + j. Slot 255 links to 512, in the next sector, and still
  // counts as contiguous.
  for (uint32_t j = 0; j < 256; j++) Run[j] = 256 + j + 1;
  // This end mark alone gives score 1, yet the sector is refused: the 19 foreign links add nothing
  // and no contiguous link backs them.
  Foreign[0] = 0xFFFF;
  for (uint32_t j = 1; j < 20; j++) Foreign[j] = 3000 + 7 * j;
  Duplicate[0] = 900;
  Duplicate[5] = 900;
  // Slot 10 already links to 267, so slot 14 adds a second link to it: one bad entry, score -1.
  for (uint32_t j = 10; j < 14; j++) Loop[j] = 256 + j + 1;
  Loop[14] = 256 + 11;  // leaves the run back into itself
  std::vector<uint32_t> Chains(256, 0);
  // Eight links and the end mark score 9; the jump to 5000 is counted apart.
  for (uint32_t j = 0; j < 8; j++) Chains[j] = 256 + j + 1;
  Chains[8] = 0xFFFF;
  Chains[20] = 5000;
  const TRateCase Cases[] = {
      {"one long run", Run, 256, 256, 0, true},
      {"end marks", Ends, 256, 0, 0, true},
      {"free", std::vector<uint32_t>(256, 0), 0, 0, 0, false},
      {"bad marks only", std::vector<uint32_t>(256, 0xFFF7), 0, 0, 0, false},
      {"links elsewhere only", Foreign, 1, 0, 19, false},
      {"two entries at one cluster", Duplicate, -1, 0, 2, false},
      {"a run that loops", Loop, -1, 0, 0, false},
      {"a link to itself", {0, 0, 258}, -1, 0, 0, false},
      {"past the last cluster", {0, 9000}, -1, 0, 0, false},
      {"runs, an end and a jump", Chains, 9, 8, 1, true},
  };
  TFatFs Fs{};
  Fs.FatType = ftFat16;
  Fs.CheckFlag = 1;
  Fs.HighestCluster = 8000;
  for (const TRateCase& c : Cases) {
    const auto s = Fat16Sector(c.Values);
    // Starting at -1 shows that the call sets both counts itself, even to 0.
    int32_t Links = -1, ForeignLinks = -1;
    EXPECT_EQ(RateFatSector(false, s.data(), 1, Fs.HighestCluster, 512, Links, ForeignLinks), c.Score) << c.What;
    EXPECT_EQ(Links, c.Links) << c.What;
    EXPECT_EQ(ForeignLinks, c.Foreign) << c.What;
    EXPECT_EQ(IsPlausibleFatSector(Fs, 1, 512, s.data()), c.Plausible) << c.What;
  }
}

TEST(FatPlausible, FirstSectorSkipsTheMediaEntriesAndOnlyCheckedVolumesAreTested) {
  std::vector<uint32_t> v(128, 0);
  v[0] = 0x0FFFFFF8;
  v[1] = 0x0FFFFFFF;
  v[2] = 0x0FFFFFFF;  // the root folder
  v[3] = 4;
  v[4] = 0x0FFFFFFF;
  const auto s = Fat32Sector(v);
  int32_t Links, Foreign;
  // Slots 0 and 1 don't count: the end marks in 2 and 4 and the link from 3 to 4 make 3.
  EXPECT_EQ(RateFatSector(true, s.data(), 0, 100000, 512, Links, Foreign), 3);
  const auto Free = Fat32Sector({});
  TFatFs Fs{};
  Fs.FatType = ftFat32;
  Fs.HighestCluster = 100000;
  EXPECT_TRUE(IsPlausibleFatSector(Fs, 0, 512, Free.data()));  // no check flag
  Fs.CheckFlag = 1;
  EXPECT_FALSE(IsPlausibleFatSector(Fs, 0, 512, Free.data()));
  Fs.FatType = ftFat12;
  EXPECT_TRUE(IsPlausibleFatSector(Fs, 0, 512, Free.data()));
}

TEST(FatPlausible, TableSectorsOfUnknownVolumes) {
  // FAT32 sector 3 (128 entries): links to the next slot give the index.
  std::vector<uint32_t> v(128, 0);
  // A value less its slot and 1 gives the sector's first cluster: 395 - 10 - 1 = 384 = 3 * 128.
  for (uint32_t j = 10; j < 16; j++) v[j] = 3 * 128 + j + 1;
  v[16] = 0x0FFFFFFF;
  uint32_t Index = 99;
  EXPECT_TRUE(IsFat32TableSector(512, Fat32Sector(v).data(), Index));
  EXPECT_EQ(Index, 3u);
  // Index still holds 3 from the success above, so the 0 below shows that a failure clears it.
  auto Few = v;
  Few[15] = 0x0FFFFFFF;  // only four further links
  EXPECT_FALSE(IsFat32TableSector(512, Fat32Sector(Few).data(), Index));
  EXPECT_EQ(Index, 0u);
  auto Mixed = v;
  Mixed[20] = 5 * 128 + 21;  // a link that puts the sector elsewhere
  EXPECT_FALSE(IsFat32TableSector(512, Fat32Sector(Mixed).data(), Index));
  auto Reserved = v;
  Reserved[40] = 0x0FFFFFF7;
  EXPECT_FALSE(IsFat32TableSector(512, Fat32Sector(Reserved).data(), Index));

  // FAT16 sector 2 (256 entries).
  std::vector<uint32_t> w(256, 0);
  // Four links are enough for FAT16, while FAT32 above is refused with five.
  for (uint32_t j = 30; j < 34; j++) w[j] = 2 * 256 + j + 1;
  w[34] = 0xFFFF;
  EXPECT_TRUE(IsFat16TableSector(512, Fat16Sector(w).data(), Index));
  EXPECT_EQ(Index, 2u);
  auto Twice = w;
  Twice[100] = 700;
  Twice[101] = 700;
  EXPECT_FALSE(IsFat16TableSector(512, Fat16Sector(Twice).data(), Index));
  auto ToFree = w;
  ToFree[34] = 0;  // the last link leads to a free entry
  EXPECT_FALSE(IsFat16TableSector(512, Fat16Sector(ToFree).data(), Index));
  auto One = w;
  One[200] = 1;
  EXPECT_FALSE(IsFat16TableSector(512, Fat16Sector(One).data(), Index));
}

}  // namespace

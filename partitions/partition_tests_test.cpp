/*
 * Checks the sector tests by taking a sector that passes, changing a few bytes and comparing the
 * verdict. The case tables pair a change with the expected result, and each loop turn starts from
 * a fresh sector, so changes never add up. The unchanged first row proves the starting sector
 * itself, without which the failing rows would mean nothing. The last test puts sectors on a disk
 * in memory and asks for their kind through the disk layer.
 */
#include "partitions/partition_tests.h"

#include <gtest/gtest.h>

#include <functional>

#include "partitions/partition_testing.h"

namespace {

using parttest::Sector;

// Change edits the sector in place; an empty lambda keeps the starting sector. Name appears only
// when an expectation fails.
struct TCase {
  const char* Name;
  std::function<void(Sector&)> Change;
  bool Passes;
};

TEST(PartitionTests, NtfsBootSectorFieldByField) {
  // Single bytes of little-endian fields are patched: 4 in byte 12 turns 512 bytes per sector into
  // 1024, and 1 in byte 46 sets only bit 48 of the total, which a 32-bit test would miss.
  const TCase Cases[] = {
      {"as formatted", [](Sector&) {}, true},
      {"OEM name not looked at", [](Sector& s) { std::memcpy(&s[3], "MSDOS5.0", 8); }, true},
      {"no signature", [](Sector& s) { s[511] = 0; }, false},
      {"other sector size", [](Sector& s) { s[12] = 4; }, false},
      {"3 sectors per cluster", [](Sector& s) { s[13] = 3; }, false},
      {"0 sectors per cluster", [](Sector& s) { s[13] = 0; }, false},
      {"128 sectors per cluster", [](Sector& s) { s[13] = 128; }, true},
      {"a FAT count", [](Sector& s) { s[16] = 2; }, false},
      {"sectors per FAT", [](Sector& s) { s[22] = 1; }, false},
      {"root entries", [](Sector& s) { s[18] = 2; }, false},
      {"no record size", [](Sector& s) { s[64] = 0; }, false},
      {"no index record size", [](Sector& s) { s[68] = 0; }, false},
      {"no total sectors", [](Sector& s) { std::memset(&s[40], 0, 8); }, false},
      {"total sectors in the high half only", [](Sector& s) { std::memset(&s[40], 0, 8), s[46] = 1; }, true},
  };
  for (const TCase& c : Cases) {
    Sector s = parttest::NtfsBoot();
    c.Change(s);
    EXPECT_EQ(IsNtfsBootSector(s.data(), 512), c.Passes) << c.Name;
  }
}

TEST(PartitionTests, FatBootSectorNeedsTheExtendedSignature) {
  struct TFat {
    const char* Name;
    Sector Boot;
    std::function<void(Sector&)> Change;
    bool Passes, Fat32, Shape;
  };
  const TFat Cases[] = {
      {"FAT16", parttest::FatBoot(), [](Sector&) {}, true, false, true},
      {"FAT32", parttest::Fat32Boot(), [](Sector&) {}, true, true, true},
      {"no 29h", parttest::FatBoot(), [](Sector& s) { s[38] = 0x28; }, false, false, true},
      {"29h at 38 wins", parttest::Fat32Boot(), [](Sector& s) { s[38] = 0x29; }, true, false, true},
      {"bad cluster size", parttest::FatBoot(), [](Sector& s) { s[13] = 6; }, false, false, false},
      {"other sector size", parttest::FatBoot(), [](Sector& s) { s[12] = 8; }, false, false, false},
      {"no signature", parttest::Fat32Boot(), [](Sector& s) { s[510] = 0; }, false, false, false},
  };
  for (const TFat& c : Cases) {
    Sector s = c.Boot;
    c.Change(s);
    // Preset to the wrong answer, so a call that returns true without writing Fat32 is caught.
    bool Fat32 = !c.Fat32;
    EXPECT_EQ(IsFatBootSector(s.data(), 512, Fat32), c.Passes) << c.Name;
    if (c.Passes) {
      EXPECT_EQ(Fat32, c.Fat32) << c.Name;
    }
    EXPECT_EQ(IsBootSectorShape(s.data(), 512), c.Shape) << c.Name;
  }
}

TEST(PartitionTests, TableSectorByEntries) {
  const TCase Cases[] = {
      {"track aligned", [](Sector&) {}, true},
      {"an active entry", [](Sector& s) { s[446] = 0x80; }, true},
      {"another boot indicator", [](Sector& s) { s[446] = 0x81; }, false},
      {"start at CHS sector 33", [](Sector& s) { s[446 + 2] = (s[446 + 2] & 0xC0) | 33; }, false},
      {"an unused entry is not looked at", [](Sector& s) { s[446 + 48] = 0x55, s[446 + 48 + 2] = 7; }, true},
      {"no used entry", [](Sector& s) { std::memset(&s[446], 0, 64); }, false},
      {"no signature", [](Sector& s) { s[510] = 0; }, false},
  };
  for (const TCase& c : Cases) {
    Sector s{};
    // Both starts fall on CHS sector 1: 63 is 0/1/1, and 32130 is 2 * 16065, thus 2/0/1.
    parttest::PutEntry(s.data(), 0, 0x06, 63, 32067);
    parttest::PutEntry(s.data(), 1, 0x05, 32130, 160650);
    c.Change(s);
    EXPECT_EQ(IsPartitionTableSector(true, s.data()), c.Passes) << c.Name;
  }
  Sector Active{};
  parttest::PutEntry(Active.data(), 0, 0x06, 63, 32067, 0, 0x80);
  EXPECT_FALSE(IsPartitionTableSector(false, Active.data()));
}

TEST(PartitionTests, LbaAlignedTables) {
  constexpr uint32_t Disk = 262144;
  // The starting table ends at sector 249856 of 262144. LBA 147456 is 9/45/37 under 255/63 but
  // 146/4/37 under 16/63, so the mixed table fits neither translation. 20000 sectors from 250000
  // fail because only 12144 are left there.
  const TCase Cases[] = {
      {"1 MiB aligned under 255/63", [](Sector&) {}, true},
      {"under 16/63",
       [](Sector& s) {
         // Both old entries must go: the one in slot 1 would stay in 255/63 terms and spoil the
         // match.
         std::memset(&s[446], 0, 64);
         parttest::PutEntry(s.data(), 0, 0x06, 2048, 40960, 0, 0, 16);
       },
       true},
      {"entries of both translations",
       [](Sector& s) { parttest::PutEntry(s.data(), 2, 0x07, 147456, 81920, 0, 0, 16); }, false},
      {"past the disk end", [](Sector& s) { parttest::PutEntry(s.data(), 2, 0x07, 250000, 20000); }, false},
      {"start beyond the disk", [](Sector& s) { parttest::PutEntry(s.data(), 2, 0x07, Disk, 1); }, false},
      {"a start field off by one", [](Sector& s) { s[446 + 2]++; }, false},
      {"an end field off by one", [](Sector& s) { s[446 + 6]--; }, false},
      {"empty count", [](Sector& s) { parttest::PutEntry(s.data(), 2, 0x07, 147456, 0); }, false},
      {"bad boot indicator", [](Sector& s) { s[446] = 0x01; }, false},
      {"no used entry", [](Sector& s) { std::memset(&s[446], 0, 64); }, false},
  };
  for (const TCase& c : Cases) {
    Sector s{};
    parttest::PutEntry(s.data(), 0, 0x06, 2048, 40960);
    parttest::PutEntry(s.data(), 1, 0x0F, 45056, 204800);
    c.Change(s);
    EXPECT_EQ(IsLbaConsistentTable(s.data(), Disk), c.Passes) << c.Name;
  }
  // Past cylinder 1023 partitioners write the 1023/254/63 mark (a 2 TiB disk).
  Sector Big{};
  // The start, 0/32/33, is still compared exactly; only the end lies past cylinder 1023.
  parttest::PutEntry(Big.data(), 0, 0x07, 2048, 0xFFFF0000u);
  EXPECT_EQ(Big[446 + 5], 254);
  EXPECT_TRUE(IsLbaConsistentTable(Big.data(), 0xFFFFFFFFu));
  // Head 200 is neither 254 nor 255, so the end is no mark. 16/63 can't rescue the table, as LBA
  // 2048 would be 2/0/33 there.
  Big[446 + 5] = 200;
  EXPECT_FALSE(IsLbaConsistentTable(Big.data(), 0xFFFFFFFFu));
}

TEST(PartitionTests, ProtectiveMbr) {
  const TCase Cases[] = {
      {"one EEh entry from sector 1, CHS FFFFFFh at its end", [](Sector&) {}, true},
      {"another entry beside it", [](Sector& s) { parttest::PutEntry(s.data(), 1, 0x07, 300000, 100); }, false},
      {"not from sector 1", [](Sector& s) { s[446 + 8] = 2; }, false},
      {"another type", [](Sector& s) { s[446 + 4] = 0x07; }, false},
      {"no signature", [](Sector& s) { s[510] = 0; }, false},
  };
  for (const TCase& c : Cases) {
    Sector s{};
    parttest::PutEntry(s.data(), 0, 0xEE, 1, 131071);
    // Overwrites the end address PutEntry worked out, to show that the CHS fields have no say.
    s[446 + 5] = s[446 + 6] = s[446 + 7] = 0xFF;
    c.Change(s);
    EXPECT_EQ(IsProtectiveMbr(s.data()), c.Passes) << c.Name;
  }
}

class BootKindTest : public parttest::TPartitionDiskTest {
 protected:
  void SetUp() override {
    TPartitionDiskTest::SetUp();
    // 64 sectors hold the ones put below and leave sector 1000 outside the disk.
    Open(64);
  }
};

TEST_F(BootKindTest, KindOfTheSector) {
  Sector Plain = parttest::FatBoot();
  Plain[38] = 0;  // an old parameter block: no extended signature
  // 70000 exceeds 65535, so the total can't be in the 16-bit field that the parameter block check
  // requires.
  Sector Big = parttest::FatBoot(70000);
  Big[38] = 0;  // ... but the 16-bit total is 0
  Put(1, parttest::FatBoot());
  Put(2, parttest::Fat32Boot());
  Put(3, parttest::NtfsBoot());
  Put(4, Plain);
  Put(5, Big);
  // Sectors 0 and 6 are never put and read as zeros. Sector 4 is recognized only by its parameter
  // block.
  const int32_t Kinds[] = {-1, 0, 1, 2, 0, -1, -1};
  for (uint32_t s = 0; s < 7; s++) EXPECT_EQ(GetBootSectorKind(*Disk, s), Kinds[s]) << "sector " << s;
  // Outside the disk the read fails and leaves zeros.
  EXPECT_EQ(GetBootSectorKind(*Disk, 1000), -1);
}

}  // namespace

/*
 * Checks how CHS fields and LBA values of MBR entries are weighed against each other, first on
 * single entries in memory, then on whole disks whose sector 0 each case builds. The disk tests
 * write the sector, open the disk with a partition state and then run the detection or the search
 * on it. Expected numbers follow from a geometry of 255 heads and 63 sectors, where a cylinder has
 * 16065 sectors.
 */
#include "partitions/mbr_geometry.h"

#include <gtest/gtest.h>

#include "partitions/partition_testing.h"

namespace {

using parttest::PutEntry;

// Start 63 is track 1, and head 1 leaves 0, which fits any head count. Start 16065 is track 255 at
// head 0, and 255 % 16 = 15 rules out 16 heads. The end 32130 is tested as sector field 64: (32130
// - 63) / 63 = track 509, and 509 - 254 = 255 is one whole cylinder. With head 17 the rest is 492,
// which does not fit.
TEST(MbrGeometry, FitsGeometryByStartAndEnd) {
  struct {
    const char* Name;
    uint32_t Start, Count, Heads, Sectors;  // the entry, then the geometry checked
    bool CheckEnd, Fits;
    void (*Change)(uint8_t*);
  } Cases[] = {
      {"track aligned", 63, 32067, 255, 63, true, true, nullptr},
      {"start only", 63, 32067, 255, 63, false, true, nullptr},
      {"a cylinder start under other heads", 16065, 16065, 16, 63, false, false, nullptr},
      {"a track start fits any heads", 63, 32067, 16, 63, false, true, nullptr},
      {"other sectors per track", 16065, 16065, 255, 32, false, false, nullptr},
      {"a start one sector off", 64, 32067, 255, 63, false, false,
       [](uint8_t* e) { e[2] = uint8_t((e[2] & 0xC0) | 1); }},
      {"the end decides", 63, 32067, 255, 63, true, false, [](uint8_t* e) { e[5] = 17; }},
      {"an end field of 0 leaves the start's answer", 63, 32067, 255, 63, true, true,
       [](uint8_t* e) { e[6] = uint8_t(e[6] & 0xC0); }},
      {"no start field and no end", 63, 32067, 255, 63, false, false, [](uint8_t* e) { e[2] = uint8_t(e[2] & 0xC0); }},
      {"an end past 7FFFFFFFh is not looked at", 63, 0x7FFFFFF0, 255, 63, true, true, [](uint8_t* e) { e[5] = 3; }},
      {"no heads", 63, 32067, 0, 63, true, false, nullptr},
  };
  for (const auto& c : Cases) {
    uint8_t s[512] = {};
    PutEntry(s, 0, 0x06, c.Start, c.Count);  // CHS fields under 255/63
    uint8_t* e = s + 446;
    // The change comes after PutEntry, so the CHS fields disagree with the LBA values on purpose.
    if (c.Change) c.Change(e);
    EXPECT_EQ(FitsGeometry(e, c.Heads, c.Sectors, c.CheckEnd), c.Fits) << c.Name;
  }
}

class MbrDetect : public parttest::TPartitionDiskTest {};

TEST_F(MbrDetect, StateSizeAndGeometryFromSectorZero) {
  struct TCase {
    const char* Name;
    void (*Build)(MbrDetect&);
    int32_t State;
    uint32_t Implied, Cylinders, Heads, Sectors;
  };
  const TCase Cases[] = {
      {"track aligned under 255 heads",
       [](MbrDetect& t) {
         // The larger end counts: 32130 + 160650 = 192780 sectors, and 192780 / 255 / 63 = 12
         // cylinders.
         t.Entry(0, 0, 0x06, 63, 32067);
         t.Entry(0, 1, 0x05, 32130, 160650);
       },
       psPresent, 192780, 12, 255, 63},
      {"an end head of FFh counts as 255 heads",
       [](MbrDetect& t) {
         t.Entry(0, 0, 0x06, 63, 32067);
         // Taken as 256 heads, the size 32130 would give 1 cylinder instead of 2.
         t.At(0)[446 + 5] = 0xFF;
       },
       psPresent, 32130, 2, 255, 63},
      // sfdisk's 1 MiB alignment: a table, though its heads (173) and sectors (61) do not fit.
      {"1 MiB aligned",
       [](MbrDetect& t) {
         // Start 2048 has sector field 33, and 2048 - 32 = 2016 is no multiple of 61, so the
         // geometry stays 0. The implied size is set before that check and remains: 45056 + 204800
         // = 249856.
         t.Entry(0, 0, 0x06, 2048, 40960);
         t.Entry(0, 1, 0x0F, 45056, 204800);
       },
       psPresent, 249856, 0, 0, 0},
      {"a FAT boot sector", [](MbrDetect& t) { t.Put(0, parttest::FatBoot()); }, psNone, 0, 0, 0, 0},
      {"an NTFS boot sector", [](MbrDetect& t) { t.Put(0, parttest::NtfsBoot()); }, psNone, 0, 0, 0, 0},
      {"a signature and nothing else", [](MbrDetect& t) { parttest::Sign(t.At(0)); }, psUnknown, 0, 0, 0, 0},
      {"no signature", [](MbrDetect&) {}, psNone, 0, 0, 0, 0},
      {"an end past 7FFFFFFFh",
       [](MbrDetect& t) {
         t.Entry(0, 0, 0x06, 63, 32067);
         // The sum is taken in 64 bits and capped, so it does not wrap to a small size.
         t.Entry(0, 1, 0x07, 32130, 0x7FFFFFF0);
       },
       psPresent, 0x7FFFFFFF, 0x7FFFFFFF / 255 / 63, 255, 63},
  };
  for (const TCase& c : Cases) {
    Device.Sectors.clear();
    c.Build(*this);
    // A fresh record is needed for each case, since a state decided by the previous one would be
    // kept.
    CloseDisk(Disk, Partitions);
    Open(262144);
    DetectMbrGeometry(*Partitions);
    const TDiskGeometry& M = Partitions->MbrGeometry;
    EXPECT_EQ(Partitions->PartitionState, c.State) << c.Name;
    EXPECT_EQ(M.TotalSectors, c.Implied) << c.Name;
    EXPECT_EQ(M.Cylinders, c.Cylinders) << c.Name;
    EXPECT_EQ(M.Heads, c.Heads) << c.Name;
    EXPECT_EQ(M.SectorsPerTrack, c.Sectors) << c.Name;
    // The sector size is set before the first early return, so it holds even where the rest is 0.
    EXPECT_EQ(M.BytesPerSector, 512) << c.Name;
  }
}

TEST_F(MbrDetect, ADecidedStateStays) {
  Entry(0, 0, 0x06, 63, 32067);
  // psNone returns before sector 0 is read, so the valid entry there adds no size.
  Open(262144, psNone);
  DetectMbrGeometry(*Partitions);
  EXPECT_EQ(Partitions->PartitionState, psNone);
  EXPECT_EQ(Partitions->MbrGeometry.TotalSectors, 0u);
  CloseDisk(Disk, Partitions);
  Put(0, parttest::FatBoot());
  Entry(0, 0, 0x06, 2048, 40960);  // a hard disk's MBR whose entries fit no CHS rule
  // psPresent skips the boot sector test, and the entry still gives 2048 + 40960 = 43008.
  Open(262144, psPresent);
  DetectMbrGeometry(*Partitions);
  EXPECT_EQ(Partitions->PartitionState, psPresent);
  EXPECT_EQ(Partitions->MbrGeometry.TotalSectors, 43008u);
}

TEST_F(MbrDetect, TheExtendedEntryHoldingARange) {
  Entry(0, 0, 0x06, 63, 32067);
  Entry(0, 1, 0x05, 32130, 160650);
  Entry(0, 2, 0x0F, 200000, 1000);
  Open(262144);
  // Slot 1 covers 32130 to 192779 and slot 2 covers 200000 to 200999. The range must fit to its
  // last sector: 200500 + 500 ends exactly at the limit, one sector more fails.
  struct {
    uint32_t First, Count;
    int32_t Slot;
  } Cases[] = {
      {32130, 160650, 1}, {32193, 80262, 1}, {192779, 1, 1},
      {192779, 2, -1},    {32129, 10, -1},   {100, 10, -1},  // inside the primary only
      {200500, 500, 2},   {200500, 501, -1},
  };
  for (const auto& c : Cases) {
    uint8_t Entry16[16] = {};
    EXPECT_EQ(FindMbrExtendedEntry(*Disk, c.First, c.Count, Entry16), c.Slot) << c.First << "+" << c.Count;
    if (c.Slot >= 0) {
      EXPECT_EQ(0, std::memcmp(Entry16, At(0) + 446 + 16 * c.Slot, 16));
    }
  }
}

}  // namespace

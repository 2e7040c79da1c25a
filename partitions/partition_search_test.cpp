/*
 * Checks the boot-sector search on a small disk made in memory. The tests put tables, boot sectors
 * and copies at chosen sectors, scan, and then either probe one sector or run a whole search at a
 * given level. The results are read back from the item list by kind and start. The sectors must be
 * in place before the scan and search, and most positions are chosen so that just one of the
 * search's probes reaches them.
 */
#include "partitions/partition_search.h"

#include <gtest/gtest.h>

#include "partitions/partition_links.h"
#include "partitions/partition_scan.h"
#include "partitions/partition_testing.h"

namespace {

using parttest::Sector;

// A cylinder has 16 * 63 = 1008 sectors, so the starts 2016, 4032, 10080, 12096 and 14112 below
// are cylinders 2, 4, 10, 12 and 14.
constexpr uint32_t kSectors = 20000;  // 16 heads, 63 sectors: 19 cylinders end at 19152

class Search : public parttest::TPartitionDiskTest {
 protected:
  void SetUp() override {
    TPartitionDiskTest::SetUp();
    Open(kSectors);
  }
  // An MBR entry whose CHS fields are those of the disk's geometry.
  void MbrEntry(int Slot, uint8_t Type, uint32_t Start, uint32_t Count) {
    parttest::PutEntry(At(0), Slot, Type, Start, Count, 0, 0, 16);
  }
  // A FAT12/16 boot sector at Start whose root folder (sector Start + 41) holds Label.
  void FatVolume(uint32_t Start, uint32_t Total, const char* Label) {
    Put(Start, parttest::FatBoot(Total));
    const auto Entry = fattest::ShortEntry(Label, 0x08, 0, 0);
    std::memcpy(At(Start + 41), Entry.data(), Entry.size());
  }
  // FAT32 keeps its size in the 32-bit field only.
  static Sector Fat32Boot(uint32_t Total) {
    Sector Boot = parttest::Fat32Boot(Total);
    fattest::Store16(&Boot[19], 0);
    fattest::Store32(&Boot[32], Total);
    return Boot;
  }
  // The copy must lie exactly as far behind the boot sector as the search looks for it.
  void Fat32Volume(uint32_t Start, uint32_t Total) {
    Put(Start, Fat32Boot(Total));
    Put(Start + 6, Fat32Boot(Total));
  }
  // An NTFS boot sector at Start and its copy in the volume's last sector.
  void NtfsVolume(uint32_t Start, uint32_t Total) {
    Put(Start, parttest::NtfsBoot(Total));
    Put(Start + Total - 1, parttest::NtfsBoot(Total));
  }

  // Scans first, because the search works on the items that the scan lists.
  TPartitionInfo& Searched(int32_t Level) {
    TPartitionInfo& Info = Scan();
    SearchBootSectors(Info, Level);
    return Info;
  }

  // The first match in index order, or nullptr. It points into Info's own items, which the next
  // scan rebuilds.
  static const TPartitionItem* Find(const TPartitionInfo& Info, int32_t Kind, uint32_t Start) {
    for (int32_t i = 0; i < Info.ItemCount; i++)
      if (Info.Items[i].Kind == Kind && Info.Items[i].Start == Start) return &Info.Items[i];
    return nullptr;
  }
  // Counts items of every kind, to show that a volume reached by several probes is listed once.
  static int32_t CountAt(const TPartitionInfo& Info, uint32_t Start) {
    int32_t n = 0;
    for (int32_t i = 0; i < Info.ItemCount; i++) n += Info.Items[i].Start == Start;
    return n;
  }
};

TEST_F(Search, NtfsCopyGivesTheVolumeItClosesUnlessItWouldStartBeforeTheDisk) {
  const struct {
    uint32_t Copy;   // the copy's sector Q
    uint32_t Total;  // the count field T is Total - 1
    bool Found;
    uint32_t Start;
  } Cases[] = {
      {5000, 3001, true, 2000},  // Q - T
      {6000, 6001, true, 0},     // T = Q: the volume starts at sector 0
      {7000, 7002, false, 0},    // T > Q
  };
  for (const auto& c : Cases) {
    Put(c.Copy, parttest::NtfsBoot(c.Total));
    TPartitionInfo& Info = Scan();
    // The flag looks at the sector before the one given, hence the + 1. Copies from earlier cases
    // stay on the disk but are not read again.
    ProbeSector(Info, c.Copy + 1, pfNtfsCopyBefore);
    const TPartitionItem* X = nullptr;
    for (int32_t i = 0; i < Info.ItemCount; i++)
      if (Info.Items[i].Class == pcNtfs) X = &Info.Items[i];
    ASSERT_EQ(X != nullptr, c.Found) << c.Copy;
    if (X == nullptr) continue;
    EXPECT_EQ(X->Kind, pkFound);
    EXPECT_EQ(X->Start, c.Start);
    EXPECT_EQ(X->VolumeSize, c.Total);
    EXPECT_EQ(X->CopyState, bsFound);
    // Only the copy was probed, so the boot sector is still unsettled rather than mismatched.
    EXPECT_EQ(X->BootState, bsNone);
    ++Disk->WriteCount;  // a fresh list for the next case
  }
}

TEST_F(Search, NtfsBootSectorWhoseSizeDoesNotFitASectorNumberIsNoNtfsVolume) {
  Sector Boot = parttest::NtfsBoot(100);
  // The low and high half of the 64-bit count at offset 40. If the high half were ignored, the
  // sector would pass as a volume of 17 sectors.
  fattest::Store32(&Boot[40], 0x10);
  fattest::Store32(&Boot[44], 1);  // 2^32 + 16 sectors
  Put(300, Boot);
  TPartitionInfo& Info = Scan();
  ProbeSector(Info, 300, pfBoot);
  // Only the class is tested, since the sector may still be listed as a boot sector of another
  // kind.
  for (int32_t i = 0; i < Info.ItemCount; i++)
    EXPECT_NE(Info.Items[i].Class, pcNtfs) << "size " << Info.Items[i].VolumeSize;
}

TEST_F(Search, OnlyAFat32BootSectorSixSectorsOnIsACopy) {
  Put(106, parttest::FatBoot(500));
  Put(206, Fat32Boot(500));
  TPartitionInfo& Info = Scan();
  // Reads sector 106, where a FAT12/16 boot sector is refused as a copy; the next probe reads 206
  // and places the volume at 200.
  ProbeSector(Info, 100, pfFat32Copy);
  ProbeSector(Info, 200, pfFat32Copy);
  EXPECT_EQ(CountAt(Info, 100), 0);
  const TPartitionItem* Copy = Find(Info, pkFound, 200);
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->Class, pcFat32);
  EXPECT_EQ(Copy->CopyState, bsFound);
  EXPECT_EQ(Copy->VolumeSize, 500u);
}

TEST_F(Search, FirstLevelLooksAtTheBootSectorsAndCopiesOfTheEntries) {
  MbrEntry(0, 0x06, 63, 3969);
  MbrEntry(1, 0x0C, 4032, 8064);
  MbrEntry(2, 0x07, 12096, 2016);
  // The type says FAT but the sector says NTFS. The entry must keep its class, get bsMismatch and
  // no size, and the volume must appear as an item of its own.
  MbrEntry(3, 0x06, 14112, 1008);  // holds an NTFS volume
  FatVolume(63, 3969, "FAT16VOL   ");
  Fat32Volume(4032, 8064);
  NtfsVolume(12096, 2016);
  NtfsVolume(14112, 1008);
  TPartitionInfo& Info = Searched(slBootSectors);
  EXPECT_EQ(Info.Source, slBootSectors);
  const struct {
    uint32_t Start;
    int32_t BootState, CopyState;
    uint8_t Class;
    uint32_t VolumeSize;
    const char* Label;
  } Cases[] = {
      {63, bsFound, bsNone, pcFat, 3969, "FAT16VOL"},
      {4032, bsFound, bsFound, pcFat32, 8064, ""},
      {12096, bsFound, bsFound, pcNtfs, 2016, ""},
      {14112, bsMismatch, bsNone, pcFat, 0, ""},
  };
  for (const auto& c : Cases) {
    const TPartitionItem* X = Find(Info, pkPrimary, c.Start);
    ASSERT_NE(X, nullptr) << c.Start;
    EXPECT_EQ(X->BootState, c.BootState) << c.Start;
    EXPECT_EQ(X->CopyState, c.CopyState) << c.Start;
    EXPECT_EQ(X->Class, c.Class) << c.Start;
    EXPECT_EQ(X->VolumeSize, c.VolumeSize) << c.Start;
    EXPECT_STREQ(X->Label, c.Label) << c.Start;
  }
  // The NTFS volume in the FAT entry is listed beside it, and nothing else was found.
  const TPartitionItem* Found = Find(Info, pkFound, 14112);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->Class, pcNtfs);
  EXPECT_EQ(Found->VolumeSize, 1008u);
  // No other found item may exist: boot sectors and copies that fit an entry must update it
  // instead of adding a second item.
  for (int32_t i = 0; i < Info.ItemCount; i++)
    EXPECT_TRUE(Info.Items[i].Kind != pkFound || &Info.Items[i] == Found) << Info.Items[i].Start;
}

TEST_F(Search, DeepSearchFindsATableLeftInAGapAndAVolumeOneTrackBehindAnother) {
  // Ends at 63 + 1953 = 2016, just where the leftover table lies.
  MbrEntry(0, 0x06, 63, 1953);
  MbrEntry(1, 0x06, 10080, 1008);
  FatVolume(63, 1953, "FIRST      ");
  FatVolume(10080, 1008, "SECOND     ");
  // The table of a removed logical volume, right behind the first volume, and its volume.
  Sector Table{};
  // The start is relative to the table: 2016 + 126 = 2142, where the NTFS volume is put.
  parttest::PutEntry(Table.data(), 0, 0x07, 126, 2016, 2016, 0, 16);
  Put(2016, Table);
  NtfsVolume(2142, 2016);
  // A volume one track behind the second one.
  Fat32Volume(11151, 4000);
  TPartitionInfo& Info = Searched(slDeepSearch);
  EXPECT_EQ(Info.Source, slDeepSearch);

  const TPartitionItem* Found = Find(Info, pkTableHolder, 2016);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->Level, 4);
  EXPECT_EQ(Found->Parent, -1);
  EXPECT_EQ(Found->TableState, tsRead);
  const TPartitionItem* Ntfs = Find(Info, pkFound, 2142);
  ASSERT_NE(Ntfs, nullptr);
  // The volume was entered from the table, so its TableItem leads back to the table found at 2016.
  EXPECT_EQ(Info.Items[Ntfs->TableItem].Start, 2016u);
  EXPECT_EQ(Ntfs->BootState, bsFound);
  EXPECT_EQ(Ntfs->CopyState, bsFound);
  EXPECT_EQ(Ntfs->VolumeSize, 2016u);
  // The table entry and the boot sector at its start describe the same volume and must share one
  // item.
  EXPECT_EQ(CountAt(Info, 2142), 1);

  const TPartitionItem* Fat32 = Find(Info, pkFound, 11151);
  ASSERT_NE(Fat32, nullptr);
  EXPECT_EQ(Fat32->Class, pcFat32);
  EXPECT_EQ(Fat32->BootState, bsFound);
  EXPECT_EQ(Fat32->CopyState, bsFound);
  EXPECT_EQ(Fat32->VolumeSize, 4000u);
  EXPECT_EQ(CountAt(Info, 11151), 1);
  EXPECT_STREQ(Find(Info, pkPrimary, 10080)->Label, "SECOND");
}

// The table lies at 2016, the end of the first partition, where the deep search does look. Its
// entry ends at 0xFFFFFFFF + 2, which would be 1 if cut to 32 bits, and as no other entry holds
// data the sector must be refused.
TEST_F(Search, TableWhoseOnlyEntryEndsPastTheLastSectorNumberIsNoTable) {
  MbrEntry(0, 0x06, 63, 1953);
  FatVolume(63, 1953, "FIRST      ");
  Sector Table{};
  parttest::PutEntry(Table.data(), 0, 0x07, 0xFFFFFFFFu, 2, 2016, 0, 16);
  Put(2016, Table);
  TPartitionInfo& Info = Searched(slDeepSearch);
  EXPECT_EQ(Find(Info, pkTableHolder, 2016), nullptr);
}

// Item 0 spans the disk, so the search probes sector 20000, one past the end, and reads the copy
// in 19999. Its count field is 19999 too, which puts the start at 0.
TEST_F(Search, DeepSearchFindsTheNtfsCopyAtTheDisksEnd) {
  // A volume over the whole disk has its copy in the disk's last sector.
  Put(kSectors - 1, parttest::NtfsBoot(kSectors));
  TPartitionInfo& Info = Searched(slDeepSearch);
  const TPartitionItem* X = Find(Info, pkFound, 0);
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->Class, pcNtfs);
  EXPECT_EQ(X->CopyState, bsFound);
  EXPECT_EQ(X->VolumeSize, kSectors);
}

TEST_F(Search, AVolumeAtTheStartOfADriveWithoutTableIsTheDrivesOwn) {
  // Set before the scan, which then leaves out the table walk; the search sees the same state and
  // turns the volume at sector 0 into a logical item.
  Partitions->PartitionState = psNone;  // as DOS drives are opened
  Disk->Interface = diDos;
  Disk->Number = 2;
  FatVolume(0, kSectors, "FLOPPY     ");
  TPartitionInfo& Info = Searched(slBootSectors);
  const TPartitionItem* X = Find(Info, pkLogical, 0);
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->BootState, bsFound);
  EXPECT_EQ(X->DriveLetter, 'C');
  EXPECT_STREQ(X->Label, "FLOPPY");
}

class TLetters : public TPartitionLinks {
 public:
  int32_t DosDriveTableState() override { return dtHasEntries; }
  char DetectDriveLetter(TDisk&, const uint8_t* Boot, const TPartitionItem& Item) override {
    // The letter comes from the volume's boot sector: the engine hands over the right one.
    return Boot[38] == 0x29 ? char('C' + Item.Slot) : 0;
  }
};

// The first partition has no boot sector, so the stub gets zeros and returns 0. The second one is
// in slot 1 and gets 'C' + 1 = 'D'.
TEST_F(Search, PartitionsGetTheirDriveLettersWhenTheDriveTableHasEntries) {
  MbrEntry(0, 0x06, 63, 1953);
  MbrEntry(1, 0x06, 2016, 1953);
  FatVolume(2016, 1953, "SECOND     ");
  TLetters Letters;
  TPartitionLinks* Previous = SetPartitionLinks(&Letters);
  TPartitionInfo& Info = Searched(slBootSectors);
  // Put back before the checks, because Letters is local and must not stay installed after the
  // test, even when an expectation fails.
  SetPartitionLinks(Previous);
  EXPECT_EQ(Find(Info, pkPrimary, 63)->DriveLetter, 0);
  EXPECT_EQ(Find(Info, pkPrimary, 2016)->DriveLetter, 'D');
}

}  // namespace

// The FAT read through the sector cache: single entries, runs in every mode, damaged and
// unreadable table sectors, and tables that leave the disk.
#include "fs/fat/fat_table.h"

#include "fs/fat/fat_disk_testing.h"

namespace {

using fattest::TFatImage;

class FatTable : public fattest::TFatDiskTest {};

TEST_F(FatTable, Fat12EntriesStraddlingASectorJoinTheirBytes) {
  TFatImage Image(ftFat12, 2000);
  Image.Chain(339, 5);  // entry 341 starts at byte 511 of the first FAT sector
  Mount(Image);
  EXPECT_EQ(ReadFatEntry(*Fs, 341), 342);
  EXPECT_EQ(ReadFatEntry(*Fs, 343), fvEnd);
  int32_t Cluster = 339;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 100, frChain), 5);
  EXPECT_EQ(Cluster, fvEnd);
}

struct TRunCase {
  const char* What;
  int32_t Cluster, Limit, Mode;
  int32_t Length, Next;
};

TEST_F(FatTable, RunsInEachMode) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(2, 8, 20);  // 2..9, then on to 20
  Image.Chain(20, 2);
  for (uint32_t c = 15; c <= 17; c++) Image.SetFat(c, fvBad);
  Image.SetFat(30, 6000);    // a link past the highest cluster
  Image.SetFat(31, 0xFFF0);  // a reserved value
  Image.Chain(4990, 11);     // 4990..5000, next to the highest cluster
  Mount(Image);
  const TRunCase Cases[] = {
      {"chain", 2, 100, frChain, 8, 20},
      {"chain cut by the limit", 2, 3, frChain, 3, 5},
      {"chain to its end", 20, 100, frChain, 2, fvEnd},
      {"any: free", 10, 100, frAny, 5, 0},
      {"any: bad", 15, 100, frAny, 3, fvBad},
      {"any: chain", 4, 100, frAny, 6, 20},
      {"free cut by the limit", 10, 2, frFree, 2, 0},
      {"used up to a free entry", 2, 100, frUsed, 8, 0},
      {"used, bad ones too", 15, 100, frUsed, 3, 0},
      {"used up to a bad entry", 13, 100, frUsedNotBad, 0, 0},
      {"link past the end", 30, 100, frChain, 1, -1},
      {"reserved value", 31, 100, frChain, 1, -1},
      {"free as a chain", 12, 100, frChain, 1, -1},
      {"up to the end of the table", 4990, 100, frChain, 11, fvEnd},
  };
  for (const TRunCase& c : Cases) {
    int32_t Cluster = c.Cluster;
    EXPECT_EQ(ScanFatRun(*Fs, Cluster, c.Limit, c.Mode), c.Length) << c.What;
    EXPECT_EQ(Cluster, c.Next) << c.What;
  }
  int32_t Cluster = 5002, Position = 7;  // past the highest cluster, 5001
  EXPECT_EQ(FatCountRun(*Fs, Cluster, Position, 0, frChain), 0);
  EXPECT_EQ(Cluster, -1);
  EXPECT_EQ(Position, -1);
  Cluster = 4995;
  EXPECT_EQ(FatCountRun(*Fs, Cluster, Position, 0, frAny), 6);  // no limit: up to the highest
  Cluster = 4995;
  EXPECT_EQ(FatCountRun(*Fs, Cluster, Position, 50, frChain), 6);
}

TEST_F(FatTable, ImplausibleSectorsReadAsFreeWhenChecked) {
  TFatImage Image(ftFat16, 5000);
  // FAT sector 3 (clusters 768-1023): two entries pointing at one cluster.
  Image.SetFat(800, 900);
  Image.SetFat(801, 900);
  Image.Chain(100, 3);
  for (const int32_t Check : {0, 1}) {
    Mount(Image.Bytes, 512, 0, Check);
    int32_t Cluster = 800;
    const int32_t Length = ScanFatRun(*Fs, Cluster, 10, frAny);
    EXPECT_EQ(Cluster, Check ? 0 : 900) << Check;
    EXPECT_EQ(Length, Check ? 10 : 1) << Check;
    Cluster = 100;
    EXPECT_EQ(ScanFatRun(*Fs, Cluster, 10, frChain), 3) << Check;  // a sound sector is read
    EXPECT_EQ(ReadFatEntry(*Fs, 801), 900);                        // single entries are read as they stand
  }
}

TEST_F(FatTable, UnreadableSectorsReadAsFreeAndNoFatReadsAsAllFree) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(300, 5);  // FAT sector 1
  Mount(Image);
  Device->Faults[Image.FatStart() + 1] = disktest::TFakeFault{};
  int32_t Cluster = 300;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 20, frAny), 20);
  EXPECT_EQ(Cluster, 0);
  EXPECT_EQ(ReadFatEntry(*Fs, 300), 0);

  Device->Faults.clear();
  Mount(Image.Bytes, 512, 0, 0, fcNoFat);
  EXPECT_EQ(Fs->FatInUse, -1);
  Cluster = 300;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 20, frAny), 20);
  EXPECT_EQ(Cluster, 0);
  Cluster = 300;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 20, frChain), 0);
  EXPECT_EQ(Cluster, -1);
  EXPECT_EQ(ReadFatEntry(*Fs, 300), 0);
}

TEST_F(FatTable, TheSecondCopyCanBeRead) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(50, 4);
  // Cut the chain in the first copy only.
  fattest::Store16(Image.Bytes.data() + size_t(Image.FatStart(0)) * 512 + 51 * 2, 0);
  Mount(Image.Bytes, 512, 0, 0, fcSecondFat);
  int32_t Cluster = 50;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 0x7FFF, frChain), 4);
  Mount(Image.Bytes, 512, 0, 0, fcFirstFat);
  Cluster = 50;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 0x7FFF, frChain), 2);
}

TEST_F(FatTable, RunsEndWhereTheTableLeavesTheDisk) {
  TFatImage Image(ftFat32, 70000);
  // Only the first 8 FAT sectors are on the disk: entries past 1023 cannot be read.
  std::vector<uint8_t> Cut(Image.Bytes.begin(), Image.Bytes.begin() + (Image.FatStart() + 8) * 512);
  for (uint32_t j = 2; j < 1024; j++) fattest::Store32(Cut.data() + Image.FatStart() * 512 + j * 4, j + 1);
  Mount(Cut);
  EXPECT_EQ(FatChainLimit(*Fs), 1024);
  int32_t Cluster = 1000;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 60000, frChain), 24);
  EXPECT_EQ(Cluster, -1);
  Cluster = 5000;
  EXPECT_EQ(ScanFatRun(*Fs, Cluster, 60000, frAny), 0);
}

TEST_F(FatTable, NothingIsEverWritten) {
  TFatImage Image(ftFat16, 5000);
  Mount(Image);
  const std::vector<uint8_t> Before = Device->Sectors;
  EXPECT_FALSE(WriteFatEntry(*Fs, 0, 5, 6));
  EXPECT_EQ(Device->Sectors, Before);
}

}  // namespace

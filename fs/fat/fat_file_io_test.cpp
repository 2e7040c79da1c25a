// Chains, file extents and transfers over byte-built volumes, damaged chains among them.
#include "fs/fat/fat_file_io.h"

#include "fs/fat/fat_disk_testing.h"
#include "fs/fat/fat_table.h"
#include "fs/fs_errors.h"
#include "platform/memblock.h"

namespace {

using fattest::TFatImage;

using TRuns = std::vector<std::pair<int32_t, int32_t>>;

// Flattens a list into start and length pairs, so that one expectation compares all of it, order
// included.
TRuns RunsOf(const TExtentList& List) {
  TRuns Out;
  for (int32_t i = 0; i < ExtentsCount(List); i++) {
    int32_t Start, Count;
    ExtentsGet(List, i, Start, Count);
    Out.push_back({Start, Count});
  }
  return Out;
}

// Keeps one extent list for the length of a test. The loaders empty it before they fill it, so
// tests load again without freeing; lists built by hand with ExtentsInsert need ExtentsFree first.
class FatFileIo : public fattest::TFatDiskTest {
 protected:
  TExtentList List{};

  void TearDown() override {
    ExtentsFree(List);
    TFatDiskTest::TearDown();
  }

  std::vector<uint8_t> Read(uint32_t Offset, uint32_t Bytes, int32_t& Error) {
    // The 0xCC filling makes bytes that a transfer left alone differ from bytes it set to zero.
    std::vector<uint8_t> Out(Bytes, 0xCC);
    TTransferBuffer Transfer;
    Transfer.Data = Out.data();
    Transfer.Count = Bytes;
    // The leading colons are needed because inside the fixture the plain name means the class, not
    // the function.
    Error = ::FatFileIo(*Fs, List, Offset, Transfer);
    return Out;
  }
};

// One walk from First: the code it must return and the runs the list must then hold.
struct TChainCase {
  const char* What;
  int32_t First;
  int32_t Result;
  TRuns Runs;
};

// Each kind of damage has its own clusters in one image, so a single mount serves all cases. A
// value that is no link ends a chain without an error; a start of 0 or below and a loop are the
// errors.
TEST_F(FatFileIo, ChainsEndWhereTheTableStopsLinking) {
  TFatImage Image(ftFat16, 5000);
  // The links go 10, 11, 12 and then 20, so the walk needs two runs, 10 to 12 and 20 to 21.
  Image.Chain(10, 3, 20);
  Image.Chain(20, 2);
  Image.Chain(30, 3, 30);  // back to its start
  Image.SetFat(40, 40);    // onto itself
  Image.Chain(50, 2, 0);   // into a free entry
  Image.SetFat(60, 1);     // into cluster 1
  // 5000 clusters numbered from 2 make 5001 the highest, so 9999 cannot be a link.
  Image.SetFat(70, 9999);  // past the highest cluster
  // A FAT16 value above 0xFFEF is widened, so this one reads back as fvReservedFirst, the lowest
  // value the walk refuses as a link.
  Image.SetFat(75, 0xFFF0);
  Image.SetFat(76, fvBad);
  Image.Chain(80, 2, 90);  // two files share cluster 90
  Image.SetFat(85, 90);
  Image.SetFat(90, fvEnd);
  Mount(Image);
  const int32_t Count = Fs->ClusterCount;
  const TChainCase Cases[] = {
      {"fragmented", 10, 0, {{10, 3}, {20, 2}}},
      {"cross-linked, first", 80, 0, {{80, 2}, {90, 1}}},
      {"cross-linked, second", 85, 0, {{85, 1}, {90, 1}}},
      {"into a free entry", 50, 0, {{50, 2}}},
      {"into cluster 1", 60, 0, {{60, 1}}},
      {"past the end", 70, 0, {{70, 1}}},
      {"into a reserved value", 75, 0, {{75, 1}}},
      {"into a bad mark", 76, 0, {{76, 1}}},
      {"from cluster 1", 1, 0, {}},
      {"from cluster 0", 0, fseIoError, {}},
      {"from -1", -1, fseIoError, {}},
  };
  for (const TChainCase& c : Cases) {
    // The list still holds the runs of the case before, so this also checks that a load empties
    // it, even when it fails at once.
    EXPECT_EQ(LoadFatClusterChain(*Fs, List, c.First), c.Result) << c.What;
    EXPECT_EQ(RunsOf(List), c.Runs) << c.What;
  }
  // Loops end with an error once the walk holds more clusters than the volume has.
  for (const int32_t First : {30, 40}) {
    EXPECT_EQ(LoadFatClusterChain(*Fs, List, First), fseBadStructure) << First;
    EXPECT_GT(ExtentsTotal(List), Count);
    // The limit is tested between runs only, so the total may pass it by up to one run, which is 3
    // clusters for the loop at 30.
    EXPECT_LE(ExtentsTotal(List), Count + 3);
  }
}

TEST_F(FatFileIo, ChainMemoryFailureFreesTheList) {
  TFatImage Image(ftFat16, 5000);
  // Steps of two leave a gap after each cluster, so no two of them can share a run and the list
  // has to grow.
  for (uint32_t c = 100; c < 140; c += 2) Image.SetFat(c, c + 2);  // 20 runs of one cluster
  Image.SetFat(140, fvEnd);
  Mount(Image);
  TCountingBlockHeap Heap;
  // The counting heap is put in place after Mount, so the requests it numbers start with the chain
  // load.
  TBlockHeapScope HeapScope(Heap);
  Heap.FailRequest(2);  // room for 8 runs, then no more
  EXPECT_EQ(LoadFatClusterChain(*Fs, List, 100), fseNoMemory);
  EXPECT_EQ(ExtentsCount(List), 0);
  // The block from the first request must have been given back as well.
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

TEST_F(FatFileIo, FileExtentsGrowDeletedChainsToTheirSize) {
  TFatImage Image(ftFat16, 5000);
  Image.Chain(200, 2);
  Mount(Image);
  // A deleted file: its FAT entries are free, its data lies contiguously from its start.
  EXPECT_TRUE(LoadFatFileExtents(*Fs, 300, 3 * 512, List));
  EXPECT_EQ(RunsOf(List), (TRuns{{300, 3}}));
  // 2559 bytes round up to 5 clusters. The chain has only 200 and 201, so its run grows by 3.
  EXPECT_TRUE(LoadFatFileExtents(*Fs, 200, 5 * 512 - 1, List));
  EXPECT_EQ(RunsOf(List), (TRuns{{200, 5}}));
  EXPECT_TRUE(LoadFatFileExtents(*Fs, 4999, 10 * 512, List));  // not past the highest cluster
  EXPECT_EQ(RunsOf(List), (TRuns{{4999, 3}}));
  EXPECT_TRUE(LoadFatFileExtents(*Fs, 0, 0, List));  // the fixed root area
  EXPECT_EQ(RunsOf(List), (TRuns{{0, 1}}));
  // Clusters 1 and 5002 lie just outside the valid range of 2 to 5001.
  EXPECT_FALSE(LoadFatFileExtents(*Fs, 1, 100, List));
  EXPECT_FALSE(LoadFatFileExtents(*Fs, 5002, 100, List));
  // FAT32 has no fixed root area, so a first cluster of 0 gets no root marker there and fails the
  // range check.
  Mount(TFatImage(ftFat32, 66000));
  EXPECT_FALSE(LoadFatFileExtents(*Fs, 0, 0, List));
}

TEST_F(FatFileIo, TransfersFollowTheRunsAndStopAtTheVolume) {
  TFatImage Image(ftFat16, 5000, 512, 2);
  for (uint32_t c : {10u, 11u, 12u, 20u, 21u, 5001u}) Image.Stamp(c);
  Image.Chain(10, 3, 20);
  Image.Chain(20, 2);
  Mount(Image);
  ASSERT_EQ(LoadFatClusterChain(*Fs, List, 10), 0);
  std::vector<uint8_t> Whole;
  for (uint32_t c : {10u, 11u, 12u, 20u, 21u})
    Whole.insert(Whole.end(), Image.ClusterData(c), Image.ClusterData(c) + 1024);
  int32_t Error = -1;
  EXPECT_EQ(Read(0, 5 * 1024, Error), Whole);
  EXPECT_EQ(Error, 0);
  // The first run ends at byte 3 * 1024 = 3072, so this range starts in one run and ends in the
  // next.
  EXPECT_EQ(Read(3000, 1500, Error), std::vector<uint8_t>(Whole.begin() + 3000, Whole.begin() + 4500));
  // Past the list's end: zeros, no error.
  auto Tail = Read(5000, 200, Error);
  // The five clusters hold 5120 bytes: from 5000 on, 120 are data and the other 80 of the 200 are
  // filling.
  EXPECT_EQ(std::vector<uint8_t>(Tail.begin(), Tail.begin() + 120),
            std::vector<uint8_t>(Whole.begin() + 5000, Whole.end()));
  EXPECT_EQ(std::vector<uint8_t>(Tail.begin() + 120, Tail.end()), std::vector<uint8_t>(80, 0));

  // Past the highest cluster: zeros, the status message and fseNotFound.
  ExtentsFree(List);
  // Of clusters 5001 to 5003 only the first exists. It is stamped, so the zeros expected below
  // show that the run is refused as a whole.
  ExtentsInsert(List, 0, 5001, 3);
  Reports.StatusTexts.clear();
  auto Beyond = Read(0, 3 * 1024, Error);
  EXPECT_EQ(Error, fseNotFound);
  EXPECT_EQ(Beyond, std::vector<uint8_t>(3 * 1024, 0));
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"read/write beyond the end of volume"});
  // The same list reads well when the request stays inside cluster 5001: the bytes asked for
  // decide, not the length of the run.
  EXPECT_EQ(std::vector<uint8_t>(Read(0, 1024, Error)),
            std::vector<uint8_t>(Image.ClusterData(5001), Image.ClusterData(5001) + 1024));
  EXPECT_EQ(Error, 0);
}

// A file's contiguous runs are read in as few device transfers as the device allows: one a
// run, on a drive as on an image.
TEST_F(FatFileIo, EachRunIsReadInAsFewTransfersAsTheBufferAllows) {
  TFatImage Image(ftFat32, 70000);
  for (uint32_t c = 10; c < 310; c++) Image.Stamp(c);
  for (uint32_t c = 400; c < 600; c++) Image.Stamp(c);
  Image.Chain(10, 300, 400);
  Image.Chain(400, 200);
  std::vector<uint8_t> Whole(Image.ClusterData(10), Image.ClusterData(310));
  Whole.insert(Whole.end(), Image.ClusterData(400), Image.ClusterData(600));
  const uint32_t Data = Image.DataStart();
  for (const bool image : {true, false}) {
    Mount(Image);
    ASSERT_EQ(LoadFatClusterChain(*Fs, List, 10), 0);
    Device->FreeReadAhead = image;
    // Mounting and walking the chain read the device too, so the record is cleared just before the
    // transfer under test.
    Device->Calls.clear();
    int32_t Error = -1;
    EXPECT_EQ(Read(0, 500 * 512, Error), Whole) << image;
    EXPECT_EQ(Error, 0);
    std::vector<disktest::TFakeCall> Want;
    // Cluster numbers start at 2 and a cluster is one sector here, so cluster 10 is at Data + 8
    // and cluster 400 at Data + 398.
    for (const auto& [First, Count] : {std::pair<uint32_t, uint32_t>{Data + 8, 300}, {Data + 398, 200}})
      Want.push_back({xoRead, First, Count});
    EXPECT_EQ(Device->Calls, Want) << image;
  }
}

TEST_F(FatFileIo, WritesAreRefusedAndChangeNothing) {
  TFatImage Image(ftFat16, 5000);
  Mount(Image);
  const std::vector<uint8_t> Before = Device->Sectors;
  // First 0 takes the root area path and 300 the cluster callback, as each refuses writes in its
  // own place.
  for (const int32_t First : {0, 300}) {
    ASSERT_TRUE(LoadFatFileExtents(*Fs, First, 512, List));
    std::vector<uint8_t> Source(512, 0xAB);
    TTransferBuffer Transfer;
    Transfer.Write = 1;
    Transfer.Data = Source.data();
    Transfer.Count = 512;
    EXPECT_EQ(::FatFileIo(*Fs, List, 0, Transfer), fseIoError) << First;
    EXPECT_EQ(Source, std::vector<uint8_t>(512, 0xAB)) << First;
    EXPECT_EQ(Transfer.Write, 1u);
  }
  // Past the volume too: a write never zero-fills the caller's bytes.
  ExtentsFree(List);
  // Cluster 1 is out of range, so this passes only while FatClusterIo tests for a write before it
  // tests the range.
  ExtentsInsert(List, 0, 1, 1);
  std::vector<uint8_t> Source(512, 0xAB);
  TTransferBuffer Transfer;
  Transfer.Write = 1;
  Transfer.Data = Source.data();
  Transfer.Count = 512;
  EXPECT_EQ(::FatFileIo(*Fs, List, 0, Transfer), fseIoError);
  EXPECT_EQ(Source, std::vector<uint8_t>(512, 0xAB));
  EXPECT_EQ(Device->Sectors, Before);
}

TEST_F(FatFileIo, TheFixedRootAreaEndsAtTheDataArea) {
  TFatImage Image(ftFat16, 5000);
  // 512 root entries of 32 bytes fill exactly 32 sectors of 512 bytes.
  for (uint32_t i = 0; i < 32 * 512; i++) Image.RootData()[i] = uint8_t(i * 3 + 1);
  Mount(Image);
  ASSERT_TRUE(LoadFatFileExtents(*Fs, 0, 0, List));
  int32_t Error = -1;
  EXPECT_EQ(Read(700, 1000, Error), std::vector<uint8_t>(Image.RootData() + 700, Image.RootData() + 1700));
  EXPECT_EQ(Error, 0);
  // The last byte is number 31 * 512 + 512 = 16384, the first one of sector 32, where the data
  // area begins.
  EXPECT_EQ(Read(31 * 512, 513, Error), std::vector<uint8_t>(513, 0));  // reaches the data area
  EXPECT_EQ(Error, fseNotFound);
  std::vector<uint8_t> Out(16);
  TTransferBuffer Transfer;
  Transfer.Data = Out.data();
  Transfer.Count = 16;
  EXPECT_EQ(::FatFileIo(*Fs, List, 32 * 512, Transfer), fseIoError);  // starts past it
  EXPECT_EQ(Transfer.Count, 0u);
}

struct TSectorSizeCase {
  const char* What;
  uint32_t VolumeSector;
  uint16_t DeviceSector;
};

TEST_F(FatFileIo, VolumeSectorsOfAnotherSizeThanTheDevices) {
  const TSectorSizeCase Cases[] = {
      {"4096 on 512", 4096, 512},
      {"512 on 2048", 512, 2048},
      {"2048 on 2048 at an offset", 2048, 2048},
  };
  for (const TSectorSizeCase& c : Cases) {
    TFatImage Image(ftFat16, 5000, c.VolumeSector, 1);
    for (uint32_t n : {2u, 3u, 9u, 10u}) Image.Stamp(n);
    Image.Chain(2, 2, 9);
    Image.Chain(9, 2);
    Image.Chain(300, 2);  // a chain whose FAT entries lie in a later sector of the FAT
    // Only the last case moves the volume, by three device sectors, to show that the start is
    // added to each address.
    const uint32_t Start = c.DeviceSector == 2048 && c.VolumeSector == 2048 ? 3 : 0;
    // In the 512 on 2048 case the data area starts at volume sector 1 + 2 * 20 + 32 = 73, which is
    // a quarter of the way into a device sector.
    Mount(Image.Bytes, c.DeviceSector, Start);
    ASSERT_EQ(LoadFatClusterChain(*Fs, List, 2), 0) << c.What;
    EXPECT_EQ(RunsOf(List), (TRuns{{2, 2}, {9, 2}})) << c.What;
    int32_t Error = -1;
    std::vector<uint8_t> Expected;
    for (uint32_t n : {2u, 3u, 9u, 10u})
      Expected.insert(Expected.end(), Image.ClusterData(n), Image.ClusterData(n) + c.VolumeSector);
    EXPECT_EQ(Read(0, 4 * c.VolumeSector, Error), Expected) << c.What;
    EXPECT_EQ(Error, 0) << c.What;
    ASSERT_EQ(LoadFatClusterChain(*Fs, List, 300), 0) << c.What;
    EXPECT_EQ(RunsOf(List), (TRuns{{300, 2}})) << c.What;
  }
}

}  // namespace

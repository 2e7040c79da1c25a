/*
 * Checks the extent lists against small hand-made objects, first the list operations and the
 * mapping of units, then the byte transfers. The fixture gives its tests a counting heap, so they
 * can make a request fail and see whether a block is left over. Transfers run against a recording
 * disk whose bytes follow from unit and position, which lets a test work out the whole buffer and
 * compare it with what arrived. Objects of more than 2^32 units repeat the checks where 32-bit
 * arithmetic would wrap.
 */
#include "disk/extents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/memblock.h"

// Found by argument lookup, so beside the record's own namespace.
bool operator==(const TExtentRun& A, const TExtentRun& B) { return A.Start == B.Start && A.Count == B.Count; }

// Lets a failed comparison print runs as numbers, such as (100,4), where the test library would
// otherwise dump their bytes.
std::ostream& operator<<(std::ostream& Out, const TExtentRun& Run) {
  return Out << "(" << Run.Start << "," << Run.Count << ")";
}

namespace {

// The list has no destructor, so TearDown frees it before counting blocks. A test that makes a
// second list must free that one itself, or the count fails.
class Extents : public ::testing::Test {
 protected:
  void TearDown() override {
    ExtentsFree(List);
    EXPECT_EQ(Heap.BlocksHeld, 0);
  }

  void Build(std::initializer_list<TExtentRun> Runs) {
    // ASSERT_TRUE leaves only Build when it fails, not the test that called it. Inserting at
    // List.Count appends, so a second Build without a free adds to the first.
    for (const TExtentRun& Run : Runs) ASSERT_TRUE(ExtentsInsert(List, List.Count, Run.Start, Run.Count));
  }

  std::vector<TExtentRun> RunsOf(const TExtentList& Of) const {
    std::vector<TExtentRun> Runs;
    for (int32_t I = 0; I < ExtentsCount(Of); I++) {
      TExtentRun Run;
      // An ASSERT needs a function returning void, so this one, which returns the runs, uses
      // EXPECT.
      EXPECT_TRUE(ExtentsGet(Of, I, Run.Start, Run.Count));
      Runs.push_back(Run);
    }
    return Runs;
  }

  // The order matters: Scope is built from Heap, and members are built in the order declared and
  // destroyed in reverse, so Heap outlives Scope.
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope{Heap};
  TExtentList List;
};

// The object of 9 units: 4 at 100, a hole of 2, 3 at 50.
constexpr std::initializer_list<TExtentRun> Sample = {{100, 4}, {ExtentHole, 2}, {50, 3}};

TEST_F(Extents, MapsUnitsBothWays) {
  Build(Sample);
  EXPECT_EQ(ExtentsCount(List), 3);
  EXPECT_EQ(ExtentsTotal(List), 9);

  // Unit 4 lies in the hole and unit 9 just past the end. Both give absolute unit -1, so only the
  // index, 1 against -1, tells them apart.
  struct {
    int64_t Rel;
    int32_t Index, Abs, Left;
  } const Finds[] = {
      {0, 0, 100, 4}, {2, 0, 102, 2}, {3, 0, 103, 1}, {4, 1, -1, 2},   {5, 1, -1, 1},
      {6, 2, 50, 3},  {8, 2, 52, 1},  {9, -1, -1, 0}, {-1, -1, -1, 0},
  };
  for (const auto& C : Finds) {
    // The odd starting values show that both outputs are set even when the unit is not found.
    int32_t Abs = 12345, Left = 12345;
    EXPECT_EQ(ExtentsFind(List, C.Rel, Abs, Left), C.Index) << C.Rel;
    EXPECT_EQ(Abs, C.Abs) << C.Rel;
    EXPECT_EQ(Left, C.Left) << C.Rel;
    EXPECT_EQ(ExtentsToAbs(List, C.Rel), C.Abs) << C.Rel;
  }

  // 99, 104 and 53 are the nearest misses around the runs 100..103 and 50..52. The -1 must not
  // match the hole, whose Start is also -1.
  struct {
    int32_t Abs;
    int64_t Rel;
  } const Rels[] = {{100, 0}, {103, 3}, {50, 6}, {51, 7}, {52, 8}, {104, -1}, {99, -1}, {53, -1}, {-1, -1}};
  for (const auto& C : Rels) EXPECT_EQ(ExtentsToRel(List, C.Abs), C.Rel) << C.Abs;
}

TEST_F(Extents, ToRelTakesTheFirstRunHoldingTheUnit) {
  // The hole pushes the run at 10 to relative unit 3, so 12 is found at 3 + 2 = 5. The last run
  // holds 12 as well, but there it would be relative unit 8.
  Build({{ExtentHole, 3}, {10, 5}, {12, 2}});
  EXPECT_EQ(ExtentsToRel(List, 12), 5);
  EXPECT_EQ(ExtentsToRel(List, 13), 6);
}

TEST_F(Extents, EmptyList) {
  int32_t Start = 7, Count = 7, Abs = 7, Left = 7;
  EXPECT_EQ(ExtentsCount(List), 0);
  EXPECT_EQ(ExtentsTotal(List), 0);
  EXPECT_FALSE(ExtentsGet(List, 0, Start, Count));
  EXPECT_EQ(Start, -1);
  EXPECT_EQ(Count, 0);
  EXPECT_EQ(ExtentsFind(List, 0, Abs, Left), -1);
  EXPECT_EQ(Abs, -1);
  EXPECT_EQ(Left, 0);
  EXPECT_EQ(ExtentsToRel(List, 0), -1);
  EXPECT_FALSE(ExtentsGrowLast(List, 1));
  // None of the calls above, the refused growth included, may ask for memory.
  EXPECT_EQ(Heap.Requests, 0);
}

TEST_F(Extents, GetOutsideTheList) {
  Build(Sample);
  for (int32_t Index : {3, -1, 1000}) {
    int32_t Start = 7, Count = 7;
    EXPECT_FALSE(ExtentsGet(List, Index, Start, Count)) << Index;
    EXPECT_EQ(Start, -1) << Index;
    EXPECT_EQ(Count, 0) << Index;
  }
}

TEST_F(Extents, InsertPlacesTheRunBeforeTheIndex) {
  Build({{20, 1}, {40, 1}});
  // Each index counts the runs inserted before it: after this one the list is 10, 20, 40, so index
  // 2 puts 30 before 40, and index 4 then appends.
  ASSERT_TRUE(ExtentsInsert(List, 0, 10, 1));
  ASSERT_TRUE(ExtentsInsert(List, 2, 30, 1));
  ASSERT_TRUE(ExtentsInsert(List, 4, 50, 1));
  EXPECT_EQ(RunsOf(List), (std::vector<TExtentRun>{{10, 1}, {20, 1}, {30, 1}, {40, 1}, {50, 1}}));

  // With five runs the valid indexes are 0 to 5, so these two lie just outside.
  for (int32_t Index : {-1, 6}) EXPECT_FALSE(ExtentsInsert(List, Index, 60, 1)) << Index;
  EXPECT_EQ(ExtentsCount(List), 5);
}

TEST_F(Extents, ArrayGrowsEightRunsAtATime) {
  struct {
    int32_t Runs;       // after this many inserts
    int32_t Requests;   // heap requests so far
    int32_t BlockSize;  // bytes of the array
  } const Steps[] = {{1, 1, 64}, {8, 1, 64}, {9, 2, 128}, {16, 2, 128}, {17, 3, 192}};
  int32_t Inserted = 0;
  for (const auto& S : Steps) {
    while (Inserted < S.Runs) {
      // Inserting at the front moves the whole array each time and leaves the runs in reverse
      // order. After 17 inserts run 0 starts at 16 and run 16 at 0, which the last loop checks, so
      // a run lost in a move or a resize shows up.
      ASSERT_TRUE(ExtentsInsert(List, 0, Inserted, 1));
      Inserted++;
    }
    EXPECT_EQ(Heap.Requests, S.Requests) << S.Runs;
    EXPECT_EQ(GetBlockSize(List.Runs), S.BlockSize) << S.Runs;
  }
  for (int32_t I = 0; I < Inserted; I++) EXPECT_EQ(List.Runs[I].Start, Inserted - 1 - I);
}

TEST_F(Extents, FailedGrowthLeavesTheListAsItWas) {
  Heap.FailRequest(1);
  EXPECT_FALSE(ExtentsInsert(List, 0, 5, 1));
  EXPECT_EQ(List.Runs, nullptr);
  EXPECT_EQ(ExtentsCount(List), 0);

  // Eight runs fill the first block, so the next insert has to ask for memory, and that is the
  // request made to fail.
  for (int32_t I = 0; I < 8; I++) ASSERT_TRUE(ExtentsInsert(List, I, 100 + I, I + 1));
  const std::vector<TExtentRun> Before = RunsOf(List);
  const TExtentRun* Array = List.Runs;
  Heap.FailRequest(1);
  EXPECT_FALSE(ExtentsInsert(List, 3, 7, 7));
  EXPECT_EQ(List.Runs, Array);
  EXPECT_EQ(RunsOf(List), Before);
  EXPECT_TRUE(ExtentsInsert(List, 3, 7, 7)) << "the list stays usable";
}

TEST_F(Extents, CopyIsIndependentOfTheSource) {
  Build(Sample);
  TExtentList Copy;
  ASSERT_TRUE(ExtentsCopy(Copy, List));
  EXPECT_NE(Copy.Runs, List.Runs);
  // The source goes first, so the runs read next can only come from the copy's own array.
  ExtentsFree(List);
  EXPECT_EQ(RunsOf(Copy), (std::vector<TExtentRun>(Sample)));
  ExtentsFree(Copy);
  EXPECT_EQ(Copy.Runs, nullptr);
  EXPECT_EQ(ExtentsCount(Copy), 0);
}

TEST_F(Extents, CopyIntoARecordThatSharesTheSourceArray) {
  Build(Sample);
  TExtentList Copy = List;  // a record copied field by field still points at List's array
  // If the copy freed the array it finds in Copy, List would be left pointing at a freed block.
  ASSERT_TRUE(ExtentsCopy(Copy, List));
  EXPECT_NE(Copy.Runs, List.Runs);
  EXPECT_EQ(RunsOf(List), (std::vector<TExtentRun>(Sample)));
  ExtentsFree(Copy);  // both arrays are freed once (the fixture checks the heap)
}

TEST_F(Extents, CopyOfAnEmptyListAsksForNoMemory) {
  // This pointer is no heap block at all, so the copy has to overwrite it without reading or
  // freeing it.
  TExtentList Copy{reinterpret_cast<TExtentRun*>(&Heap), 3};  // stale contents
  ASSERT_TRUE(ExtentsCopy(Copy, List));
  EXPECT_EQ(Copy.Runs, nullptr);
  EXPECT_EQ(ExtentsCount(Copy), 0);
  EXPECT_EQ(Heap.Requests, 0);
}

TEST_F(Extents, FailedCopyLeavesAnEmptyDestination) {
  Build(Sample);
  // Copy shares List's array at first. After the failure it must no longer do so, or freeing both
  // lists would free one block twice.
  TExtentList Copy = List;
  Heap.FailRequest(1);
  EXPECT_FALSE(ExtentsCopy(Copy, List));
  EXPECT_EQ(Copy.Runs, nullptr);
  EXPECT_EQ(ExtentsCount(Copy), 0);
  EXPECT_EQ(RunsOf(List), (std::vector<TExtentRun>(Sample)));
}

TEST_F(Extents, GrowLast) {
  Build({{100, 4}, {50, 3}});
  EXPECT_TRUE(ExtentsGrowLast(List, 5));
  EXPECT_TRUE(ExtentsGrowLast(List, 0));
  EXPECT_FALSE(ExtentsGrowLast(List, -1));
  EXPECT_EQ(RunsOf(List), (std::vector<TExtentRun>{{100, 4}, {50, 8}}));

  // The last run has 8 units, so this brings it to exactly INT32_MAX, the largest length allowed;
  // one more unit is refused.
  EXPECT_TRUE(ExtentsGrowLast(List, INT32_MAX - 8));
  EXPECT_FALSE(ExtentsGrowLast(List, 1)) << "a run length is a signed 32-bit count";
  EXPECT_EQ(ExtentsTotal(List), 4 + int64_t{INT32_MAX});
}

TEST_F(Extents, FreeReturnsTheArray) {
  Build(Sample);
  ExtentsFree(List);
  EXPECT_EQ(List.Runs, nullptr);
  EXPECT_EQ(ExtentsCount(List), 0);
  EXPECT_EQ(Heap.BlocksHeld, 0);
  // Freeing an emptied list must do no harm; TearDown does it once more.
  ExtentsFree(List);
}

// An object of more than 2^32 units: two long holes, then runs whose relative units lie
// past 2^32.
constexpr int64_t LongRunBase = 1000 + 2 * int64_t{INT32_MAX};  // relative unit of the run at 40000000h
constexpr int64_t LongTotal = LongRunBase + 0x3FFFFFFF + 5;
// The fourth run ends at 40000000h + 3FFFFFFFh = 7FFFFFFFh, so its absolute units still fit in a
// signed 32-bit number while its relative units do not.
constexpr std::initializer_list<TExtentRun> Long = {
    {1000, 1000}, {ExtentHole, INT32_MAX}, {ExtentHole, INT32_MAX}, {0x40000000, 0x3FFFFFFF}, {3000, 5}};

TEST_F(Extents, SixtyFourBitRelativeUnits) {
  Build(Long);
  EXPECT_EQ(ExtentsTotal(List), LongTotal);
  static_assert(LongTotal > 0x100000000);

  int32_t Abs, Left;
  // LongRunBase is 2^32 + 998. Cut to 32 bits, the unit asked for would be 1008, which lies in the
  // first hole, and the index would be 1 instead of 3.
  EXPECT_EQ(ExtentsFind(List, LongRunBase + 10, Abs, Left), 3);
  EXPECT_EQ(Abs, 0x4000000A);
  EXPECT_EQ(Left, 0x3FFFFFFF - 10);
  EXPECT_EQ(ExtentsToAbs(List, LongTotal - 1), 3004);
  EXPECT_EQ(ExtentsToAbs(List, LongTotal), -1);
  EXPECT_EQ(ExtentsToRel(List, 3002), LongTotal - 3);
  EXPECT_EQ(ExtentsToRel(List, 0x40000005), LongRunBase + 5);
}

// --- Transfers ---------------------------------------------------------------------------

constexpr uint32_t UnitBytes = 16;
// Fills a buffer before a transfer, so that bytes left unzeroed and bytes written past the wanted
// range both differ from what is expected.
constexpr uint8_t Untouched = 0xEE;

// The byte a read delivers at byte I of absolute unit U.
uint8_t DiskByte(int64_t U, int64_t I) { return static_cast<uint8_t>(U * 7 + I + 1); }

struct TCall {
  int32_t Unit;
  uint32_t Offset, Count;
  int64_t At;  // where in the caller's buffer the callback was pointed
  bool operator==(const TCall&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TCall& C) {
  return Out << "{unit " << C.Unit << " offset " << C.Offset << " count " << C.Count << " at " << C.At << "}";
}

// A disk that serves reads with DiskByte, records every call, and fails chosen units
// (a failing call moves nothing and leaves the pointer where it was).
struct TRecordingDisk {
  const uint8_t* Base = nullptr;
  std::vector<TCall> Calls;
  std::vector<std::pair<int32_t, int32_t>> Errors;  // unit, error code
  std::vector<uint8_t> Written;                     // the bytes writes passed, in order

  static int32_t Io(void* Context, int32_t Unit, uint32_t Offset, TTransferBuffer& Buffer) {
    auto& Disk = *static_cast<TRecordingDisk*>(Context);
    // Recorded before the error check, so failing calls are listed too. The buffer position is
    // kept as a distance from Base, which lets the tables state it as a plain number.
    Disk.Calls.push_back({Unit, Offset, Buffer.Count, Buffer.Data - Disk.Base});
    for (const auto& [ErrorUnit, Error] : Disk.Errors)
      if (ErrorUnit == Unit) return Error;
    for (uint32_t I = 0; I < Buffer.Count; I++) {
      // A call may cover several units: with 16-byte units, byte 20 of a call at unit 50 is byte 4
      // of unit 51.
      int64_t Byte = int64_t{Offset} + I;
      if (Buffer.Write != 0) Disk.Written.push_back(Buffer.Data[I]);
      else Buffer.Data[I] = DiskByte(Unit + Byte / UnitBytes, Byte % UnitBytes);
    }
    Buffer.Data += Buffer.Count;
    return 0;
  }

  // The handler keeps a pointer to this disk, which must outlive it. DiskByte's pattern stays
  // based on UnitBytes, so a test with another unit size should compare calls and not bytes.
  TExtentIoHandler Handler(uint32_t UnitSize = UnitBytes) { return {this, &TRecordingDisk::Io, UnitSize}; }
};

TEST_F(Extents, TransferRunByRun) {
  Build(Sample);  // 144 bytes: 64 at unit 100, a hole of 32, 48 at unit 50
  // The first case wants 80 bytes from unit 3: 16 from unit 103, 32 zeros for the hole, then 32
  // from unit 50 at buffer position 48. Offset 60 is 3 units and 12 bytes, so 4 bytes come from
  // unit 103 and 6 from the hole. Offset 48 from unit 3 starts at unit 6, behind the hole, and so
  // gives no error.
  struct {
    const char* Name;
    int64_t First;
    uint32_t Offset, Wanted;
    std::vector<TCall> Calls;
    int32_t Result;
    uint32_t Moved;
  } const Cases[] = {
      {"one unit, the hole, two units", 3, 0, 80, {{103, 0, 16, 0}, {50, 0, 32, 48}}, fseIoError, 80},
      {"inside one run", 1, 5, 20, {{101, 5, 20, 0}}, 0, 20},
      {"the whole object", 0, 0, 144, {{100, 0, 64, 0}, {50, 0, 48, 96}}, fseIoError, 144},
      {"starting in the hole", 4, 3, 40, {{50, 0, 11, 29}}, fseIoError, 40},
      {"running past the end", 7, 8, 40, {{51, 8, 24, 0}}, 0, 24},
      {"starting at the end", 9, 0, 40, {}, 0, 0},
      {"starting far past the end", 1000, 0, 40, {}, 0, 0},
      {"a negative first unit", -1, 0, 40, {}, 0, 0},
      {"nothing wanted", 0, 0, 0, {}, 0, 0},
      // Offsets of a unit or more lie in later units.
      {"an offset into the next units", 0, 60, 10, {{103, 12, 4, 0}}, fseIoError, 10},
      {"an offset past the hole", 3, 48, 20, {{50, 0, 20, 0}}, 0, 20},
      {"an offset past the end", 8, 32, 8, {}, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint8_t> Bytes(200, Untouched);
    TRecordingDisk Disk{Bytes.data()};
    TTransferBuffer Buffer{0, Bytes.data(), C.Wanted};
    EXPECT_EQ(ExtentsTransfer(Disk.Handler(), List, C.First, C.Offset, Buffer), C.Result);
    EXPECT_EQ(Disk.Calls, C.Calls);
    // Holes count as moved but bytes past the end do not: 40 bytes wanted from byte 120 of 144
    // give 24.
    EXPECT_EQ(Buffer.Count, C.Moved);
    EXPECT_EQ(Buffer.Data, Bytes.data() + C.Moved);

    // What the callbacks read stands where they were pointed; every other wanted byte (a
    // hole, past the end) is zero, and nothing after the wanted bytes is touched.
    std::vector<uint8_t> Expected(Bytes.size(), Untouched);
    // Zero is laid down for the whole wanted range first; the loop then puts the disk's bytes over
    // it where a callback was expected.
    std::fill_n(Expected.begin(), C.Wanted, 0);
    for (const TCall& Call : C.Calls)
      for (uint32_t I = 0; I < Call.Count; I++) {
        int64_t Byte = int64_t{Call.Offset} + I;
        Expected[static_cast<size_t>(Call.At + I)] = DiskByte(Call.Unit + Byte / UnitBytes, Byte % UnitBytes);
      }
    EXPECT_EQ(Bytes, Expected);
  }
}

TEST_F(Extents, CallbackErrorsDoNotStopTheTransfer) {
  struct {
    const char* Name;
    std::initializer_list<TExtentRun> Runs;
    std::vector<std::pair<int32_t, int32_t>> Errors;
    int32_t Result;
  } const Cases[] = {
      {"the last error wins", {{100, 1}, {200, 1}, {300, 1}}, {{100, 0x413}, {200, 0x200}}, 0x200},
      {"a later success keeps it", {{100, 1}, {200, 1}}, {{100, 0x413}}, 0x413},
      {"a hole after an error", {{100, 1}, {ExtentHole, 1}}, {{100, 0x413}}, fseIoError},
      {"an error after a hole", {{ExtentHole, 1}, {100, 1}}, {{100, 0x413}}, 0x413},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Build appends, so the runs of the previous case have to go first.
    ExtentsFree(List);
    Build(C.Runs);
    std::vector<uint8_t> Bytes(UnitBytes * C.Runs.size(), Untouched);
    TRecordingDisk Disk{Bytes.data(), {}, C.Errors};
    TTransferBuffer Buffer{0, Bytes.data(), static_cast<uint32_t>(Bytes.size())};
    EXPECT_EQ(ExtentsTransfer(Disk.Handler(), List, 0, 0, Buffer), C.Result);
    EXPECT_EQ(Buffer.Count, Bytes.size());
    EXPECT_EQ(Buffer.Data, Bytes.data() + Bytes.size());
    // Every real run was called at its own place, though a failing call did not move on.
    std::vector<TCall> Expected;
    // The position grows over holes too, as a hole takes up its bytes in the buffer without a
    // call.
    int64_t At = 0;
    for (const TExtentRun& Run : C.Runs) {
      if (Run.Start != ExtentHole) Expected.push_back({Run.Start, 0, UnitBytes, At});
      At += UnitBytes;
    }
    EXPECT_EQ(Disk.Calls, Expected);
  }
}

// A write has nothing to zero: the caller's bytes over a hole or past the end are its own
// data and stay as they are.
TEST_F(Extents, WriteLeavesTheCallersBytesAlone) {
  Build(Sample);
  std::vector<uint8_t> Bytes(200);
  for (size_t I = 0; I < Bytes.size(); I++) Bytes[I] = static_cast<uint8_t>(I + 1);
  const std::vector<uint8_t> Source = Bytes;
  TRecordingDisk Disk{Bytes.data()};
  // From unit 3 the object has 6 units, 96 bytes, so 44 of these 140 lie past its end.
  TTransferBuffer Buffer{1, Bytes.data(), 140};
  EXPECT_EQ(ExtentsTransfer(Disk.Handler(), List, 3, 0, Buffer), fseIoError);
  EXPECT_EQ(Disk.Calls, (std::vector<TCall>{{103, 0, 16, 0}, {50, 0, 48, 48}}));
  EXPECT_EQ(Buffer.Count, 96u);
  EXPECT_EQ(Bytes, Source);
  // The disk must get bytes 0 to 15 and 48 to 95; bytes 16 to 47 fall on the hole and are passed
  // to no callback.
  std::vector<uint8_t> Passed(Source.begin(), Source.begin() + 16);
  Passed.insert(Passed.end(), Source.begin() + 48, Source.begin() + 96);
  EXPECT_EQ(Disk.Written, Passed);
}

TEST_F(Extents, TransferBeyondTwoToTheThirtyTwoUnits) {
  Build(Long);
  // Units are 512 bytes here, so 1024 bytes span two. The first case starts at the second unit of
  // the last run, and both of its units lie in that run.
  struct {
    int64_t First;
    std::vector<TCall> Calls;
    int32_t Result;
  } const Cases[] = {
      {LongTotal - 4, {{3001, 0, 1024, 0}}, 0},
      {LongRunBase - 1, {{0x40000000, 0, 512, 512}}, fseIoError},  // the hole's last unit, then the next run
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.First);
    std::vector<uint8_t> Bytes(1024, Untouched);
    TRecordingDisk Disk{Bytes.data()};
    TTransferBuffer Buffer{0, Bytes.data(), 1024};
    EXPECT_EQ(ExtentsTransfer(Disk.Handler(512), List, C.First, 0, Buffer), C.Result);
    EXPECT_EQ(Disk.Calls, C.Calls);
    EXPECT_EQ(Buffer.Count, 1024u);
  }
}

TEST(TransferZeroFill, ZerosAndMovesOnWithoutCounting) {
  uint8_t Bytes[8];
  std::memset(Bytes, Untouched, sizeof Bytes);
  // The count of 77 has nothing to do with the 4 bytes zeroed, so it would show if the function
  // used or changed it. The bytes on either side guard the edges.
  TTransferBuffer Buffer{0, Bytes + 2, 77};
  TransferZeroFill(Buffer, 4);
  EXPECT_EQ(Buffer.Data, Bytes + 6);
  EXPECT_EQ(Buffer.Count, 77u);
  const uint8_t Expected[8] = {Untouched, Untouched, 0, 0, 0, 0, Untouched, Untouched};
  EXPECT_EQ(std::memcmp(Bytes, Expected, sizeof Bytes), 0);
}

}  // namespace

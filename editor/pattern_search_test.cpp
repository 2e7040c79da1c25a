#include "editor/pattern_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk/disk_testing.h"
#include "editor/object_ref.h"

namespace {

using disktest::TDiskTest;
using disktest::TFakeDevice;

class PatternSearch : public TDiskTest {
 protected:
  TFakeDevice Device{64};
  TDisk* Disk = nullptr;
  TObjectRef Ref;
  uint8_t Pattern[kMaxPatternLength] = {};

  void SetUp() override { std::memset(Device.Sectors.data(), 0x11, Device.Sectors.size()); }
  void TearDown() override {
    FreeObjectRef(Ref);
    if (Disk != nullptr) FreeDisk(Disk);
    TDiskTest::TearDown();
  }
  void Put(uint32_t Byte, const std::string& Bytes) {
    std::memcpy(Device.Sectors.data() + Byte, Bytes.data(), Bytes.size());
  }
  TSearchParams Params(const std::string& Bytes, bool Case = true, bool Utf16 = false) {
    std::memcpy(Pattern, Bytes.data(), Bytes.size());
    return TSearchParams{int32_t(Bytes.size()), Pattern, Case ? 1 : 0, 0, 0, Utf16 ? 1 : 0};
  }
  // The byte position of the first hit from the byte after Cursor; -1 none.
  int64_t FindAfter(const TSearchParams& P, uint32_t Cursor) {
    if (Disk == nullptr) {
      Disk = OpenOn(Device, disktest::FakeSpec(64));
      InitDiskRangeRef(Ref, Disk);
    }
    TObjectPos Hit{};
    End = SearchObjectBytes(Ref, P, PositionAfter(TObjectPos{Cursor / 512, Cursor % 512}, 512), Hit);
    return End == seFound ? int64_t(Hit.Number) * 512 + Hit.Offset : -1;
  }
  TSearchEnd End = seNoMemory;
};

TEST_F(PatternSearch, NeverHitsAtTheCursorItself) {
  Put(1000, std::string("\0ab", 3));
  Put(2000, std::string("\0ab", 3));
  const TSearchParams P = Params(std::string("\0ab", 3));
  EXPECT_EQ(FindAfter(P, 999), 1000);
  // From the hit itself the next one is found, not the same one again.
  EXPECT_EQ(FindAfter(P, 1000), 2000);
  EXPECT_EQ(FindAfter(P, 2000), -1);
  EXPECT_EQ(End, seCompleted);
}

TEST_F(PatternSearch, FindsAPatternAcrossChunkEnds) {
  // A buffer of 4096 bytes gives chunks of 8 sectors: from sector 0 the first one ends at byte
  // 4096, every later one 7 sectors further on.
  Settings.Buffer = 4096;
  Put(4093, "cross");
  Put(4096 + 7 * 512 - 1, "again");
  Put(64 * 512 - 5, "final");
  EXPECT_EQ(FindAfter(Params("cross"), 0), 4093);
  EXPECT_EQ(FindAfter(Params("again"), 0), 4096 + 7 * 512 - 1);
  EXPECT_EQ(FindAfter(Params("final"), 0), 64 * 512 - 5);
}

TEST_F(PatternSearch, CaseFoldingOfOemAnd16BitText) {
  Put(301, std::string("a\0b\0C\0", 6));  // 16-bit text at an odd offset
  Put(700, "MiXeD");
  struct {
    std::string Bytes;
    bool Case, Utf16;
    int64_t Found;
  } const Cases[] = {
      {std::string("A\0B\0c\0", 6), false, true, 301},
      {std::string("A\0B\0c\0", 6), true, true, -1},
      {"mixed", false, false, 700},
      {"mixed", true, false, -1},
  };
  for (const auto& C : Cases) EXPECT_EQ(FindAfter(Params(C.Bytes, C.Case, C.Utf16), 0), C.Found) << C.Case << C.Utf16;
}

TEST_F(PatternSearch, FoldedCandidatesAreMetInPositionOrder) {
  // Bytes that read as the pattern's first one in either case, the failing ones first.
  Put(800, "ssSsALVage");
  Put(1201, std::string("\x30\x04\x31\x04", 4));  // Cyrillic small a, be as 16-bit text at an odd byte
  // A 16-bit pattern of odd length ends in a byte that meets the data's unit upper-cased, but
  // as it is where that unit's second byte lies past the disk.
  Put(1500, std::string("x\0y\0", 4));
  Put(64 * 512 - 3, std::string("q\0r", 3));
  struct {
    std::string Bytes;
    bool Utf16;
    int64_t Found;
  } const Cases[] = {
      {"salvage", false, 803},
      {"SSALV", false, 802},
      {std::string("\x10\x04\x11\x04", 4), true, 1201},
      {std::string("X\0Y", 3), true, 1500},
      {std::string("Q\0R", 3), true, -1},
      {std::string("Q\0r", 3), true, 64 * 512 - 3},
  };
  for (const auto& C : Cases) EXPECT_EQ(FindAfter(Params(C.Bytes, false, C.Utf16), 0), C.Found) << C.Bytes;
}

TEST_F(PatternSearch, FixedOffsetOnlyMatchesThere) {
  Put(5 * 512 + 4, "word");
  Put(9 * 512 + 3, "word");
  Put(7 * 512 + 3, "WoRD");
  TSearchParams P = Params("word");
  P.FixedOffset = 1;
  P.SectorOffset = 3;
  EXPECT_EQ(FindAfter(P, 0), 9 * 512 + 3);
  // Without case as well.
  P.CaseSensitive = 0;
  EXPECT_EQ(FindAfter(P, 0), 7 * 512 + 3);
  P.CaseSensitive = 1;
  // An offset that leaves no room for the pattern inside the sector is not searched at all.
  P.SectorOffset = 509;
  EXPECT_FALSE(SearchParamsUsable(P, 512));
  EXPECT_EQ(FindAfter(P, 0), -1);
  EXPECT_EQ(End, seNoMemory);
  P.SectorOffset = 999999;
  EXPECT_EQ(FindAfter(P, 0), -1);
}

TEST_F(PatternSearch, BreakStopsWithoutAHit) {
  Settings.Buffer = 4096;
  Put(60 * 512, "late");
  Reports.BreakAnswer = 1;
  EXPECT_EQ(FindAfter(Params("late"), 0), -1);
  EXPECT_EQ(End, seBroken);
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
}

TEST(FindPatternInBuffer, WholePatternInsideTheBuffer) {
  const uint8_t Data[] = {'x', 'a', 'b', 'a', 'b', 'c'};
  const uint8_t Abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(FindPatternInBuffer(Data, 6, Abc, 3), 3);
  EXPECT_EQ(FindPatternInBuffer(Data, 5, Abc, 3), -1);
  EXPECT_EQ(FindPatternInBuffer(Data, 2, Abc, 3), -1);
}

}  // namespace

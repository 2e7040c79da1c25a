// The NTFS index and attribute-list views over byte-built INDX blocks and lists: record sizes
// from the right header field, the guarded entry walks, and which entries may be opened.
#include "editor/views/ntfs_index_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "editor/editor_draw.h"
#include "editor/sector_view_testing.h"
#include "editor/views/mft_record_view.h"
#include "editor/views/ntfs_view_text.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

TEST(NtfsRecordSize, ComesFromTheAllocatedSizeOfEachKind) {
  const struct {
    const char* Name;
    const char* Magic;
    uint32_t At1C, At20;
    int32_t Want;
  } kCases[] = {
      // An INDX block's 1Ch is its bytes in use; its allocated size is at 20h, counted from 18h.
      {"INDX", "INDX", 0x28, 0xFE8, 4096},
      {"FILE", "FILE", 1024, 0, 1024},
      {"INDX of an odd size", "INDX", 0x28, 100, 4096},
      {"FILE too large", "FILE", 0x20000, 0, 4096},
      {"no magic", "ABCD", 1024, 1024, 4096},
  };
  for (const auto& c : kCases) {
    uint8_t Head[64] = {};
    std::memcpy(Head, c.Magic, 4);
    Put32(Head + 0x1C, c.At1C);
    Put32(Head + 0x20, c.At20);
    EXPECT_EQ(PeekNtfsRecordSize(Head, int32_t(sizeof Head), 4096), c.Want) << c.Name;
  }
}

// An index entry of Length bytes for MFT record Number named Name.
void PutEntry(uint8_t* E, uint32_t Length, uint32_t Number, const char* Name, uint32_t Flags = 0) {
  std::memset(E, 0, Length);
  Put32(E, Number);
  Put16(E + 6, 1);
  Put16(E + 8, Length);
  Put16(E + 0x0A, Length >= 0x52 ? Length - 0x10 : 0);
  Put16(E + 0x0C, Flags);
  if (Length < 0x52) return;
  Put32(E + 0x10, 5);
  Put32(E + 0x40, 1234);
  const uint32_t n = uint32_t(std::strlen(Name));
  E[0x50] = uint8_t(n);
  for (uint32_t i = 0; i < n && 0x52 + 2 * i + 1 < Length; ++i) Put16(E + 0x52 + 2 * i, uint8_t(Name[i]));
}

TEST(IndexEntryWalk, StopsAtTheEndEntryALengthOfZeroOrTheRecordEnd) {
  uint8_t R[0x200] = {};
  std::memcpy(R, "INDX", 4);
  Put32(R + 0x18, 0x28);  // entries from 18h + 28h
  PutEntry(R + 0x40, 0x68, 30, "one");
  const struct {
    const char* Name;
    uint32_t SecondLength;  // of the entry after the first
    uint32_t SecondFlags;
    int32_t Want;
  } kCases[] = {
      {"end entry", 0x10, IndexEntryFlagLast, 2},
      {"length 0", 0, 0, 2},
      {"past the record", 0x400, 0, 2},
  };
  for (const auto& c : kCases) {
    std::memset(R + 0xA8, 0, 0x10);
    Put16(R + 0xA8 + 8, c.SecondLength);
    Put16(R + 0xA8 + 0x0C, c.SecondFlags);
    int32_t Offsets[8];
    const int32_t First = IndexNodeEntries(R, int32_t(sizeof R), false);
    EXPECT_EQ(First, 0x40) << c.Name;
    EXPECT_EQ(WalkIndexEntries(R, int32_t(sizeof R), First, Offsets, 8), c.Want) << c.Name;
  }
  // A node whose entry offset leads outside the record has no entries.
  Put32(R + 0x18, 0x1000);
  EXPECT_EQ(IndexNodeEntries(R, int32_t(sizeof R), false), -1);
}

TEST(AttrListEntries, AWalkEndsAtABadLength) {
  uint8_t L[0x60] = {};
  for (int32_t i = 0; i < 3; ++i) {
    Put32(L + 0x20 * i, 0x10 * uint32_t(i + 1));
    Put16(L + 0x20 * i + 4, 0x20);
    Put32(L + 0x20 * i + 0x10, 40 + uint32_t(i));
  }
  EXPECT_EQ(CountAttrListEntries(L, sizeof L), 3);
  Put16(L + 0x20 + 4, 0x08);  // the second entry's length is too small to be one
  EXPECT_EQ(CountAttrListEntries(L, sizeof L), 1);
  EXPECT_EQ(FindAttrListEntry(L, sizeof L, 1), nullptr);
  char Text[NtfsLineTextSize];
  FormatAttrListEntry(L, 0x20, Text, int32_t(sizeof Text));
  EXPECT_STREQ(Text, "[    0] 0x10  $STANDARD_INFORMATION: 40 (0) start vcn: 0");
}

// The view over a 4096-byte INDX block in sectors 0-7: a file entry, one too short to open,
// one longer than the copy, the end entry.
class IndexViewTest : public sectortest::TSectorViewTest<16> {
 protected:
  TNtfsIndexView* Index = nullptr;

  void SetUp() override {
    TSectorViewTest::SetUp();
    std::vector<uint8_t> B(4096, 0);
    uint8_t* R = B.data();
    std::memcpy(R, "INDX", 4);
    Put16(R + 4, 0x28);
    Put16(R + 6, 9);
    Put32(R + 0x18, 0x28);
    Put32(R + 0x1C, 0x400);
    Put32(R + 0x20, 0xFE8);
    uint32_t At = 0x40;
    PutEntry(R + At, 0x68, 30, "one");
    At += 0x68;
    PutEntry(R + At, 0x40, 31, "");
    At += 0x40;
    PutEntry(R + At, 0x300, 32, "long");
    At += 0x300;
    PutEntry(R + At, 0x10, 0, "", IndexEntryFlagLast);
    // The update sequence: number 1 at every sector's end.
    for (int32_t s = 0; s < 8; ++s) Put16(R + 512 * s + 510, 1);
    Put16(R + 0x28, 1);
    for (int32_t s = 0; s < 8; ++s) ASSERT_TRUE(WriteSector(*Disk, uint32_t(s), R + 512 * s));
    TObjectRef Source;
    InitDiskRangeRef(Source, Disk);
    Source.ViewKind = vkNtfsIndex;
    Index = MakeIn<TNtfsIndexView>(Source, 80, 24);
    ASSERT_NE(Index, nullptr);
    Index->Select();
    ASSERT_TRUE(Index->SetPosition(0, 0, 0, true));
  }
  void TearDown() override {
    if (Index != nullptr) FreeObjectRef(Index->Ref);
    Index = nullptr;
    TSectorViewTest::TearDown();
  }
};

TEST_F(IndexViewTest, EntriesThatCanBeOpened) {
  EXPECT_EQ(Index->LoadedSize, 4096);
  EXPECT_EQ(Index->ReadError, 0);
  EXPECT_EQ(Index->ItemCount(0), 5);
  const struct {
    int32_t Line;
    bool Valid;
    int32_t Record;
  } kCases[] = {{1, true, 30}, {2, false, -1}, {3, true, 32}, {4, false, -1}};
  for (const auto& c : kCases) {
    ASSERT_TRUE(Index->SetPosition(0, c.Line, 0, true));
    EXPECT_EQ(Index->EntryValid != 0, c.Valid) << c.Line;
    EXPECT_EQ(Index->LineRecord, c.Record) << c.Line;
  }
  // The cursor line takes the index view's own background.
  ASSERT_TRUE(Index->SetPosition(0, 1, 0, true));
  Index->Redraw();
  EXPECT_EQ(AttrAt(2, Index->ScreenRowOf(0, 1)) & 0xF0, Index->GetColors()[ecIndexCursorLine] & 0xF0);
  EXPECT_EQ(AttrAt(2, Index->ScreenRowOf(0, 2)) & 0xF0, Index->GetColors()[ecRecordLines] & 0xF0);
  // The long entry's copy is cut, its file reference kept.
  ASSERT_TRUE(Index->SetPosition(0, 3, 0, true));
  EXPECT_EQ(Index->EntryCopy[0], 32);
  Index->RedrawAll();
  const std::string Summary = "record size: 8 sectors   clusno: 0   folder MFT number: 5 (0)";
  EXPECT_EQ(ScreenRow(Index->ScreenRowOf(0, 0)).substr(0, Summary.size()), Summary);
  EXPECT_EQ(ScreenRow(Index->ScreenRowOf(0, 1)).substr(0, 37), "     30 one                      1234");
}

}  // namespace

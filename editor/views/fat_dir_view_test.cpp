// The FAT folder view: a field edit changes that field's bits and nothing else, even where the
// line cannot show a value exactly; values that do not fit their place are refused; the
// attribute and long-name state keys; the marks of suspicious entries.
#include "editor/views/fat_dir_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "editor/sector_view_testing.h"

namespace {

using TEntry = std::vector<uint8_t>;

void Put16(TEntry& E, int32_t At, uint32_t V) {
  E[size_t(At)] = uint8_t(V);
  E[size_t(At) + 1] = uint8_t(V >> 8);
}
uint16_t Get16(const TEntry& E, int32_t At) { return uint16_t(E[size_t(At)] | E[size_t(At) + 1] << 8); }
uint16_t DosDate(uint32_t Year, uint32_t Month, uint32_t Day) {
  return uint16_t((Year - 1980) << 9 | Month << 5 | Day);
}
uint16_t DosTime(uint32_t Hour, uint32_t Minute, uint32_t Second) {
  return uint16_t(Hour << 11 | Minute << 5 | Second / 2);
}

// README.TXT, modified 2085-06-01 12:34:56, created 2085-06-01 12:34:57.25 (the odd second in
// the hundredths byte, 125), cluster 15 with reserved bits set above it, 1000 bytes.
TEntry ShortEntry() {
  TEntry E(32, 0);
  std::memcpy(E.data(), "README  TXT", 11);
  E[0x0B] = 0x20;
  E[0x0D] = 125;
  Put16(E, 0x0E, DosTime(12, 34, 56));
  Put16(E, 0x10, DosDate(2085, 6, 1));
  Put16(E, 0x14, 0xF000);
  Put16(E, 0x16, DosTime(12, 34, 56));
  Put16(E, 0x18, DosDate(2085, 6, 1));
  Put16(E, 0x1A, 15);
  E[0x1C] = 0xE8;
  E[0x1D] = 0x03;
  return E;
}

// The last part (order 2) of a long name whose characters lie outside code page 866.
TEntry LongEntry() {
  TEntry E(32, 0xFF);
  E[0] = 0x42;
  const uint16_t Units[] = {0x4E2D, 0x6587, 0x00E9, 0};
  const int32_t At[] = {1, 3, 5, 7};
  for (int32_t i = 0; i < 4; ++i) Put16(E, At[i], Units[i]);
  E[0x0B] = 0x0F;
  E[0x0C] = 0;
  E[0x0D] = 0x5A;
  Put16(E, 0x1A, 0);
  return E;
}

// Decodes Entry, lets Change edit the line, encodes it back.
template <typename TChange>
bool Edit(TEntry& Entry, TChange Change) {
  uint8_t Line[FatDirLineDataSize];
  DecodeFatDirLine(Entry.data(), Line);
  Change(Line);
  return EncodeFatDirLine(Line, Entry.data());
}

void SetWord(uint8_t* Line, int32_t Field, bool Long, uint32_t Value) {
  const TFieldDesc& F = FatDirFields(Long)[Field];
  for (int32_t i = 0; i < F.Size; ++i) Line[F.Offset + i] = i < 4 ? uint8_t(Value >> (8 * i)) : 0;
}

// The bytes of After that differ from Before.
std::vector<int32_t> Differences(const TEntry& Before, const TEntry& After) {
  std::vector<int32_t> Where;
  for (size_t i = 0; i < Before.size(); ++i) {
    if (Before[i] != After[i]) Where.push_back(int32_t(i));
  }
  return Where;
}

TEST(FatDirLine, OneFieldEditTouchesOnlyThatField) {
  const struct {
    const char* Name;
    bool Long;
    int32_t Field;
    uint32_t Value;
    std::vector<int32_t> Changed;  // the bytes that may differ afterwards
  } kCases[] = {
      // The years of 2085 show as "85", which read back would be 1985.
      {"modified day of a 2085 entry", false, 10, 2, {0x18}},
      {"created hour of a 2085 entry", false, 19, 13, {0x0F}},
      // The reserved top bits of the high word stay.
      {"size beside reserved cluster bits", false, 2, 77, {0x1C, 0x1D, 0x1E, 0x1F}},
      {"cluster keeps the reserved bits", false, 3, 0x12345, {0x14, 0x1A, 0x1B}},
      // The odd creation second lives in the hundredths byte.
      {"name beside an odd creation second", false, 0, uint32_t('X'), {0, 1, 2, 3, 4, 5, 6, 7}},
      // Characters outside code page 866 are not rewritten through it.
      {"checksum of a long-name entry", true, 10, 0x33, {0x0D}},
      {"cluster of a long-name entry", true, 3, 7, {0x1A}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TEntry Before = c.Long ? LongEntry() : ShortEntry();
    TEntry After = Before;
    ASSERT_TRUE(Edit(After, [&](uint8_t* Line) { SetWord(Line, c.Field, c.Long, c.Value); }));
    const std::vector<int32_t> Diff = Differences(Before, After);
    ASSERT_FALSE(Diff.empty());
    for (int32_t At : Diff) {
      EXPECT_NE(std::find(c.Changed.begin(), c.Changed.end(), At), c.Changed.end()) << "byte " << At;
    }
  }
  // The cluster's own bits did change as asked.
  TEntry E = ShortEntry();
  ASSERT_TRUE(Edit(E, [](uint8_t* Line) { SetWord(Line, 3, false, 0x12345); }));
  EXPECT_EQ(Get16(E, 0x14), 0xF001);
  EXPECT_EQ(Get16(E, 0x1A), 0x2345);
}

TEST(FatDirLine, TypedValuesGoWhereTheyBelong) {
  const struct {
    const char* Name;
    int32_t Field;
    uint32_t Value;
    int32_t At;     // the word that changes
    uint16_t Want;  // its new value
  } kCases[] = {
      {"year 79 is 2079", 12, 79, 0x18, DosDate(2079, 6, 1)},
      {"year 80 is 1980", 12, 80, 0x18, DosDate(1980, 6, 1)},
      {"modified minute", 14, 7, 0x16, DosTime(12, 7, 56)},
      {"created month", 17, 11, 0x10, DosDate(2085, 11, 1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TEntry E = ShortEntry();
    ASSERT_TRUE(Edit(E, [&](uint8_t* Line) { SetWord(Line, c.Field, false, c.Value); }));
    EXPECT_EQ(Get16(E, c.At), c.Want);
  }
  // An even creation second clears the extra 100 of the hundredths byte; an odd one sets it.
  TEntry E = ShortEntry();
  ASSERT_TRUE(Edit(E, [](uint8_t* Line) { SetWord(Line, 21, false, 40); }));
  EXPECT_EQ(E[0x0D], 25);
  EXPECT_EQ(Get16(E, 0x0E), DosTime(12, 34, 40));
  ASSERT_TRUE(Edit(E, [](uint8_t* Line) { SetWord(Line, 21, false, 41); }));
  EXPECT_EQ(E[0x0D], 125);
}

TEST(FatDirLine, ValuesThatDoNotFitAreRefused) {
  const struct {
    const char* Name;
    bool Long;
    int32_t Field;
    uint32_t Value;
  } kCases[] = {
      {"day 32", false, 10, 32},
      {"month 13", false, 11, 13},
      {"year 100", false, 12, 100},
      {"hour 24", false, 13, 24},
      {"second 60", false, 15, 60},
      {"hundredths 100", false, 22, 100},
      {"cluster of 29 bits", false, 3, 0x10000000},
      {"long-name cluster 65536", true, 3, 0x10000},
      {"order 32", true, 1, 32},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TEntry Before = c.Long ? LongEntry() : ShortEntry();
    TEntry After = Before;
    EXPECT_FALSE(Edit(After, [&](uint8_t* Line) { SetWord(Line, c.Field, c.Long, c.Value); }));
    EXPECT_EQ(After, Before);
  }
}

TEST(FatDirLine, LastLongNamePartEndsWithANulAndPadding) {
  TEntry E = LongEntry();
  ASSERT_TRUE(Edit(E, [](uint8_t* Line) { std::memcpy(Line + FatDirFields(true)[2].Offset, "ab           ", 13); }));
  EXPECT_EQ(Get16(E, 1), 'a');
  EXPECT_EQ(Get16(E, 3), 'b');
  EXPECT_EQ(Get16(E, 5), 0);
  EXPECT_EQ(Get16(E, 7), 0xFFFF);
  EXPECT_EQ(Get16(E, 30), 0xFFFF);
  EXPECT_EQ(E[0], 0x42);
}

// --- The view over a folder sector of a disk in memory ---

class FatDirViewTest : public sectortest::TSectorViewTest<4> {
 protected:
  TFatDirView* Dir = nullptr;

  void SetUp() override {
    TSectorViewTest::SetUp();
    // Sector 1: a long-name part, its short entry, a deleted file, then the end.
    uint8_t S[512] = {};
    TEntry Short = ShortEntry();
    TEntry Long = LongEntry();
    Long[0] = 0x41;
    Long[0x0D] = ShortNameChecksum(Short.data());
    std::memcpy(S, Long.data(), 32);
    std::memcpy(S + 32, Short.data(), 32);
    TEntry Deleted = ShortEntry();
    Deleted[0] = 0xE5;
    std::memcpy(S + 64, Deleted.data(), 32);
    ASSERT_TRUE(WriteSector(*Disk, 1, S));
    TObjectRef Source;
    InitDiskRangeRef(Source, Disk);
    Source.ViewKind = vkFatDir;
    Source.UnitPos = 1;
    Dir = MakeIn<TFatDirView>(Source, 80, 24);
    ASSERT_NE(Dir, nullptr);
    View = nullptr;
    Dir->Select();
    ASSERT_TRUE(Dir->SetPosition(1, 0, 0, true));
  }
  void TearDown() override {
    if (Dir != nullptr) FreeObjectRef(Dir->Ref);
    Dir = nullptr;
    TSectorViewTest::TearDown();
  }
  void Press(uint8_t Scan, uint8_t Char = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan, Char);
    Dir->HandleEvent(Event);
  }
};

TEST_F(FatDirViewTest, LetterKeysToggleTheirOwnBit) {
  Dir->SetEditMode(true);
  ASSERT_TRUE(Dir->SetPosition(1, 1, 4, true));  // the 'R' letter of README
  Press(0x1E, 'a');                              // A: the archive bit, not read-only
  EXPECT_EQ(Dir->RecordBuffer[32 + 0x0B], 0x00);
  Press(0x23, 'h');  // H
  EXPECT_EQ(Dir->RecordBuffer[32 + 0x0B], 0x02);
  Press(scSpace, ' ');  // the field's own bit: read-only
  EXPECT_EQ(Dir->RecordBuffer[32 + 0x0B], 0x03);
  EXPECT_TRUE(Dir->Modified);
  // Outside edit mode the keys change nothing.
  Dir->Modified = 0;
  Dir->SetEditMode(false);
  Press(0x1E, 'a');
  EXPECT_EQ(Dir->RecordBuffer[32 + 0x0B], 0x03);
}

TEST_F(FatDirViewTest, LongNameStateCyclesBackInThree) {
  Dir->SetEditMode(true);
  ASSERT_TRUE(Dir->SetPosition(1, 0, 0, true));
  const uint8_t Before = Dir->RecordBuffer[0];
  const uint8_t Want[] = {0xE5, 0x01, 0x41};
  for (uint8_t w : Want) {
    Press(scSpace, ' ');
    EXPECT_EQ(Dir->RecordBuffer[0], w);
  }
  EXPECT_EQ(Dir->RecordBuffer[0], Before);
}

TEST_F(FatDirViewTest, TypedValueOutsideItsRangeIsNotStored) {
  Dir->SetEditMode(true);
  ASSERT_TRUE(Dir->SetPosition(1, 1, 10, true));  // the modified day
  ASSERT_TRUE(Dir->FieldEditActive);
  for (char c : std::string("45")) Press(0x02, uint8_t(c));
  EXPECT_EQ(Get16(TEntry(Dir->RecordBuffer + 32, Dir->RecordBuffer + 64), 0x18), DosDate(2085, 6, 1));
  EXPECT_FALSE(Dir->Modified);
  // Leaving the field says so in a box, then shows the stored value again.
  sectortest::PendingAnswers.push_back(scEnter);
  ASSERT_TRUE(Dir->SetPosition(1, 1, 11, true));
  EXPECT_TRUE(sectortest::PendingAnswers.empty());
  ASSERT_TRUE(Dir->SetPosition(1, 1, 10, true));
  EXPECT_STREQ(Dir->FieldEdit.Text, "1");
  // A day that fits is stored into the day's bits.
  for (char c : std::string("2")) Press(0x02, uint8_t(c));
  EXPECT_EQ(Get16(TEntry(Dir->RecordBuffer + 32, Dir->RecordBuffer + 64), 0x18), DosDate(2085, 6, 21));
}

TEST_F(FatDirViewTest, LongNamePartsFindTheirShortEntry) {
  // Sector 2: a deleted chain of two parts and its short entry at the end, then the first part
  // of a live name whose short entry opens sector 3.
  uint8_t S[512] = {};
  TEntry Short = ShortEntry();
  Short[0] = 0xE5;
  TEntry Part = LongEntry();
  Part[0] = 0xE5;
  Part[0x0D] = ShortNameChecksum(Short.data());
  std::memcpy(S + 12 * 32, Part.data(), 32);
  std::memcpy(S + 13 * 32, Part.data(), 32);
  std::memcpy(S + 14 * 32, Short.data(), 32);
  TEntry Live = LongEntry();
  Live[0] = 0x41;
  std::memcpy(S + 15 * 32, Live.data(), 32);
  ASSERT_TRUE(WriteSector(*Disk, 2, S));
  uint8_t Next[512] = {};
  TEntry Other = ShortEntry();
  std::memcpy(Other.data(), "OTHER   TXT", 11);
  std::memcpy(Next, Other.data(), 32);
  ASSERT_TRUE(WriteSector(*Disk, 3, Next));
  const struct {
    const char* Name;
    int32_t Line;
    int32_t Skipped;  // long-name entries up to the short one
    const char* ShortName;
  } kCases[] = {
      {"deleted chain, by its checksum", 12, 2,
       "\xe5"
       "EADME  TXT"},
      {"a part across the sector end", 15, 1, "OTHER   TXT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Dir->SetPosition(2, c.Line, 0, true));
    EXPECT_EQ(Dir->LfnCount, c.Skipped);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dir->EntryCopy), 11), c.ShortName);
  }
}

TEST_F(FatDirViewTest, SuspiciousValuesAreMarked) {
  const auto Entry = [](uint8_t Attributes, uint32_t Cluster, uint32_t Size) {
    TEntry E = ShortEntry();
    E[0x0B] = Attributes;
    Put16(E, 0x14, Cluster >> 16);
    Put16(E, 0x1A, Cluster & 0xFFFF);
    Put16(E, 0x1C, Size & 0xFFFF);
    Put16(E, 0x1E, Size >> 16);
    return E;
  };
  // Fields: 2 size, 3 cluster, 7 'V', 8 'D'.
  const struct {
    const char* Name;
    TEntry E;
    std::vector<int32_t> Marked;
  } kCases[] = {
      {"a file of size 0 and cluster 0", Entry(0x20, 0, 0), {}},
      {"a file with data", Entry(0x20, 5, 100), {}},
      {"a file with a size but no cluster", Entry(0x20, 0, 100), {2, 3}},
      {"a file with a cluster but no size", Entry(0x20, 5, 0), {2, 3, 8}},
      {"a folder with a size", Entry(0x10, 5, 100), {2, 8}},
      {"a cluster beyond 28 bits", Entry(0x20, 0x1000000, 100), {3}},
      {"a label with a cluster", Entry(0x08, 5, 0), {3, 7}},
      {"a label that is a folder", Entry(0x18, 0, 0), {7, 8}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    uint8_t Sector[512] = {};
    std::memcpy(Sector, c.E.data(), 32);
    uint8_t Colors[64] = {};
    ASSERT_NE(Dir->GetLineData(Sector, 1, 0, Colors), nullptr);
    std::vector<int32_t> Marked;
    for (int32_t i = 0; i < FatDirShortFields; ++i) {
      if (Colors[i] != 0) Marked.push_back(i);
    }
    EXPECT_EQ(Marked, c.Marked);
  }
}

TEST_F(FatDirViewTest, RowsShowTheDecodedEntries) {
  Dir->RedrawAll();
  const int32_t Y = Dir->ScreenRowOf(1, 0);
  ASSERT_GE(Y, 0);
  ASSERT_GE(Dir->ScreenRowOf(1, 2), 0);
  // The last part, number 1: characters outside code page 866 show as '.', U+00E9 as its byte.
  EXPECT_EQ(ScreenRow(Y).substr(0, 24), " \x07 1      ..\xe9           ");
  // The last column holds the scroll bar.
  EXPECT_EQ(ScreenRow(Y + 1).substr(0, 79),
            " README   TXT       1000        15 -----A 01.06.85 12:34:56 01.06.85 12:34:57.2");
  // The deleted entry is dimmed.
  EXPECT_EQ(AttrAt(1, Y + 2) & 0x0F, 0x07);
}

}  // namespace

/*
 * Holds the verdicts on single 32-byte entries and on whole 512-byte sectors to tables of
 * hand-built cases. Each table row carries its bytes, the expected answer and a text printed when
 * the answer differs. ClassifyDirEntry is tried with entries that mostly break one rule each, and
 * CheckDirSector with mixtures of such entries, where the order and the number of bad ones decide.
 * Both are given the same highest cluster, and a last test looks at the deletion mark alone.
 */
#include "fs/fat/fat_dir_entry.h"

#include <gtest/gtest.h>

#include "fs/fat/fat_testing.h"

namespace {

using fattest::ShortEntry;

// The limit itself is still accepted, so the cases use Highest + 1 to cross it.
constexpr int32_t Highest = 1000;

struct TClassifyCase {
  const char* What;
  std::array<uint8_t, 32> Entry;
  int32_t Result;
};

// The entry is taken by value, so File and Lfn stay unchanged for the other cases built from them.
std::array<uint8_t, 32> WithByte(std::array<uint8_t, 32> e, size_t At, uint8_t Value) {
  e[At] = Value;
  return e;
}

TEST(FatDirEntry, ClassifyJudgesEachKindOfEntry) {
  const auto File = ShortEntry("FILE    TXT", daArchive, 5, 100);
  const auto Folder = ShortEntry("FOLDER     ", daFolder, 7, 0);
  const auto Lfn = fattest::LongEntry(0x41, u"name", 0);
  // A live cluster above the limit is refused but a deleted one is not. 2800000h is the largest
  // size a deleted folder may show, so the case uses one more. Value 10h at byte 15h turns cluster
  // 5 into 10000005h, beyond 28 bits. The dot entry is invalid here because 2Eh is no name byte;
  // CheckDirSector recognises the dot pair before it classifies anything.
  const TClassifyCase Cases[] = {
      {"file", File, 1},
      {"empty file", ShortEntry("EMPTY      ", daArchive, 0, 0), 0},
      {"empty file with a cluster", ShortEntry("EMPTY      ", daArchive, 5, 0), -1},
      {"file without a cluster", ShortEntry("FILE    TXT", daArchive, 0, 100), -1},
      {"folder", Folder, 1},
      {"folder with a size", ShortEntry("FOLDER     ", daFolder, 7, 512), -1},
      {"deleted folder with a size", WithByte(ShortEntry("FOLDER     ", daFolder, 7, 512), 0, 0xE5), 1},
      {"deleted folder too large", WithByte(ShortEntry("FOLDER     ", daFolder, 7, 0x2800001), 0, 0xE5), -1},
      {"folder without a cluster", ShortEntry("FOLDER     ", daFolder, 0, 0), -1},
      {"label", ShortEntry("MY LABEL   ", daLabel | daArchive, 0, 0), 0},
      {"label with a cluster", ShortEntry("MY LABEL   ", daLabel, 3, 0), -1},
      {"label marked folder", ShortEntry("MY LABEL   ", daLabel | daFolder, 0, 0), -1},
      {"long-name part", Lfn, 0},
      {"long-name part with a cluster", WithByte(Lfn, 0x1A, 1), -1},
      {"high cluster word beyond 28 bits", WithByte(File, 0x15, 0x10), -1},
      {"lower-case name", ShortEntry("file    TXT", daArchive, 5, 100), -1},
      {"blank first byte", ShortEntry(" ILE    TXT", daArchive, 5, 100), -1},
      {"dot entry", ShortEntry(".          ", daFolder, 7, 0), -1},
      {"question mark", ShortEntry("FI?E    TXT", daArchive, 5, 100), -1},
      {"first byte 05h", WithByte(File, 0, 0x05), 1},
      {"code page 866 letters", ShortEntry("\x94\x80\x89\x8B     TXT", daArchive, 5, 100), 1},
      {"live cluster past the end", ShortEntry("FILE    TXT", daArchive, Highest + 1, 100), -1},
      {"deleted cluster past the end", WithByte(ShortEntry("FILE    TXT", daArchive, Highest + 1, 100), 0, 0xE5), 1},
  };
  for (const TClassifyCase& c : Cases) EXPECT_EQ(ClassifyDirEntry(c.Entry.data(), Highest), c.Result) << c.What;
}

struct TSectorCase {
  const char* What;
  std::vector<uint8_t> Sector;
  bool Result, StartsFolder, HasEnd;
  int32_t Invalid;
};

TEST(FatDirEntry, CheckDirSectorJudgesWholeSectors) {
  using fattest::Entries;
  const auto File = ShortEntry("FILE    TXT", daArchive, 5, 100);
  const auto Empty = ShortEntry("EMPTY      ", daArchive, 0, 0);
  const auto Label = ShortEntry("LABEL32    ", daLabel, 0, 0);
  // Only the lower-case letters make it invalid; its cluster and size would pass.
  const auto Bad = ShortEntry("bad        ", daArchive, 5, 100);
  const std::array<uint8_t, 32> Zero{};
  std::vector<std::array<uint8_t, 32>> LongOnly;
  // Order bytes run from 16 down to 1 and never reach 0, so no part looks like the end of the
  // folder and HasEnd stays false.
  for (int i = 0; i < 16; i++)
    LongOnly.push_back(fattest::LongEntry(uint8_t(16 - i), u"abcdefghijklmnopqrstuvwxyz", 0));
  std::vector<uint8_t> Garbage(512);
  // No entry begins with 00h, and byte 15h of each has a nonzero top nibble (the first is 21 x 37
  // + 11 = 788, kept as 14h), so all 16 count as invalid.
  for (size_t i = 0; i < Garbage.size(); i++) Garbage[i] = uint8_t(i * 37 + 11);
  // Zero entries are charged as damage only once another entry follows: file, zero, zero, file
  // gives Invalid 2, while the zeros behind the last entry cost nothing. One entry with data still
  // makes the sector a folder sector. Without data a single invalid entry rejects it, as the
  // second of two labels does.
  const TSectorCase Cases[] = {
      {"folder start",
       Entries({ShortEntry(".          ", daFolder, 7, 0), ShortEntry("..         ", daFolder, 0, 0), File}, 512), true,
       true, true, 0},
      {"entries then the end", Entries({File, Empty}, 512), true, false, true, 0},
      {"empty files only", Entries({Empty}, 512), true, false, true, 0},
      {"long-name parts only", Entries(LongOnly, 512), true, false, false, 0},
      {"a lone label", Entries({Label}, 512), true, false, true, 0},
      {"two labels", Entries({Label, Label}, 512), false, false, true, 1},
      {"nothing", Entries({}, 512), false, false, true, 0},
      {"zeros between entries", Entries({File, Zero, Zero, File}, 512), true, false, true, 2},
      {"empty file and damage", Entries({Empty, Bad}, 512), false, false, true, 1},
      {"data outweighs damage", Entries({File, Bad}, 512), true, false, true, 1},
      {"garbage", Garbage, false, false, false, 16},
  };
  for (const TSectorCase& c : Cases) {
    bool StartsFolder = true, HasEnd = false;
    // No case expects -5, so a count that was never written shows up.
    int32_t Invalid = -5;
    EXPECT_EQ(CheckDirSector(512, c.Sector.data(), Highest, StartsFolder, HasEnd, Invalid), c.Result) << c.What;
    EXPECT_EQ(StartsFolder, c.StartsFolder) << c.What;
    EXPECT_EQ(HasEnd, c.HasEnd) << c.What;
    EXPECT_EQ(Invalid, c.Invalid) << c.What;
  }
}

}  // namespace

namespace {

// E5h marks a deleted entry; 05h stands for a first name byte E5h, so that entry is live (a
// file "х..." in code page 866 is no deleted file).
TEST(FatDirEntry, OnlyE5hMarksADeletedEntry) {
  const struct {
    uint8_t First;
    bool Deleted;
  } kCases[] = {{0xE5, true}, {0x05, false}, {'A', false}, {0x2E, false}};
  for (const auto& c : kCases) {
    // Everything but the first byte is zero, so the answer can depend on that byte alone.
    uint8_t Entry[32] = {};
    Entry[0] = c.First;
    EXPECT_EQ(IsDeletedEntry(Entry), c.Deleted) << int(c.First);
  }
}

}  // namespace

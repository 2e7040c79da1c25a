// CheckDirSector is tuned for speed (it runs once per sector of a whole-disk scan); this test
// holds the plain form it was tuned from and checks that both give the same answer, counts and
// flags on folder-like, mutated and random sectors of every size.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_testing.h"

namespace {

// The plain form, kept only here as the reference.
namespace plain {

// The same two sets that the tuned code packs into one table as bits, held here as separate flags.
struct TNameByteSets {
  bool NotInName[256];
  bool NotFirst[256];
};

TNameByteSets BuildNameByteSets() {
  TNameByteSets s{};
  for (int b = 0x00; b <= 0x1F; b++) s.NotInName[b] = true;
  for (int b : {0x22, 0x2A, 0x2B, 0x2C, 0x2E, 0x2F, 0x5C, 0x7C}) s.NotInName[b] = true;
  for (int b = 0x3A; b <= 0x3F; b++) s.NotInName[b] = true;
  for (int b = 0x61; b <= 0x7A; b++) s.NotInName[b] = true;
  // The first byte follows the general set with two exceptions, which must come after this copy:
  // 05h is allowed there, and a space, legal further on, is not.
  for (int b = 0; b < 256; b++) s.NotFirst[b] = s.NotInName[b];
  s.NotFirst[0x05] = false;
  s.NotFirst[0x20] = true;
  return s;
}

const TNameByteSets NameByteSets = BuildNameByteSets();

// Offsets and attribute bits are written as plain numbers, so a changed constant in
// fat_dir_entry.h cannot change the reference along with it. A rule changed on purpose in the
// tuned form has to be changed here too, or the comparisons fail.
int32_t ClassifyDirEntry(const uint8_t* Entry, int32_t HighestCluster) {
  // One little-endian read covers attribute 0Fh and the zero reserved byte behind it. This has to
  // come before the label test, since 0Fh includes the label bit.
  if (Load16(Entry + 0x0B) == 0x000F) return Load16(Entry + 0x1A) == 0 ? 0 : -1;
  // Limits the cluster to 28 bits; F000h of the high word is the top nibble of byte 15h, which the
  // tuned form reads alone.
  if ((Load16(Entry + 0x14) & 0xF000) != 0) return -1;
  const uint8_t Attributes = Entry[0x0B];
  const uint32_t Cluster = Load16(Entry + 0x14) << 16 | Load16(Entry + 0x1A);
  const uint32_t Size = Load32(Entry + 0x1C);
  if ((Attributes & 0x08) != 0) return (Attributes & 0x10) == 0 && Cluster == 0 ? 0 : -1;
  int32_t Result;
  if ((Attributes & 0x10) != 0) {
    // A deleted folder may carry a size, up to the limit on the next line; a live one must have 0.
    if (Size != 0 && Entry[0] != 0xE5) return -1;
    if (Size > 0x2800000 || Cluster == 0) return -1;
    Result = 1;
  } else if (Size == 0) {
    if (Cluster != 0) return -1;
    Result = 0;
  } else {
    if (Cluster == 0) return -1;
    Result = 1;
  }
  if (NameByteSets.NotFirst[Entry[0]]) return -1;
  for (int i = 1; i < 11; i++)
    if (NameByteSets.NotInName[Entry[i]]) return -1;
  // A negative HighestCluster means no limit. It must be ruled out before the cast, which would
  // turn -1 into FFFFFFFFh.
  if (Entry[0] != 0xE5 && HighestCluster >= 0 && Cluster > uint32_t(HighestCluster)) return -1;
  return Result;
}

bool CheckDirSector(uint32_t BytesPerSector, const uint8_t* Sector, int32_t HighestCluster, bool& StartsFolder,
                    bool& HasEnd, int32_t& Invalid) {
  StartsFolder = false;
  HasEnd = false;
  Invalid = 0;
  const uint32_t Entries = BytesPerSector / 32;
  // The count is tested first because the second name lies at byte 32, outside a sector of one
  // entry. With a dot pair nothing is classified, so Invalid stays 0 whatever follows.
  if (Entries >= 2 && std::memcmp(Sector, ".          ", 11) == 0 && std::memcmp(Sector + 32, "..         ", 11) == 0 &&
      (Sector[0x0B] & 0x18) == 0x10 && (Sector[32 + 0x0B] & 0x18) == 0x10) {
    for (uint32_t i = 0; i < Entries; i++)
      if (Sector[i * 32] == 0) HasEnd = true;
    StartsFolder = true;
    return true;
  }
  int32_t WithData = 0, Empty = 0, Labels = 0, ZeroRun = 0;
  for (uint32_t i = 0; i < Entries; i++) {
    const uint8_t* Entry = Sector + i * 32;
    if (Entry[0] == 0) {
      HasEnd = true;
      ZeroRun++;
      continue;
    }
    // Zero entries are added only when a nonzero one comes behind them; a run that reaches the end
    // of the sector is never counted.
    Invalid += ZeroRun;
    ZeroRun = 0;
    switch (ClassifyDirEntry(Entry, HighestCluster)) {
      case -1: Invalid++; break;
      case 1: WithData++; break;
      default:
        // A long-name part also has the label bit, so it must be excluded here, or the second part
        // in a sector would count as a surplus label.
        if (Load16(Entry + 0x0B) != 0x000F && (Entry[0x0B] & 0x08) != 0) {
          if (++Labels > 1) Invalid++;
        } else {
          Empty++;
        }
        break;
    }
  }
  // With no entries at all every count is 0 and the answer is false.
  return WithData > 0 || ((Empty > 0 || Labels > 0) && Invalid == 0);
}

}  // namespace plain

using TEntry = std::array<uint8_t, 32>;

// Entries a real folder holds, and ones a scan meets near them.
std::vector<TEntry> SampleEntries() {
  using namespace fattest;
  // BIG has a cluster near the top of the 28-bit range, so it is valid only without a limit or
  // with the largest one tried. The lower-case name and the leading space are invalid, and the
  // last sample is an end entry.
  return {
      DotEntry(5),
      DotDotEntry(0),
      ShortEntry("FILE    TXT", daArchive, 5, 100),
      ShortEntry("EMPTY      ", daArchive, 0, 0),
      ShortEntry("FOLDER     ", daFolder, 7, 0),
      ShortEntry("BIG     BIN", daArchive, 0x0FFFFFF0, 3 << 20),
      ShortEntry("MY LABEL   ", daLabel | daArchive, 0, 0),
      ShortEntry("\x05"
                 "ABC    TXT",
                 daArchive, 9, 10),
      DeletedEntry(ShortEntry("GONE    TXT", daArchive, 12, 40)),
      DeletedEntry(ShortEntry("OLDDIR     ", daFolder, 13, 512)),
      LongEntry(0x41, u"a long file name", 0),
      LongEntry(0x02, u"a long file name", 13),
      ShortEntry("lower   txt", daArchive, 5, 100),
      ShortEntry(" SPACE  TXT", daArchive, 5, 100),
      TEntry{},
  };
}

void ExpectSame(uint32_t Bytes, const uint8_t* Sector, int32_t Highest, const char* What, size_t Index) {
  // The two sides start from opposite values, so an output that neither function writes shows as a
  // difference instead of passing as equal.
  bool StartsA = true, EndA = true, StartsB = false, EndB = false;
  int32_t InvalidA = -7, InvalidB = -9;
  const bool A = CheckDirSector(Bytes, Sector, Highest, StartsA, EndA, InvalidA);
  const bool B = plain::CheckDirSector(Bytes, Sector, Highest, StartsB, EndB, InvalidB);
  ASSERT_EQ(A, B) << What << " " << Index << " bytes " << Bytes << " highest " << Highest;
  ASSERT_EQ(StartsA, StartsB) << What << " " << Index;
  ASSERT_EQ(EndA, EndB) << What << " " << Index;
  ASSERT_EQ(InvalidA, InvalidB) << What << " " << Index;
  // The quick test promises one direction only: true requires a false answer from the full test,
  // while false is not checked because it says nothing.
  if (IsSurelyNoDirSector(Bytes, Sector)) {
    ASSERT_FALSE(B) << "quick answer, " << What << " " << Index;
  }
  // Comparing the entries one by one also catches differences that cancel out in the sector's
  // counts. A tail shorter than 32 bytes is left out, so 48 bytes give one entry.
  for (uint32_t i = 0; i + 32 <= Bytes; i += 32)
    ASSERT_EQ(ClassifyDirEntry(Sector + i, Highest), plain::ClassifyDirEntry(Sector + i, Highest))
        << What << " " << Index << " entry " << i / 32;
}

TEST(FatDirSector, TunedTestAnswersAsThePlainOne) {
  const std::vector<TEntry> Samples = SampleEntries();
  const uint32_t Sizes[] = {0, 32, 48, 64, 512, 1024, 2048, 4096, 32768};
  // -1 switches the limit off, 0 refuses every live entry with a cluster, and 6 falls between the
  // sample clusters 5 and 7.
  const int32_t Highests[] = {-1, 0, 6, 1000, 0x0FFFFFF5};
  // Bytes that sit on the edges of the tests: marks, attributes, name bytes and their neighbours.
  const uint8_t Edges[] = {0x00, 0x05, 0x08, 0x0F, 0x10, 0x18, 0x20, 0x2E, 0x40, 0x41, 0x61, 0xE5, 0xF0, 0xFF};
  // A fixed seed repeats the same draws in every run, so the round number in a failure message
  // leads back to the same sector.
  std::mt19937 Random(20261227);
  // As large as the largest size. Bytes behind the current size are left from earlier rounds, and
  // the functions are given the size that keeps them out.
  std::vector<uint8_t> Sector(32768);
  auto Byte = [&] { return uint8_t(Random()); };
  for (int Round = 0; Round < 6000; Round++) {
    const uint32_t Bytes = Sizes[Round % std::size(Sizes)];
    const int32_t Highest = Highests[Random() % std::size(Highests)];
    const int Kind = Round % 3;
    const char* What = Kind == 0 ? "random" : Kind == 1 ? "folder-like" : "mutated folder";
    if (Kind == 0) {
      for (uint32_t i = 0; i < Bytes; i++) Sector[i] = Byte();
    } else {
      // Entries drawn from the samples, a run of them sometimes zeroed, sometimes begun by the
      // dot pair.
      for (uint32_t e = 0; e * 32 + 32 <= Bytes; e++) {
        const TEntry& Entry = Samples[Random() % Samples.size()];
        std::memcpy(&Sector[e * 32], Entry.data(), 32);
      }
      if (Bytes >= 64 && Random() % 4 == 0) {
        std::memcpy(&Sector[0], fattest::DotEntry(5).data(), 32);
        std::memcpy(&Sector[32], fattest::DotDotEntry(0).data(), 32);
      }
      if (Bytes >= 32 && Random() % 3 == 0) {
        const uint32_t From = Random() % (Bytes / 32);
        // Zeroes the tail from a random entry on. It runs after the dot pair is placed, so From 0
        // wipes that as well and leaves an all-zero sector.
        std::fill(Sector.begin() + From * 32, Sector.begin() + Bytes, 0);
      }
      if (Kind == 2) {
        const int Changes = 1 + int(Random() % 8);
        for (int c = 0; c < Changes && Bytes > 0; c++) {
          const uint32_t At = Random() % Bytes;
          // About half the changes take a value from Edges, since a purely random byte would
          // seldom hit a mark or an attribute that matters.
          Sector[At] = Random() % 2 ? Edges[Random() % std::size(Edges)] : Byte();
        }
      }
    }
    ExpectSame(Bytes, Sector.data(), Highest, What, size_t(Round));
    // An ASSERT inside ExpectSame leaves only that function, so the loop has to stop itself after
    // the first mismatch.
    if (HasFatalFailure()) return;
  }
}

TEST(FatDirSector, TheQuickAnswerSettlesNearlyEveryRandomSector) {
  std::mt19937 Random(7);
  std::vector<uint8_t> Sector(512);
  int Settled = 0;
  for (int Round = 0; Round < 2000; Round++) {
    for (uint8_t& b : Sector) b = uint8_t(Random());
    Settled += IsSurelyNoDirSector(512, Sector.data());
  }
  // In random bytes one entry in sixteen has a zero top nibble, about one per sector, and it must
  // then also pass a name test that refuses 72 of the 256 values in each place. Few sectors stay
  // open, so a bar of 95 percent leaves room.
  EXPECT_GT(Settled, 1900);
}

// Every byte value in each place the tests look at, on an otherwise valid entry of each kind.
TEST(FatDirSector, EveryByteOfEachTestedPlaceAnswersAsThePlainOne) {
  const std::vector<TEntry> Samples = SampleEntries();
  // The first, second and last name bytes, the attributes and the reserved byte, both bytes of
  // each cluster word, and the lowest and highest size bytes.
  const size_t Places[] = {0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x14, 0x15, 0x1A, 0x1B, 0x1C, 0x1F};
  std::vector<uint8_t> Sector(512);
  for (size_t s = 0; s < Samples.size(); s++)
    for (size_t At : Places)
      for (int Value = 0; Value < 256; Value++) {
        // Rebuilt for each value because the lines below alter it. Step s rotates the samples, so
        // each of them comes to stand in entry 0 and in entry 5; there are 15 for 16 places, so
        // the last entry repeats the first.
        for (size_t e = 0; e < 16; e++) std::memcpy(&Sector[e * 32], Samples[(s + e) % Samples.size()].data(), 32);
        Sector[At] = uint8_t(Value);
        // Entry 5 has others behind it, so 00h as its first byte makes a zero entry that counts as
        // damage; entry 0 is where a dot pair can be broken.
        Sector[32 * 5 + At] = uint8_t(Value);
        // The index packs sample and place: 3021 means step 3 and byte 21, that is 15h.
        ExpectSame(512, Sector.data(), 1000, "place", s * 1000 + At);
        if (HasFatalFailure()) return;
      }
}

}  // namespace

/*
 * Checks the name rules with tables of inputs and expected results, one table for most functions
 * and a few direct calls for the buffer limits. The functions are pure text work, so no disk or
 * sandbox is needed. Many rows sit on either side of a limit, and a change to a rule should show
 * up in the row next to it.
 */
#include "app/recovery/recovery_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(RecoveryNames, SafeNamesAreThoseAFolderHoldsAsTheyStand) {
  const struct {
    std::string Name;
    // BatchSafe can be true only where Safe is, because IsBatchSafeName first asks
    // IsSafeOutputName.
    bool Safe, BatchSafe;
  } Cases[] = {
      {"readme.txt", true, true},
      {"Long Folder Name", true, true},
      {"%COMSPEC%", true, false},
      {"a&b", true, false},
      {"a^b", true, false},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {". .", false, false},
      {"tail.", false, false},
      {"tail ", false, false},
      {"a\\..\\..\\x", false, false},
      {"/etc/x", false, false},
      {"c:evil", false, false},
      {"q\" & del *", false, false},
      {"b\r\ndel *.*", false, false},
      {"\x01x", false, false},
      {"a|b", false, false},
      {"NUL", false, false},
      {"nul.txt", false, false},
      {"Com1.log", false, false},
      {"LPT9", false, false},
      {"COM0", true, true},
      {"CONSOLE", true, true},
      {std::string(255, 'n'), true, true},
      {std::string(256, 'n'), false, false},
      {std::string(85, '\xA0'), true, true},  // three bytes each on the host
      {std::string(86, '\xA0'), false, false},
  };
  for (const auto& Case : Cases) {
    // The rows with %, & and ^ tell the two checks apart: a folder can hold such names, a batch
    // line cannot carry them.
    EXPECT_EQ(IsSafeOutputName(Case.Name.c_str()), Case.Safe) << Case.Name;
    EXPECT_EQ(IsBatchSafeName(Case.Name.c_str()), Case.BatchSafe) << Case.Name;
  }
}

TEST(RecoveryNames, NumberedNamesKeepAShortCleanExtension) {
  const struct {
    int32_t Number;
    const char* Name;
    const char* Out;
  } Cases[] = {
      {0, "readme.txt", "00000000.txt"},
      {42, "noext", "00000042"},
      {17, "archive.tar.gz", "00000017.gz"},
      {1, "t.t x", "00000001.t_x"},
      {2, "a.longer", "00000002.lon"},
      {3, "dot.", "00000003"},
      {4, "..", "00000004"},
      {5, "x.%&|", "00000005.___"},
  };
  for (const auto& Case : Cases) {
    // Exactly the size the function asks for: "00000017.gz" leaves one byte over, "00000002.lon"
    // fills it with its NUL.
    char Out[NumberedNameMax + 1];
    MakeNumberedName(Case.Number, Case.Name, Out);
    EXPECT_STREQ(Out, Case.Out) << Case.Name;
  }
}

TEST(RecoveryNames, PartNamesTakeTheNumberAsExtensionOrAppendIt) {
  const struct {
    const char* Name;
    int32_t Part;
    const char* Out;
  } Cases[] = {
      {"BIG", 1, "BIG.001"},
      {"BIG.ISO", 2, "BIG.002"},
      {"ninechars.iso", 1, "ninechars.iso.001"},
      {"movie.mpeg", 3, "movie.mpeg.003"},
  };
  for (const auto& Case : Cases) {
    char Out[64];
    // Max leaves out the NUL, hence 63 for a buffer of 64.
    ASSERT_TRUE(MakePartName(Case.Name, Case.Part, Out, 63));
    EXPECT_STREQ(Out, Case.Out);
  }
  char Small[8];
  // "movie.mpeg.001" needs 14 characters and only 7 are allowed, so the cut result must be
  // reported as a failure.
  EXPECT_FALSE(MakePartName("movie.mpeg", 1, Small, 7));
}

TEST(RecoveryNames, HexNotesSpellEveryByte) {
  char Out[16];
  ASSERT_TRUE(HexName("a\"\r\n", Out, 15));
  EXPECT_STREQ(Out, "61220D0A");
  // Eight bytes need 16 digits, one more than Max.
  EXPECT_FALSE(HexName("12345678", Out, 15));
}

TEST(RecoveryNames, TheBatchCounterIsTheLastLinesNumber) {
  const struct {
    // The scan gets data and size, so it must go by the length and not by a NUL. A counter line
    // followed by another line does not count, and 99999999 is the largest number taken.
    std::string Tail;
    bool Found;
    int32_t Last;
  } Cases[] = {
      {"ren \"00000041.txt\" \"a.txt\"\r\nrem 41 - name counter\r\n", true, 41},
      {"rem 7 - name counter", true, 7},
      {"rem 3 - name counter\r\nren \"x\" \"y\"\r\n", false, 0},
      {"x\rrem 12 - name counter\r\r\n\n", true, 12},
      {"rem 99999999 - name counter", true, 99999999},
      {"rem 100000000 - name counter", false, 0},
      {"rem - name counter", false, 0},
      {"rem 5 name counter", false, 0},
      {"rem 5", false, 0},
      {"", false, 0},
  };
  for (const auto& Case : Cases) {
    int32_t Last = 0;
    EXPECT_EQ(ScanBatchCounter(Case.Tail.data(), uint32_t(Case.Tail.size()), Last), Case.Found) << Case.Tail;
    // A failed scan leaves Last alone, so its value is compared only for rows that find a counter.
    if (Case.Found) {
      EXPECT_EQ(Last, Case.Last) << Case.Tail;
    }
  }
}

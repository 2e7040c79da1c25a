/*
 * Checks the two ways of building a long name and the text made from an entry. Names are split
 * into parts by the helpers of fattest and put together again, with stress on the places where the
 * 13-unit parts and the 255-unit limit meet. Deleted parts get special care, as they no longer
 * tell where a name begins.
 */
#include "fs/fat/fat_names.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/fat/fat_testing.h"

namespace {

// The alphabet repeats every 26 letters, not every 13, so neighbouring parts differ and swapped
// parts would be noticed.
std::u16string Letters(size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; i++) s += char16_t(u'a' + i % 26);
  return s;
}

// Folds the entries in disk order and checks after each one that the length stays in range and the
// zero unit stands right behind the name.
std::u16string Folded(const std::vector<std::array<uint8_t, 32>>& Entries) {
  uint16_t Name[LongNameBufferUnits];
  Name[0] = 0;
  int32_t Length = 0;
  for (const auto& e : Entries) {
    FoldLongNameEntry(e.data(), Name, Length);
    EXPECT_GE(Length, 0);
    EXPECT_LE(Length, LongNameMax);
    EXPECT_EQ(Name[Length], 0);
  }
  return std::u16string(reinterpret_cast<const char16_t*>(Name), size_t(Length));
}

TEST(FatNames, FoldingGathersTheNameFromItsParts) {
  EXPECT_EQ(Folded(fattest::LongEntries(u"Long Folder Name")), u"Long Folder Name");
  EXPECT_EQ(Folded(fattest::LongEntries(Letters(26))), Letters(26));  // no terminator behind a full part
  // 255 units are 19 full parts and one of 8. Before the last fold the length is 8 + 18 * 13 =
  // 242, the most that takes another part without a cut.
  EXPECT_EQ(Folded(fattest::LongEntries(Letters(255))), Letters(255));
  // Order 42h, then 01h: 13 units and the 7 of the last part.
  EXPECT_EQ(Folded({fattest::LongEntry(0x42, Letters(20), 13), fattest::LongEntry(0x01, Letters(20), 0)}), Letters(20));
  // A new last part starts the name again.
  auto Parts = fattest::LongEntries(u"first name");
  const auto Second = fattest::LongEntries(u"second");
  Parts.insert(Parts.end(), Second.begin(), Second.end());
  // Nothing of the first name may remain, since the last part of the second sets the length back
  // to 0.
  EXPECT_EQ(Folded(Parts), u"second");
}

TEST(FatNames, DeletedPartsAccumulateUpToTheLimit) {
  // Deleted parts lose their order byte and so always continue the name.
  auto Parts = fattest::LongEntries(Letters(40));
  for (auto& p : Parts) p[0] = 0xE5;
  const std::u16string Name = Folded(Parts);
  // The 40 units are 1 + 3 * 13. The terminator lies in the part folded first, so it cuts nothing
  // that was gathered.
  EXPECT_EQ(Name, Letters(40));
  std::vector<std::array<uint8_t, 32>> Many;
  for (int i = 0; i < 30; i++) {
    Many.push_back(fattest::LongEntry(0xE5, Letters(13), 0));
    const std::u16string Gathered = Folded(Many);
    EXPECT_LE(Gathered.size(), size_t(LongNameMax));
    // The length grows by 13 up to 247 at the 19th part and stays there, as every further fold
    // cuts to 234 first. The bound of 13 * 18 allows for that cut.
    EXPECT_GE(Gathered.size(), std::min<size_t>(13 * Many.size(), 13 * 18));
  }
}

// The list is a foreign short entry, the two parts of a 21-unit name and its short entry. The walk
// has to stop at the part of 8 units and not run into OTHER.
TEST(FatNames, AssembleWalksBackFromTheShortEntry) {
  const std::u16string Name = u"Deleted long name.bin";
  auto List = fattest::LongEntries(Name);
  List.push_back(fattest::ShortEntry("DELETE~1BIN", 0x20, 5, 10));
  List.insert(List.begin(), fattest::ShortEntry("OTHER   TXT", 0x20, 3, 10));
  const auto Bytes = fattest::Entries(List, 512);
  uint16_t Out[LongNameBufferUnits];
  int32_t Length = -1;
  AssembleLongName(Bytes.data(), int32_t(List.size() - 1), Out, Length);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Out), size_t(Length)), Name);
  EXPECT_EQ(Out[Length], 0);
  // The walk starts at entry 0, which is no long-name entry, so it stops at once.
  AssembleLongName(Bytes.data(), 1, nullptr, Length);  // the first short entry has none
  EXPECT_EQ(Length, 0);

  auto Long = fattest::LongEntries(Letters(255));
  const auto Extra = fattest::LongEntry(0x01, Letters(13), 0);
  // The 19 full parts give 247 units, so only 8 of the stray part's 13 still fit.
  Long.insert(Long.begin() + 1, Extra);  // a stray full part inside: still cut at 255
  const auto LongBytes = fattest::Entries(Long, 32 * 32);
  AssembleLongName(LongBytes.data(), int32_t(Long.size()), Out, Length);
  EXPECT_EQ(Length, LongNameMax);
}

struct TNameCase {
  const char* What;
  std::array<uint8_t, 32> Entry;
  std::u16string LongName;
  std::string Text;
};

TEST(FatNames, EntryNamesAsText) {
  using fattest::ShortEntry;
  auto Deleted = ShortEntry("DELME   BIN", 0x20, 5, 10);
  Deleted[0] = 0xE5;
  // The literal is split because A, B and C are hex digits and would be taken into the \x escape.
  auto Kept = ShortEntry(
      "\x05"
      "ABC    TXT",
      0x20, 5, 10);
  // Blanks are cut only at the end of the base name and of the extension, so the one inside "A B"
  // stays. A unit that code page 866 lacks comes out as a dot.
  const TNameCase Cases[] = {
      {"8.3", ShortEntry("README  TXT", 0x20, 5, 10), u"", "README.TXT"},
      {"no extension", ShortEntry("NOEXT      ", 0x10, 5, 0), u"", "NOEXT"},
      {"blank inside", ShortEntry("A B     C  ", 0x20, 5, 10), u"", "A B.C"},
      {"deleted", Deleted, u"", "_ELME.BIN"},
      {"05h first byte: a live name that begins with E5h", Kept, u"",
       "\xE5"
       "ABC.TXT"},
      {"forbidden bytes", ShortEntry("A*B:\"|  T?T", 0x20, 5, 10), u"", "A_B___.T_T"},
      {"long name", ShortEntry("LONGFI~1TXT", 0x20, 5, 10), u"Long File Name.txt", "Long File Name.txt"},
      {"Cyrillic", ShortEntry("________TXT", 0x20, 5, 10), u"Документ.txt", "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2.txt"},
      {"outside code page 866", ShortEntry("KEPT_F~1TXT", 0x20, 5, 10), u"Kept \u20AC file", "Kept . file"},
  };
  for (const TNameCase& c : Cases) {
    char Text[FatNameTextSize];
    FatEntryName(c.Entry.data(), reinterpret_cast<const uint16_t*>(c.LongName.data()), int32_t(c.LongName.size()),
                 Text);
    EXPECT_EQ(std::string(Text), c.Text) << c.What;
  }
}

}  // namespace

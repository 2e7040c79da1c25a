/*
 * Checks the English and Russian message tables against each other, against a digest of the
 * English text and against the rules for control bytes, hot letters and code page 866, and the
 * fixed texts against exact bytes. A text is split into items by Items, which goes past a NUL only
 * for the numbers in MultiStringItems, so that map has to follow the tables. The items are then
 * reduced to what must agree or be unique: centred lines, format conversions, or the keys of the
 * hot letters. Tests share the global Messages pointer, so one that switches it has to put the
 * Russian table back.
 */
#include "platform/text/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/text/cp866.h"
#include "platform/text/format.h"

namespace {

// The multi-string messages and their item counts. A text's storage ends at its NUL, so only
// these may be read past it.
const std::map<int, int> MultiStringItems = {
    {2, 1},   {10, 3},  {11, 2},  {12, 1},  {13, 3},  {14, 2},  {15, 3},  {16, 2},  {18, 1},  {27, 5},  {28, 7},
    {134, 7}, {135, 2}, {136, 1}, {137, 1}, {138, 1}, {149, 2}, {157, 2}, {187, 2}, {188, 2}, {198, 2}, {211, 3},
    {213, 2}, {223, 1}, {234, 1}, {235, 1}, {237, 2}, {239, 2}, {257, 4}, {258, 1}, {259, 1}, {266, 1}, {270, 2},
    {282, 1}, {283, 5}, {285, 1}, {382, 7}, {386, 8}, {405, 1}, {406, 1}, {410, 6}, {507, 4}, {509, 4},
};

// A literal's bytes, NULs inside it included (its own closing NUL left out).
template <size_t N>
std::string Lit(const char (&Text)[N]) {
  // N counts the NUL the compiler adds, so N - 1 keeps just the written bytes: Lit("a\0") gives
  // two bytes, 'a' and NUL. A std::string built from the pointer alone would stop at the first
  // NUL.
  return std::string(Text, N - 1);
}

bool IsMultiString(int Number) { return MultiStringItems.count(Number) != 0; }

// The items of a text: one for a plain text; for a multi-string every item before the empty one.
std::vector<std::string> Items(const char* Text, bool Multi) {
  // The body runs once before the test, so an empty plain text still gives one empty item. Multi
  // is tested first, which keeps a plain text from being read behind its NUL. For "a\0b\0\0" the
  // step of size + 1 lands on 'b', then on the closing NUL, and the result is "a" and "b".
  std::vector<std::string> Result;
  do {
    Result.emplace_back(Text);
    Text += Result.back().size() + 1;
  } while (Multi && *Text != 0);
  return Result;
}

std::vector<std::string> Items(const char* const* Table, int Number) {
  return Items(Table[Number], IsMultiString(Number));
}

// Every byte of a text as stored, its closing NUL (two for a multi-string) included.
std::string StoredBytes(const char* Text, bool Multi) {
  // Rebuilt from the items instead of copied, since the table holds no lengths. Two items "a" and
  // "b" give a, NUL, b, NUL and the closing NUL, five bytes.
  std::string Bytes;
  for (const std::string& Item : Items(Text, Multi)) Bytes += Item + '\0';
  if (Multi) Bytes += '\0';
  return Bytes;
}

std::string Cp866(const std::string& Utf8) {
  // The UTF-8 length is room enough, as each character takes at least one byte there and one in
  // code page 866. "Отме&на" goes in as 13 bytes and comes out as 7.
  std::string Out(Utf8.size(), '\0');
  Out.resize(Utf8ToCp866(Utf8.data(), Utf8.size(), Out.data(), Out.size()).Length);
  return Out;
}

std::vector<TFormatConversion> Conversions(const std::string& Format) {
  // The first call stores nothing and only counts, the second fills a list of exactly that size.
  std::vector<TFormatConversion> List(ListFormatConversions(Format.c_str(), nullptr, 0));
  ListFormatConversions(Format.c_str(), List.data(), static_cast<int>(List.size()));
  return List;
}

// Turns a parsed conversion back into text for failure messages and for the check of "%-.51S".
// Width and Precision hold -1 when absent and -2 for '*'; the fields come out in one fixed order,
// whatever order the format had.
std::string Describe(const TFormatConversion& C) {
  std::string Text = "%";
  if (C.Separator) Text += C.Separator;
  if (C.LeftAlign) Text += '-';
  if (C.ZeroPad) Text += '0';
  if (C.Width != -1) Text += C.Width == -2 ? "*" : std::to_string(C.Width);
  if (C.Plus) Text += '+';
  if (C.Precision != -1) Text += "." + (C.Precision == -2 ? std::string("*") : std::to_string(C.Precision));
  if (C.Size) Text += C.Size;
  return Text + C.Letter;
}

// Size matters as much as the letter: "%lu" and "%Iu" take arguments of different length, so a
// mismatch would also shift where the following arguments are read.
bool SameConversion(const TFormatConversion& A, const TFormatConversion& B) {
  return A.Letter == B.Letter && A.Size == B.Size && A.Separator == B.Separator && A.LeftAlign == B.LeftAlign &&
         A.ZeroPad == B.ZeroPad && A.Plus == B.Plus && A.Width == B.Width && A.Precision == B.Precision;
}

// For each CR-separated line of an item: does it begin with the centring byte?
std::vector<bool> CentredLines(const std::string& Item) {
  // The result has one entry per line, so comparing two results compares the number of lines as
  // well. A CR at the end opens one more, empty line, for which the size test guards the index:
  // "\x03" "A\r" gives true, false.
  std::vector<bool> Centred;
  size_t Start = 0;
  for (;;) {
    Centred.push_back(Start < Item.size() && Item[Start] == '\x03');
    const size_t Cr = Item.find('\r', Start);
    if (Cr == std::string::npos) return Centred;
    Start = Cr + 1;
  }
}

// The hot letters of an item ("&&" is a literal ampersand, not a mark).
std::vector<uint8_t> HotLetters(const std::string& Item) {
  // After an '&' the next byte is skipped too, or the second half of "&&" would be taken for a
  // mark of its own: "A&&B&C" gives only 'C'. A single '&' at the very end marks nothing, because
  // the loop stops one byte earlier.
  std::vector<uint8_t> Letters;
  for (size_t i = 0; i + 1 < Item.size(); i++) {
    if (Item[i] != '&') continue;
    if (Item[i + 1] != '&') Letters.push_back(static_cast<uint8_t>(Item[i + 1]));
    i++;
  }
  return Letters;
}

// Hot letters are matched by key, whichever layout is active, so a Latin letter and the Cyrillic
// one on the same key clash. Gives the scan code of a letter's key (US and Russian layouts).
int KeyOf(uint8_t Letter) {
  // Letters are folded to lower case first, as the rows hold only small ones. Ё lies outside the
  // block А to Я, so the offset 0x20 does not fit it and it is mapped by itself.
  char32_t Code = Cp866ToUnicode(Letter);
  if (Code >= U'A' && Code <= U'Z') Code += 0x20;
  if (Code >= 0x0410 && Code <= 0x042F) Code += 0x20;
  if (Code == 0x0401) Code = 0x0451;
  const struct {
    int FirstScan;
    std::u32string Latin, Cyrillic;
  } Rows[] = {
      {0x02, U"1234567890-=", U"1234567890-="},
      {0x10, U"qwertyuiop[]", U"йцукенгшщзхъ"},
      {0x1E, U"asdfghjkl;'`", U"фывапролджэё"},
      {0x2C, U"zxcvbnm,./", U"ячсмитьбю."},
  };
  // The column in the row is added to the row's first scan code. 'D' and 'В' both stand in column
  // 2 of the row from 0x1E, so both give 0x20 and clash. Latin is searched first, so '.' gets the
  // key of its Latin column.
  for (const auto& Row : Rows) {
    size_t At = Row.Latin.find(Code);
    if (At == std::u32string::npos) At = Row.Cyrillic.find(Code);
    if (At != std::u32string::npos) return Row.FirstScan + static_cast<int>(At);
  }
  return 0x1000 + static_cast<int>(Code);  // no key of its own: only the same character clashes
}

TEST(Messages, TablesHave533EntriesAndStartOnRussian) {
  EXPECT_EQ(std::size(MessagesEnglish), 533u);
  EXPECT_EQ(std::size(MessagesRussian), 533u);
  // Holds in any test order because the test that switches the table restores it before it ends.
  EXPECT_EQ(Messages, MessagesRussian);
  for (int i = 0; i < MessageCount; i++) {
    ASSERT_NE(MessagesEnglish[i], nullptr) << i;
    ASSERT_NE(MessagesRussian[i], nullptr) << i;
  }
}

TEST(Messages, EnglishTableIsTheIssuedText) {
  // FNV-1a over every stored byte of the 530 texts as issued: any change to an English text
  // (a lost item, an escape that swallowed a letter) has to be deliberate. Texts added later
  // follow them.
  uint64_t Digest = 0xCBF29CE484222325u;
  // The bound is 530 and not MessageCount, so entries added behind the issued ones leave the
  // digest alone. Bytes are taken unsigned, since a negative char would be sign-extended and
  // disturb the upper bits of the XOR. Closing NULs are hashed too, so moving a letter from one
  // item to the next changes the result.
  for (int i = 0; i < 530; i++)
    for (unsigned char Byte : StoredBytes(MessagesEnglish[i], IsMultiString(i)))
      Digest = (Digest ^ Byte) * 0x100000001B3u;
  EXPECT_EQ(Digest, 0xFDDBAC498CF35869u);

  // A hex escape takes in every hex digit that follows, so "\x03" is a literal of its own before
  // texts that begin with A to F or a digit; "\x03" directly before "The" needs no split.
  const struct {
    int Number;
    std::string Bytes;
  } Cases[] = {
      {0, Lit("\x03The function has not been implemented yet.\0")},
      {4, Lit("\x03"
              "Attention!\rDirect access via ATA Interface may conflict\r")},
      {27, Lit("&Ok\0&Cancel\0&Yes\0&No\0&Cancel\0\0")},
      {154, Lit("\x03"
                "Following sectors will be overwrote:\r\0")},
      {219, Lit("Selected block (% Iu byte(s))\0")},
      {246, Lit("\x03Valid sectors per cluster values:\r\x03"
                "1,2,4,8,16,32,64,128.\0")},
      {290, Lit("Save \"%-.51S\" (%S, %lu file(s)) to\0")},
      {505, Lit("\x03"
                "Break process?\r\x03It cause incomplete structure recovery.\0")},
      {529, Lit("\x03Messages\0")},
      {532, Lit("\x03"
                "Could not add file name to folder list\r\x03"
                "Continue operation anywhere?\0")},
  };
  for (const auto& c : Cases) {
    const std::string Stored = StoredBytes(MessagesEnglish[c.Number], IsMultiString(c.Number));
    // Only as many bytes as the case gives are compared, so a case may be just the beginning of a
    // text, as for message 4. Where the case ends with the closing NUL the whole text is pinned.
    EXPECT_EQ(Stored.substr(0, c.Bytes.size()), c.Bytes) << c.Number;
  }
}

TEST(Messages, ControlBytesAreOnlyLineBreaksAndCentringAtLineStarts) {
  for (const char* const* Table : {MessagesEnglish, MessagesRussian})
    for (int i = 0; i < MessageCount; i++)
      for (const std::string& Item : Items(Table, i))
        for (size_t k = 0; k < Item.size(); k++) {
          // Cyrillic letters of code page 866 lie above 0x7F and would be negative as signed char,
          // failing the lower bound below.
          const uint8_t Byte = static_cast<uint8_t>(Item[k]);
          if (Byte == '\r') continue;
          if (Byte == 0x03) {
            EXPECT_TRUE(k == 0 || Item[k - 1] == '\r') << "message " << i << " offset " << k;
            continue;
          }
          EXPECT_GE(Byte, 0x20) << "message " << i << " offset " << k;
        }
}

TEST(Messages, RussianMatchesEnglishEntryByEntry) {
  for (int i = 0; i < MessageCount; i++) {
    const std::vector<std::string> En = Items(MessagesEnglish, i), Ru = Items(MessagesRussian, i);
    // Has to stop the test here: the loop below indexes Ru with positions taken from En.
    ASSERT_EQ(Ru.size(), En.size()) << "items of message " << i;
    if (IsMultiString(i)) {
      // Checks the count in MultiStringItems itself, which the comparison of the two tables would
      // not notice if both lost the same item.
      EXPECT_EQ(static_cast<int>(En.size()), MultiStringItems.at(i)) << i;
    }
    for (size_t k = 0; k < En.size(); k++) {
      const std::string Where = "message " + std::to_string(i) + " item " + std::to_string(k);
      EXPECT_EQ(CentredLines(Ru[k]), CentredLines(En[k])) << Where;

      // Counts bare '&' bytes, so an "&&" adds two here, while HotLetters gives nothing for it.
      const size_t EnMarks = std::count(En[k].begin(), En[k].end(), '&');
      const size_t RuMarks = std::count(Ru[k].begin(), Ru[k].end(), '&');
      if (i == 27 && k == 4) {
        EXPECT_EQ(RuMarks, 0u) << "the second Cancel has no hot letter";
      } else {
        EXPECT_EQ(RuMarks, EnMarks) << Where;
      }

      // Conversions are compared by position, since both languages are filled from the same
      // arguments and a translation may not reorder them.
      const std::vector<TFormatConversion> EnList = Conversions(En[k]), RuList = Conversions(Ru[k]);
      ASSERT_EQ(RuList.size(), EnList.size()) << Where;
      for (size_t c = 0; c < EnList.size(); c++) {
        // A copy, so that the allowed difference can be written into it without touching the
        // English list.
        TFormatConversion Expected = EnList[c];
        // The one wording difference the tables allow: the Russian line cuts names shorter.
        if ((i == 290 || i == 291 || i == 302) && c == 0) {
          // The exception applies only while the English text has exactly this conversion; the
          // Russian one must then be "%-.46S". Later conversions of the same message still have to
          // match unchanged.
          ASSERT_EQ(Describe(Expected), "%-.51S") << Where;
          Expected.Precision = 46;
        }
        EXPECT_TRUE(SameConversion(RuList[c], Expected))
            << Where << ": " << Describe(RuList[c]) << " for " << Describe(Expected);
      }
    }
  }
}

TEST(Messages, RussianHotLettersAreUniqueInsideEachMultiString) {
  for (const auto& [Number, Count] : MultiStringItems) {
    if (Number == 27) continue;  // button captions never shown all together: see the button rows
    // Maps a key to the first item that uses it. A failed emplace leaves the old entry in place,
    // so At names the earlier item in the failure text.
    std::map<int, size_t> Seen;
    const std::vector<std::string> List = Items(MessagesRussian, Number);
    for (size_t k = 0; k < List.size(); k++)
      for (uint8_t Letter : HotLetters(List[k])) {
        const auto [At, Fresh] = Seen.emplace(KeyOf(Letter), k);
        EXPECT_TRUE(Fresh) << "message " << Number << ": items " << At->second << " and " << k;
      }
  }
}

// One control of a menu or dialog: a message (Item -1: every item of it), or a fixed text.
struct TControl {
  int Number;
  // With -1 a multi-string contributes all its items: number 10 in the "Select drive" groups
  // stands for three controls.
  int Item;
  // Set for captions that are not in the tables, such as "&Unicode"; null means the text is looked
  // up by Number.
  const char* Fixed;
  // Both constructors are implicit so that the groups can mix plain numbers, {number, item} pairs
  // and string literals.
  TControl(int N, int I = -1) : Number(N), Item(I), Fixed(nullptr) {}
  TControl(const char* Text) : Number(-1), Item(-1), Fixed(Text) {}
};

struct TControlGroup {
  const char* Name;
  std::vector<TControl> Controls;
};

// Menus and dialogs whose hot letters are live at the same time.
const TControlGroup HotLetterGroups[] = {
    {"main menu bar", {37, 47, 91, 73, 116}},
    {"editor menu bar", {37, 47, 91, 73, 53, 52, 116}},
    {"Open menu", {38, 39, 40, 41, 42, 43}},
    {"Windows menu", {48, 49, 50}},
    {"Tools menu of the main window", {45, 46, 110, 92, 111}},
    {"Tools menu of the editor", {45, 46, 109, 110, 98, 97, 107, 92, 111}},
    {"Editor menu (the editor's, a superset of the main window's)",
     {74, 75, 76, 77, 78, 79, "Alt+&2", 80, 81, 82, 83, 84, 86, 87, 88, 89, 90}},
    {"View menu", {54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65}},
    {"Edit menu", {66, 67, 68, 69, 70, 71, 72}},
    {"Help menu", {116, 117}},
    {"partitions configuration menu", {145, 146, 147}},
    {"Select drive, ATA", {10, 226, 227, 12, 13, 16, 18}},
    {"Select drive, BIOS", {10, 226, 227, 12, 14, 16, 18}},
    {"Select drive, DOS", {10, 226, 227, 12, 15, 16, 18}},
    {"Partitions, found item", {144, 136, 137, 138, 139, 141, 142, 143, 228}},
    {"Partitions, listed partition", {144, 136, 137, 138, 140, 141, 142, 143, 228}},
    {"Partitions, pick mode", {144, 136, 137, 138, 226, 227}},
    {"Scan range", {376, 227, 379}},
    {"FAT scan", {387, 396, 397, 228}},
    {"NTFS scan", {387, 388, 389, 396, 397, 228}},
    {"Open sectors", {198, 376, 227, 226}},
    {"Goto object offset", {198, 227, 226}},
    {"Search string", {234, 235, "&Unicode", 227, 226}},
    {"Write object", {211, 376, 213, 227, 284}},
    {"Write to disk sectors", {376, 227, 226}},
    {"Write to sectors", {187, 230, 376, 188, 227, 226}},
    {"FAT parameters", {259, 227, 226}},
    {"Recovery options", {282, 283, 227, 284}},
    {"Recovery destination", {285, 226, 227, 230}},
    {"message box Yes No OK Cancel", {{27, 2}, {27, 3}, {27, 0}, {27, 4}}},
    {"message box Yes OK Cancel", {{27, 2}, {27, 0}, {27, 1}}},
    {"input value dialog", {226, 227}},
    {"choice message box and folder dialog", {{27, 0}, {27, 1}}},
    {"file dialog, open", {{28, 2}, {28, 4}}},
    {"file dialog, save", {{28, 3}, {28, 4}}},
};

TEST(Messages, RussianHotLettersAreUniqueInsideEachMenuAndDialog) {
  for (const TControlGroup& Group : HotLetterGroups) {
    // One map for the whole group, so clashes between different messages are found. The U of
    // "&Unicode" has scan code 0x16, which a marked Г in the same dialog would share.
    std::map<int, std::string> Seen;
    for (const TControl& Control : Group.Controls) {
      std::vector<std::string> Texts;
      // A fixed text wins over the number, which is -1 then and must not index the table. For a
      // single item, at() throws when the message has fewer items, which fails the test.
      if (Control.Fixed) Texts.push_back(Control.Fixed);
      else if (Control.Item >= 0) Texts.push_back(Items(MessagesRussian, Control.Number).at(Control.Item));
      else Texts = Items(MessagesRussian, Control.Number);
      for (const std::string& Text : Texts)
        for (uint8_t Letter : HotLetters(Text)) {
          const auto [At, Fresh] = Seen.emplace(KeyOf(Letter), Text);
          EXPECT_TRUE(Fresh) << Group.Name << ": message " << Control.Number << " shares its key with another";
        }
    }
  }
}

TEST(Messages, EveryRussianTextRoundTripsThroughUnicode) {
  // The compile-time conversion refuses characters that code page 866 lacks; this checks what
  // it produced decodes and re-encodes unchanged.
  for (int i = 0; i < MessageCount; i++) {
    const std::string Bytes = StoredBytes(MessagesRussian[i], IsMultiString(i));
    // Three bytes per character is the most UTF-8 needs for anything in code page 866. The stored
    // NULs go through the conversion as well, as lengths are passed explicitly.
    std::string Utf8(Bytes.size() * 3, '\0');
    Utf8.resize(Cp866ToUtf8(Bytes.data(), Bytes.size(), Utf8.data(), Utf8.size()));
    std::string Back(Utf8.size(), '\0');
    const TCp866Conversion Done = Utf8ToCp866(Utf8.data(), Utf8.size(), Back.data(), Back.size());
    Back.resize(Done.Length);
    EXPECT_EQ(Back, Bytes) << i;
    EXPECT_EQ(Done.Replaced, 0u) << i;
  }
}

TEST(Messages, OnlyLanguageFreeTextsAreAlikeInBothTables) {
  // Technical texts that need no translation; any other identical pair is an entry left out.
  const std::vector<int> Alike = {11, 287, 358, 462, 486, 487, 488, 489, 492};
  for (int i = 0; i < MessageCount; i++) {
    const bool Same =
        StoredBytes(MessagesEnglish[i], IsMultiString(i)) == StoredBytes(MessagesRussian[i], IsMultiString(i));
    // Works in both directions: an identical pair missing from Alike fails, and so does a listed
    // entry whose texts have come to differ.
    EXPECT_EQ(Same, std::find(Alike.begin(), Alike.end(), i) != Alike.end()) << i;
  }
}

TEST(Messages, BreakQuestionFollowsTheTableInUse) {
  EXPECT_STREQ(Msg(520), Cp866("Прервать процесс?").c_str());
  // Changes the pointer all tests share. The check that follows is an EXPECT, which does not leave
  // the test on failure, so the line restoring the Russian table is reached.
  Messages = MessagesEnglish;
  EXPECT_STREQ(Msg(520), "Break process?");
  Messages = MessagesRussian;
  // The first numbers outside the table on either side, -1 and 533, must give an empty text and
  // not null.
  EXPECT_STREQ(Msg(-1), "");
  EXPECT_STREQ(Msg(MessageCount), "");
}

// Item 1 is the Cancel of the button rows without No, item 4 the one shown beside No. In Russian
// only item 1 carries a hot letter, which is why RussianMatchesEnglishEntryByEntry exempts item 4.
TEST(Messages, ButtonCaptionsHaveASecondCancel) {
  const std::vector<std::string> En = Items(MessagesEnglish, 27), Ru = Items(MessagesRussian, 27);
  ASSERT_EQ(En.size(), 5u);
  ASSERT_EQ(Ru.size(), 5u);
  EXPECT_EQ(En[4], "&Cancel");
  EXPECT_EQ(Ru[1], Cp866("Отме&на"));
  EXPECT_EQ(Ru[4], Cp866("Отмена"));
}

TEST(Messages, FileDialogTextsHoldTwoReportFormats) {
  const std::vector<std::string> En = Items(MessagesEnglish, 28), Ru = Items(MessagesRussian, 28);
  ASSERT_EQ(En.size(), 7u);
  // Items 5 and 6 are formats whose "%S" takes a text argument, unlike the captions among the
  // items before them. The English literals are split after \x03 because the F of "File" is a hex
  // digit; Cyrillic letters are not.
  EXPECT_EQ(En[5],
            "\"%S\"\r\x03"
            "File not found.");
  EXPECT_EQ(En[6],
            "\"%S\"\r\x03"
            "File exists already.\r\x03Overwite?");
  EXPECT_EQ(Ru[5], Cp866("\"%S\"\r\x03Файл не найден."));
  EXPECT_EQ(Ru[6], Cp866("\"%S\"\r\x03Файл уже существует.\r\x03Заменить?"));
}

TEST(Messages, FixedTextsAreExact) {
  // Here both closing NULs are written out, since Lit drops the one the compiler adds, while
  // FixedTexts relies on that one.
  const std::string Expected[FixedTextCount] = {
      Lit("all files (*.*)\0*.*\0\0"),
      Lit("*.dat\0*.dat\0all files (*.*)\0*.*\0\0"),
      Lit("*.log\0*.log\0all files (*.*)\0*.*\0\0"),
      Lit("*.ima;*.img;*.bin\0*.ima;*.img;*.bin\0all files (*.*)\0*.*\0\0"),
      Lit("lrename.bat\0"),
      Lit("sectors.ima\0"),
      Lit("ntfsscan.log\0"),
      Lit("[ntfsscan]\0"),
      Lit("ptables.dat\0"),
  };
  // The explicit length makes the comparison run across the inner NULs up to the end of the
  // multi-string.
  for (int i = 0; i < FixedTextCount; i++) EXPECT_EQ(std::string(FixedTexts[i], Expected[i].size()), Expected[i]) << i;
  // Read as a plain C string the filter ends at the first NUL, leaving the 17 characters of
  // "*.ima;*.img;*.bin".
  EXPECT_EQ(std::string(FixedTexts[fxImageFilter]).size(), 17u);
}

}  // namespace

/*
 * Checks name conversion between the host's UTF-8 and code page 866, case-blind comparison, 8.3
 * name making and mask matching, with no folder or machine set up. Most tests walk a table and
 * print the failing row's input. Cyrillic DOS names are written through Oem because the literals
 * here are UTF-8, while the functions under test take DOS bytes.
 */
#include "host/dos/dos_names.h"

#include <gtest/gtest.h>

#include "host/dos/dos_testing.h"

namespace host {
namespace {

TEST(DosNamesTest, CodePageAgreesWithGlibcBothWays) {
  // The counter is an int because a uint8_t would wrap to 0 before reaching 100h and the loop
  // would not end.
  for (int c = 0x80; c < 0x100; ++c) {
    const std::string utf8 = Iconv("UTF-8", "CP866", std::string(1, char(c)));
    ASSERT_FALSE(utf8.empty()) << c;
    EXPECT_EQ(DosNameToHost(std::string(1, char(c))), utf8) << std::hex << c;
    uint8_t back;
    // Stops on failure, since back has no value until the conversion sets it.
    ASSERT_TRUE(UnicodeToCp866(Cp866ToUnicode(uint8_t(c)), back));
    EXPECT_EQ(back, c);
  }
}

TEST(DosNamesTest, HostNamesAndDosNames) {
  struct TCase {
    std::string Host;
    bool Held;
    std::string Dos;
  };
  // Length is limited to 255: that many x's are held, one more is refused. U+2400 is refused
  // because DosNameToHost writes it for a zero byte.
  const TCase cases[] = {
      {"Readme.txt", true, "Readme.txt"},
      {"Отчёт за 2023.txt", true, Oem("Отчёт за 2023.txt")},
      {"a\u2215b", false, ""},  // a division slash is no character of the code page
      {"日本.txt", false, ""},
      {"caf\xC3", false, ""},   // cut UTF-8
      {"\xC0\xAF", false, ""},  // overlong '/'
      {"a\\b", false, ""},      // a '\' would split the name on the DOS side
      {"tab\there", false, ""},
      {"nul\u2400", false, ""},
      {std::string(255, 'x'), true, std::string(255, 'x')},
      {std::string(256, 'x'), false, ""},
  };
  for (const TCase& c : cases) {
    std::string dos;
    EXPECT_EQ(HostNameToDos(c.Host, dos), c.Held) << c.Host;
    if (c.Held) {
      EXPECT_EQ(dos, c.Dos) << c.Host;
    }
  }
}

TEST(DosNamesTest, NulNeverReachesTheHostAsItself) {
  // The explicit length keeps the zero byte; the literal alone would give just "b".
  const std::string host = DosNameToHost(std::string("b\0c", 3));
  EXPECT_EQ(host, "b\u2400c");
  EXPECT_EQ(host.find('\0'), std::string::npos);
}

TEST(DosNamesTest, FoldingPairsLettersOnly) {
  struct TCase {
    std::string A, B;
    bool Equal;
  };
  // 5Bh and 7Bh differ by 20h, just as 'A' and 'a' do, so folding by that bit alone would wrongly
  // pair the brackets.
  const TCase cases[] = {
      {"readme.TXT", "README.txt", true},
      {Oem("отчёт"), Oem("ОТЧЁТ"), true},
      {Oem("їжак єнот ўрок"), Oem("ЇЖАК ЄНОТ ЎРОК"), true},
      {Oem("ёж"), Oem("еж"), false},  // different letters
      {"[a]", "{A}", false},          // 5Bh/7Bh are no case pair
      {"ab", "abc", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(EqualDosNames(c.A, c.B), c.Equal) << c.A << " / " << c.B;
}

TEST(DosNamesTest, ShortNameRules) {
  struct TCase {
    std::string Name;
    bool Short;
  };
  const TCase cases[] = {
      {"README.TXT", true},     {"readme.txt", true}, {"A", true},
      {"12345678.123", true},   {"123456789", false}, {"A.1234", false},
      {"A.B.C", false},         {".profile", false},  {"A.", false},
      {"MY FILE", false},       {"A+B.TXT", false},   {"", false},
      {Oem("ОТЧЁТ.ДОК"), true},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsShortName(c.Name), c.Short) << c.Name;
}

TEST(DosNamesTest, GeneratedShortNames) {
  struct TCase {
    std::string Long;
    uint32_t N;
    std::string Short;
  };
  // The number's tail counts towards the eight characters: "~1" leaves six for LONGFI, "~12" only
  // five for LONGF. Spaces are dropped, '+' and ',' become '_', and the extension comes from the
  // last dot, cut to three.
  const TCase cases[] = {
      {"Long File Name.txt", 1, "LONGFI~1.TXT"},
      {"Long File Name.txt", 12, "LONGF~12.TXT"},
      {"a+b,c.html", 2, "A_B_C~2.HTM"},
      {".bashrc", 1, "BASHRC~1"},
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"},
      {"a/b.txt", 1, "A_B~1.TXT"},
      {Oem("Документ.docx"), 1, Oem("ДОКУМЕ~1.DOC")},
      {"...", 1, "_~1"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MakeShortName(c.Long, c.N), c.Short) << c.Long;
    EXPECT_TRUE(IsShortName(MakeShortName(c.Long, c.N))) << c.Long;
  }
}

TEST(DosNamesTest, AliasesDependOnTheNameAlone) {
  const std::string a = MakeAliasName("日本語のファイル.txt", 1);
  EXPECT_TRUE(IsShortName(a)) << a;
  EXPECT_EQ(a.substr(a.size() - 6), "~1.TXT");
  // The same name and number must give the same alias again, or a path built from an earlier alias
  // would stop finding its file.
  EXPECT_EQ(MakeAliasName("日本語のファイル.txt", 1), a);
  EXPECT_NE(MakeAliasName("日本語のファイル2.txt", 1), a);
  EXPECT_EQ(MakeAliasName("Grüße 日本", 3).substr(0, 2), "GR");
}

TEST(DosNamesTest, ShortMasks) {
  struct TCase {
    std::string Mask, Name;
    bool Match;
  };
  const TCase cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"READ????.*", "README.TXT", true},
      {"*.TX?", "A.TXT", true},
      {"*.TX?", "A.TX", true},
      {"R*.T", "README.TXT", false},
      {"readme.txt", "README.TXT", true},
      {"*.*", "..", true},
      {"A*.*", "..", false},
      {"?", "AB", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(MatchShortMask(c.Mask, c.Name), c.Match) << c.Mask << " ~ " << c.Name;
}

TEST(DosNamesTest, LongMasks) {
  struct TCase {
    std::string Mask, Name;
    bool Match;
  };
  // Here "*" crosses dots and takes "a.b.c", while "*." takes only names without an extension. In
  // "a*b*c" against "abxbc" the second star covers "xb".
  const TCase cases[] = {
      {"*.*", "noext", true},     {"*", "a.b.c", true},     {"*.txt", "Long Name.TXT", true},
      {"a*b*c", "abxbc", true},   {"a*b*c", "abxb", false}, {"foo.*", "foo", true},
      {"foo.*", "foo.bar", true}, {"*.", "foo", true},      {"*.", "foo.txt", false},
      {"?", "ab", false},         {"??", "ab", true},       {Oem("отчёт*"), Oem("ОТЧЁТ 2023.txt"), true},
  };
  for (const TCase& c : cases) EXPECT_EQ(MatchLongMask(c.Mask, c.Name), c.Match) << c.Mask << " ~ " << c.Name;
}

}  // namespace
}  // namespace host

#include "platform/dos/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Wild(const std::string& Mask, const std::string& Name) {
  return MatchWild(Mask.data(), int(Mask.size()), Name.data(), int(Name.size()));
}

struct TWildCase {
  const char* Mask;
  const char* Name;
  bool Result;
};

template <size_t N>
void ExpectWild(const TWildCase (&Cases)[N]) {
  for (const TWildCase& c : Cases) EXPECT_EQ(Wild(c.Mask, c.Name), c.Result) << c.Mask << " / " << c.Name;
}

// Index of the matching mask in List, or -1 for nil.
long MaskListMatch(const char* List, const char* Name) {
  const char* Found = MatchMaskList(List, Name);
  return Found ? long(Found - List) : -1;
}

// A path buffer with a guard byte behind it, so a write past 260 bytes shows.
struct TPathBuffer {
  char Text[PathBufferSize];
  char Guard = 'G';
  explicit TPathBuffer(const std::string& Value) {
    std::memset(Text, 'x', sizeof Text);
    std::memcpy(Text, Value.c_str(), Value.size() + 1);
  }
};

TEST(Paths, FindFileNameAndExt) {
  const struct {
    const char* Path;
    int Name, Ext;  // offsets into Path
  } Cases[] = {
      {"C:\\DIR.X\\FILE", 9, 13},  // the dot lies in the folder part: the extension is the NUL
      {"A.B.C", 0, 4},
      {"C:FILE.TXT", 2, 7},
      {"C:", 2, 2},
      {"\\", 1, 1},
      {"name.", 0, 5},
      {"", 0, 0},
      {"a:b\\c:d", 4, 7},  // a backslash wins over a later colon
  };
  for (const auto& c : Cases) {
    EXPECT_EQ(FindFileName(c.Path) - c.Path, c.Name) << c.Path;
    EXPECT_EQ(FindFileExt(c.Path) - c.Path, c.Ext) << c.Path;
  }
}

TEST(Paths, TrimAndCut) {
  const struct {
    const char* Path;
    const char* Trimmed;
    const char* Cut;
  } Cases[] = {
      {"C:\\", "C:\\", "C:\\"},
      {"\\", "\\", "\\"},
      {"C:\\DIR\\", "C:\\DIR", "C:\\DIR\\"},
      {"C:\\DIR\\FILE", "C:\\DIR\\FILE", "C:\\DIR\\"},
      {"C:FILE", "C:FILE", "C:"},
      {"FILE", "FILE", ""},
      {"", "", ""},
  };
  for (const auto& c : Cases) {
    TPathBuffer a(c.Path), b(c.Path);
    EXPECT_STREQ(TrimBackslash(a.Text), c.Trimmed) << c.Path;
    EXPECT_STREQ(CutFileName(b.Text), c.Cut) << c.Path;
  }
}

TEST(Paths, AppendBackslashStaysInsideThePathBuffer) {
  EXPECT_FALSE(AppendBackslash(nullptr));
  const struct {
    std::string Path;
    bool Result;
    std::string After;
  } Cases[] = {
      {"", true, ""},
      {"C:\\DIR\\", true, "C:\\DIR\\"},
      {"C:\\DIR", true, "C:\\DIR\\"},
      {std::string(258, 'a'), true, std::string(258, 'a') + "\\"},
      {std::string(259, 'a'), false, std::string(259, 'a')},
      {std::string(258, 'a') + "\\", true, std::string(258, 'a') + "\\"},
  };
  for (const auto& c : Cases) {
    TPathBuffer p(c.Path);
    EXPECT_EQ(AppendBackslash(p.Text), c.Result) << c.Path.size();
    EXPECT_EQ(std::string(p.Text), c.After) << c.Path.size();
    EXPECT_EQ(p.Guard, 'G');
  }
}

TEST(Paths, MatchWild) {
  const TWildCase Cases[] = {
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"a?c", "ac", true},
      {"a?c", "abc", true},
      {"a?c", "abbc", false},
      {"??", "", true},
      {"??", "abc", false},
      {"?", "a", true},
      {"a*b*c", "abxbc", true},  // the first '*' must give back the b it took
      {"a*b*c", "abxbd", false},
      {"*.xl?", "book.xlsx", false},
      {"*.xl?", "book.xls", true},
      {"*.xl?", "book.xl", true},
      {"*?", "", true},
      {"?*?x", "x", true},
      {"abc", "ABC", true},
      {"\xA0\xEF", "\x80\x9F", true},  // Cyrillic without case through the DOS table
      {"\xF1", "\x85", true},          // ё is Е there
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"", "", true},
      {"", "a", false},
  };
  ExpectWild(Cases);
  EXPECT_FALSE(MatchWild("abc", 3, "abc", -1));
  EXPECT_TRUE(MatchWild("abc", 0, "", 0));
}

// Cases where a matcher that never gives back what a '*' or a '?' took goes wrong: '?' may match
// nothing, so the characters behind it can start one place earlier or later.
TEST(Paths, MatchWildGivesBack) {
  const TWildCase Cases[] = {
      {"?ab", "ab", true},          {"?ab", "aab", true},     {"?ab", "xaab", false},    {"a??b", "ab", true},
      {"a??b", "axyb", true},       {"a??b", "axyzb", false}, {"?a?a?b", "aab", true},   {"?a?a?b", "xaxab", true},
      {"?a?a?b", "aaaaaab", false}, {"*aab", "aaab", true},   {"*ab*ab", "aabab", true}, {"*ab*ab", "abba", false},
      {"*a", "ab", false},          {"a*?*b", "ab", true},    {"**", "", true},          {"*?b?", "abb", true},
      {"*?b?", "a", false},         {"x*X", "X", false},      {"a.b", "A.B", true},      {"a.b", "axb", false},
      {"*.", "a.", true},  // a plain dot
      {"a*a", "a", false},          {"*a*", "A", true},       {"??*??", "abc", true},
  };
  ExpectWild(Cases);
}

// Many stars against a long name that nearly matches: a matcher that tries every split of the
// name among the stars never ends here.
TEST(Paths, MatchWildOnLongTexts) {
  std::string ThirtyStars;
  for (int i = 0; i < 29; i++) ThirtyStars += "*a";
  ThirtyStars += "*b";
  const std::string Name(1000, 'a');
  EXPECT_FALSE(Wild(ThirtyStars, Name));
  EXPECT_TRUE(Wild(ThirtyStars, Name + "b"));
  EXPECT_FALSE(Wild("*a*a*a*a*b", std::string(261, 'a')));
  EXPECT_TRUE(Wild("*a*a*a*a*b", std::string(261, 'a') + "b"));
  // A mask longer than a path.
  EXPECT_TRUE(Wild("a*" + std::string(300, 'b') + "*c", "a" + std::string(400, 'b') + "c"));
  EXPECT_FALSE(Wild("a*" + std::string(300, 'b') + "*c", "a" + std::string(299, 'b') + "c"));
}

TEST(Paths, MatchMaskList) {
  const struct {
    const char* List;
    const char* Name;
    long Index;
  } Cases[] = {
      {"*.ima;*.img", "DISK.IMG", 6},
      {"*.doc", "README", -1},
      {"*.*", "README", 0},  // "*" matches the empty extension
      {"*.", "README", 0},
      {"*.", "README.TXT", -1},
      {"disk.ima", "DISK.IMA", 0},
      {"disk.ima", "DISK.IMAX", -1},
      {"a*.txt", "abc.d.txt", 0},  // the base runs up to the last dot
      {"*.d", "abc.d.txt", -1},
      {"x,y;z", "Z", 4},
      {"x,y;z", "y", 2},
      {"a;;b", "b", 3},    // empty masks are skipped...
      {"a;;b", ";b", -1},  // ...and are no masks of a separator
      {"a,;,b", "b", 4},
      {";a", "a", 1},
      {"a;", "x", -1},
      {"", "a", -1},
      {";", "", -1},
      {"*.txt", "c:\\dir.x\\file", -1},
  };
  for (const auto& c : Cases) EXPECT_EQ(MaskListMatch(c.List, c.Name), c.Index) << c.List << " / " << c.Name;
  EXPECT_EQ(MatchMaskList(nullptr, "a"), nullptr);
}

TEST(Paths, CopyProgramArg) {
  char Program[] = "C:\\SALVAGE.EXE", First[] = "-ini", Second[] = "longer argument";
  char* Args[] = {Program, First, Second, nullptr};
  SetProgramArgs(3, Args);
  const struct {
    int Index, Max;
    const char* Result;
  } Cases[] = {
      {0, 259, "C:\\SALVAGE.EXE"}, {1, 259, "-ini"}, {2, 6, "longer"}, {2, 0, ""}, {3, 259, ""}, {-1, 259, ""},
  };
  for (const auto& c : Cases) {
    std::vector<char> Buffer(size_t(c.Max) + 2, 'x');
    EXPECT_STREQ(CopyProgramArg(Buffer.data(), c.Index, c.Max), c.Result) << c.Index;
    EXPECT_EQ(Buffer.back(), 'x');
  }
  SetProgramArgs(0, nullptr);
  char Buffer[8] = "x";
  EXPECT_STREQ(CopyProgramArg(Buffer, 0, 7), "");
}

TEST(Paths, GetTempFolder) {
  const char* Saved = std::getenv("TEMP");
  const std::string Keep = Saved ? Saved : "";
  const struct {
    const char* Value;  // nil: unset
    std::string Result;
  } Cases[] = {
      {nullptr, ""},
      {"C:\\TMP", "C:\\TMP\\"},
      {"C:\\TMP\\", "C:\\TMP\\"},
      {"", ""},
  };
  for (const auto& c : Cases) {
    if (c.Value) setenv("TEMP", c.Value, 1);
    else unsetenv("TEMP");
    TPathBuffer p("junk");
    EXPECT_EQ(std::string(GetTempFolder(p.Text)), c.Result);
  }
  // A long value is cut to 258 characters so that the backslash still fits.
  setenv("TEMP", std::string(400, 'a').c_str(), 1);
  TPathBuffer p("");
  EXPECT_EQ(std::string(GetTempFolder(p.Text)), std::string(258, 'a') + "\\");
  EXPECT_EQ(p.Guard, 'G');
  unsetenv("temp");
  setenv("temp", "C:\\LOWER", 1);
  unsetenv("TEMP");
  EXPECT_EQ(std::string(GetTempFolder(p.Text)), "");  // the name is exact
  unsetenv("temp");
  if (Saved) setenv("TEMP", Keep.c_str(), 1);
}

}  // namespace

#include "platform/text/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/dos/paths.h"

namespace {

// The C library's idea of one byte of Charset, as a code point; -1 when the byte is unassigned.
long ReferenceCodePoint(const char* Charset, uint8_t Byte) {
  iconv_t cd = iconv_open("UTF-32LE", Charset);
  if (cd == iconv_t(-1)) return -2;
  char In[1] = {char(Byte)};
  unsigned char Out[8] = {};
  char* pin = In;
  char* pout = reinterpret_cast<char*>(Out);
  size_t inLeft = 1, outLeft = sizeof Out;
  const size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1) || outLeft != 4) return -1;
  return long(Out[0] | Out[1] << 8 | Out[2] << 16 | unsigned(Out[3]) << 24);
}

std::vector<uint16_t> Units(const std::u16string& Text) { return {Text.begin(), Text.end()}; }

int Compare(const std::u16string& A, const std::u16string& B, const uint16_t* Table = nullptr) {
  const auto a = Units(A), b = Units(B);
  return CompareUtf16NoCase(a.data(), b.data(), int(a.size()), int(b.size()), Table);
}

TEST(CodePageTables, UnicodePageIsCodePage866WithFBhAsNabla) {
  ASSERT_EQ(ReferenceCodePoint("CP866", 0x80), 0x0410) << "iconv has no CP866";
  EXPECT_STREQ(UnicodeCodePage.Name, "Unicode (Russian)");
  EXPECT_EQ(UnicodeCodePage.Kind, cpkUtf16);
  for (int b = 0x80; b < 0x100; b++) {
    const long Expected = b == 0xFB ? 0x2207 : ReferenceCodePoint("CP866", uint8_t(b));
    EXPECT_EQ(UnicodeCodePage.Unicode.Units[b - 0x80], Expected) << std::hex << b;
  }
}

// Latin-1 and Cyrillic folding against the C library's Unicode upper case: they may differ only
// where the table rules leave a letter alone.
TEST(CodePageTables, Latin1AndCyrillicTablesFollowUnicodeExceptTheirKnownGaps) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::set<unsigned> Latin1Gaps = {0xB5, 0xFF};
  for (unsigned u = 0; u < 0x100; u++) {
    const unsigned Ref = unsigned(std::towupper(wint_t(u)));
    if (Latin1Gaps.count(u)) {
      EXPECT_EQ(Latin1UpperTable[u], u);
      EXPECT_NE(Ref, u);
    } else {
      EXPECT_EQ(Latin1UpperTable[u], Ref) << std::hex << u;
    }
  }
  const std::set<unsigned> CyrillicGaps = {0x450, 0x45D, 0x48B, 0x48D, 0x48F, 0x4C6, 0x4CA,
                                           0x4CE, 0x4CF, 0x4ED, 0x4F7, 0x4FB, 0x4FD, 0x4FF};
  for (unsigned u = 0x400; u < 0x500; u++) {
    const unsigned Ref = unsigned(std::towupper(wint_t(u)));
    const unsigned Ours = 0x400 | CyrillicUpperTable[u & 0xFF];
    if (CyrillicGaps.count(u)) EXPECT_EQ(Ours, u) << std::hex << u;
    else EXPECT_EQ(Ours, Ref) << std::hex << u;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(CodePageTables, OemUpperTableFoldsLettersOnly) {
  const struct {
    uint8_t From, To;
  } Cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'{', '{'},   {'A', 'A'},   {0xA0, 0x80}, {0xAF, 0x8F}, {0xE0, 0x90}, {0xEF, 0x9F},
      {0xF0, 0x85}, {0xF1, 0x85}, {0xF2, 0xF2}, {0xF3, 0xF3}, {0xB0, 0xB0}, {0x85, 0x85}, {0xFF, 0xFF},
  };
  for (const auto& c : Cases) EXPECT_EQ(OemUpperTable[c.From], c.To) << std::hex << int(c.From);
}

// Every byte that both pages hold must keep its character; the look-alikes are checked apart.
TEST(CodePageTables, Win1251TablesKeepEveryCharacterBothPagesHold) {
  ASSERT_EQ(ReferenceCodePoint("CP1251", 0xC0), 0x0410) << "iconv has no CP1251";
  EXPECT_STREQ(Win1251CodePage.Name, "CP-1251 (Windows russian)");
  EXPECT_EQ(Win1251CodePage.Kind, cpk8Bit);
  const std::set<int> OemLookAlikes = {0xB3, 0xBF, 0xC4, 0xC5, 0xD8, 0xF9, 0xFB, 0xFE};
  for (int b = 0x80; b < 0x100; b++) {
    const uint8_t To = Win1251CodePage.Bytes.OemToPage[b - 0x80];
    if (OemLookAlikes.count(b)) continue;
    if (b >= 0xB0 && b <= 0xDF) EXPECT_EQ(To, '_') << std::hex << b;
    else EXPECT_EQ(ReferenceCodePoint("CP1251", To), ReferenceCodePoint("CP866", uint8_t(b))) << std::hex << b;
  }
  int Kept = 0;
  for (int p = 0x80; p < 0x100; p++) {
    const long Code = ReferenceCodePoint("CP1251", uint8_t(p));
    const uint8_t To = Win1251CodePage.Bytes.PageToOem[p - 0x80];
    bool In866 = false;
    for (int b = 0x80; b < 0x100; b++) In866 |= ReferenceCodePoint("CP866", uint8_t(b)) == Code;
    if (In866) {
      EXPECT_EQ(ReferenceCodePoint("CP866", To), Code) << std::hex << p;
      Kept++;
    } else if (To >= 0x80) {
      // A character 866 lacks may only become one of the look-alikes below.
      EXPECT_TRUE(std::set<int>({0xC5, 0xD8, 0xF9, 0xC4, 0x83, 0xB3, 0xBF, 0xA3}).count(To)) << std::hex << p;
    }
  }
  EXPECT_EQ(Kept, 64 + 13);  // the letters, Ё ё Є є Ї ї Ў ў, ° · № ¤ and the no-break space
}

TEST(CodePageTables, Win1251LookAlikes) {
  const struct {
    uint8_t Oem, Page;
  } OemToPage[] = {{0xB3, 0xA6}, {0xBF, 0xAC}, {0xC4, 0x97}, {0xC5, 0x86}, {0xD8, 0x87},
                   {0xF9, 0x95}, {0xFB, '_'},  {0xFE, '_'},  {0xF0, 0xA8}, {0xFC, 0xB9}};
  for (const auto& c : OemToPage)
    EXPECT_EQ(Win1251CodePage.Bytes.OemToPage[c.Oem - 0x80], c.Page) << std::hex << int(c.Oem);
  const struct {
    uint8_t Page, Oem;
  } PageToOem[] = {{0x82, ','},  {0x84, '"'},  {0x86, 0xC5}, {0x97, 0xC4}, {0x92, '\''}, {0x91, '`'},
                   {0xA5, 0x83}, {0xB4, 0xA3}, {0xA7, 0x15}, {0xB6, 0x14}, {0xB2, 'I'},  {0xBE, 's'},
                   {0x98, '_'},  {0x80, '_'},  {0x99, '_'},  {0x88, '_'}};
  for (const auto& c : PageToOem)
    EXPECT_EQ(Win1251CodePage.Bytes.PageToOem[c.Page - 0x80], c.Oem) << std::hex << int(c.Page);
}

TEST(CodePageConversion, Utf16ToOemMapsByTheUnicodePage) {
  const struct {
    uint16_t Unit;
    uint8_t Byte;
  } Cases[] = {
      {0x00E9, 0xE9},  // below U+0100: the low byte, whatever 866 has there
      {0x221A, '.'},   // the usual √ is not in this program's page
      {0x2207, 0xFB}, {0x0410, 0x80}, {0x044F, 0xEF}, {0x0451, 0xF1}, {0x2116, 0xFC},
      {0x2591, 0xB0}, {'A', 'A'},     {0x0000, 0x00}, {0x20AC, '.'},  {0xFFFF, '.'},
  };
  for (const auto& c : Cases) {
    char Out[3] = {'x', 'x', 'x'};
    Utf16ToOem(&c.Unit, Out, 1);
    EXPECT_EQ(uint8_t(Out[0]), c.Byte) << std::hex << c.Unit;
    EXPECT_EQ(Out[1], 0);
    EXPECT_EQ(Out[2], 'x');
  }
}

TEST(CodePageConversion, UnicodeToCodePagePassesLatin1UnitsAsBytes) {
  const uint16_t In[] = {0x00A0, 0x00B0, 0x00FF, 0x0401};
  char Out[5] = {0, 0, 0, 0, 'x'};
  UnicodeToCodePage(In, Out, UnicodeCodePage.Unicode.Units, 4);
  EXPECT_EQ(uint8_t(Out[0]), 0xA0);  // not FFh, where 866 keeps the no-break space
  EXPECT_EQ(uint8_t(Out[1]), 0xB0);  // not F8h
  EXPECT_EQ(uint8_t(Out[2]), 0xFF);
  EXPECT_EQ(uint8_t(Out[3]), 0xF0);
  EXPECT_EQ(Out[4], 'x');  // no terminator
}

TEST(CodePageConversion, OemToUtf16ConvertsLongBuffersWhole) {
  std::vector<char> In(300);
  for (size_t i = 0; i < In.size(); i++) In[i] = char(i * 7);
  std::vector<uint16_t> Out(In.size() + 1, 0xBEEF);
  OemToUtf16(In.data(), Out.data(), int(In.size()));
  for (size_t i = 0; i < In.size(); i++) {
    const uint8_t b = uint8_t(In[i]);
    EXPECT_EQ(Out[i], b < 0x80 ? b : UnicodeCodePage.Unicode.Units[b - 0x80]) << i;
  }
  EXPECT_EQ(Out.back(), 0xBEEF);
}

TEST(CodePageConversion, Win1251RoundTripOfRussianText) {
  const char Oem[] = "\x8F\xE0\xA8\xA2\xA5\xE2, \xF1\xA6 \xF0 N\xFC";  // Привет, ёж Ё N№
  const int n = int(sizeof Oem - 1);
  char Page[sizeof Oem] = {}, Back[sizeof Oem] = {};
  OemToCodePage(Page, Oem, n, &Win1251CodePage, false);
  EXPECT_EQ(std::string(Page, 6), "\xCF\xF0\xE8\xE2\xE5\xF2");
  CodePageToOem(Page, Back, n, &Win1251CodePage);
  EXPECT_EQ(std::string(Back, n), std::string(Oem, n));
}

TEST(CodePageConversion, Utf16PageWorksOnUnalignedLittleEndianBytes) {
  const char Oem[] = "A\x80\xFB\xF1";
  alignas(2) uint8_t Raw[1 + 8 + 1] = {};
  OemToCodePage(Raw + 1, Oem, 4, &UnicodeCodePage, true);
  const uint8_t Expected[] = {'A', 0, 0x10, 0x04, 0x07, 0x22, 0x51, 0x04};
  EXPECT_EQ(0, std::memcmp(Raw + 1, Expected, 8));
  EXPECT_EQ(Raw[9], 0);
  char Back[4] = {};
  CodePageToOem(Raw + 1, Back, 4, &UnicodeCodePage);
  EXPECT_EQ(std::string(Back, 4), std::string(Oem, 4));
}

TEST(CodePageConversion, NilPageCopiesAndZeroCountWritesNothing) {
  char Out[4] = {'x', 'x', 'x', 'x'};
  CodePageToOem("\xC0\xFF", Out, 2, nullptr);
  EXPECT_EQ(std::string(Out, 3), "\xC0\xFFx");
  OemToCodePage(Out, "ab", 0, &Win1251CodePage, false);
  CodePageToOem("ab", Out, 0, &UnicodeCodePage);
  EXPECT_EQ(std::string(Out, 3), "\xC0\xFFx");
  OemToCodePage(Out, "\x80q", 2, nullptr, true);
  EXPECT_EQ(std::string(Out, 3), "\x80qx");
}

// A flag that disagrees with the page must not read a byte table as units.
TEST(CodePageConversion, Utf16FlagOnAn8BitPageGivesTheOemCharacters) {
  uint8_t Out[4] = {};
  OemToCodePage(Out, "\x80\xF0", 2, &Win1251CodePage, true);
  const uint8_t Expected[] = {0x10, 0x04, 0x01, 0x04};
  EXPECT_EQ(0, std::memcmp(Out, Expected, 4));
}

TEST(CodePageCompare, NoCaseOrder) {
  const struct {
    std::u16string A, B;
    int Result;
  } Cases[] = {
      {u"abc", u"ABCD", -1},  // a shorter common part sorts first
      {u"ABCD", u"abc", 1},  {u"a", u"B", -1},  {u"B", u"a", 1}, {u"привет", u"Привет", 0},
      {u"ёлка", u"ЁЛКА", 0}, {u"éa", u"ÉA", 0}, {u"", u"", 0},   {u"", u"a", -1},
      {u"abd", u"ABC", 1},   {u"ÿ", u"Ÿ", -1},  // the built-in tables do not fold ÿ (U+00FF) to Ÿ (U+0178)
      {u"ła", u"ŁA", 1},                        // nor anything outside Latin-1 and Cyrillic
  };
  for (const auto& c : Cases) {
    EXPECT_EQ(Compare(c.A, c.B), c.Result) << std::string(c.A.begin(), c.A.end());
  }
}

// A volume's own upper-case table replaces the built-in folding for every unit.
TEST(CodePageCompare, VolumeUpcaseTableDecides) {
  std::vector<uint16_t> Upcase(VolumeUpcaseUnits);
  for (int u = 0; u < VolumeUpcaseUnits; u++) Upcase[u] = uint16_t(u);
  for (int u = 'a'; u <= 'z'; u++) Upcase[u] = uint16_t(u - 0x20);
  Upcase[0x0142] = 0x0141;  // ł -> Ł
  Upcase[0x00FF] = 0x0178;  // ÿ -> Ÿ
  EXPECT_EQ(Compare(u"ła", u"ŁA", Upcase.data()), 0);
  EXPECT_EQ(Compare(u"ÿx", u"ŸX", Upcase.data()), 0);
  EXPECT_EQ(Compare(u"ła", u"Łb", Upcase.data()), -1);
  EXPECT_EQ(Compare(u"ła", u"ŁA"), 1);
  // This table folds no Cyrillic, so the built-in Cyrillic table must not be consulted.
  EXPECT_EQ(Compare(u"я", u"Я", Upcase.data()), 1);
  EXPECT_EQ(UpCaseUtf16Unit(0xFFFF, Upcase.data()), 0xFFFF);
}

// 3000 units are 1024 + 1024 + 952: every unit, the chunk edges among them, is upper-cased and
// nothing past the count is touched.
TEST(CodePageUpCase, Utf16BufferInChunks) {
  const uint16_t Cycle[] = {'a', 0x044F, 0x0451, 0x20AC, 'Z', 0x0430, '1'};
  const uint16_t Upper[] = {'A', 0x042F, 0x0415, '.', 'Z', 0x0410, '1'};  // ё -> Е, € -> '.'
  constexpr int n = 3000;
  std::vector<uint16_t> Buffer(n + 1);
  for (int i = 0; i < n; i++) Buffer[i] = Cycle[i % 7];
  Buffer[n] = 'a';
  UpCaseUtf16Buf(Buffer.data(), n);
  for (int i = 0; i < n; i++) ASSERT_EQ(Buffer[i], Upper[i % 7]) << "unit " << i;
  EXPECT_EQ(Buffer[n], 'a');
  UpCaseUtf16Buf(Buffer.data() + n, 0);
  EXPECT_EQ(Buffer[n], 'a');
}

TEST(CodePageUpCase, OemBuffer) {
  char Text[] = "abc \xA0\xEF\xF1 xyz";
  UpCaseOemBuf(Text, 7);
  EXPECT_STREQ(Text, "ABC \x80\x9F\x85 xyz");
}

TEST(CodePageShorten, FitsMaxAndKeepsShortExtensions) {
  const std::string Forty(40, 'n');
  const struct {
    std::string Name;
    int Max;
    std::string Result;
  } Cases[] = {
      {"abcdefghijklmnop.txt", 12, "abcdef...txt"},  // 16-character base, extension kept
      {Forty, 10, "nnnnnnn..."},
      {"abcdefghijklm.abcdef", 12, "abcdefghi..."},  // a 6-character extension is cut with the rest
      {"abcdefgh.html5", 12, "abcd...html5"},
      {"short.txt", 9, "short.txt"},
      {"short.txt", 20, "short.txt"},
      {"abcdefgh.txt", 5, "ab..."},  // no room for the extension and the dots
      {"abcdefgh.txt", 6, "...txt"},
      {"abcdef", 2, ".."},
      {"abcdef", 0, ""},
      {"c:\\dir.x\\abcdefghij", 10, "c:\\dir...."},  // a dot in the folder part is no extension
  };
  for (const auto& c : Cases) {
    std::vector<char> Dest(size_t(c.Max) + 2, 'x');
    ShortenFileName(Dest.data(), c.Name.c_str(), c.Max);
    EXPECT_EQ(std::string(Dest.data()), c.Result) << c.Name << " max " << c.Max;
    EXPECT_EQ(Dest[size_t(c.Max) + 1], 'x') << c.Name << " max " << c.Max;
  }
}

TEST(CodePageShorten, InPlace) {
  char Name[] = "abcdefghijklmnop.txt";
  ShortenFileName(Name, Name, 12);
  EXPECT_STREQ(Name, "abcdef...txt");
}

// A bare name gets the current folder of the current drive, here C: mapped to a host folder whose
// subfolder is the host's current folder.
class TMakeFullPath : public dostest::TDosSandbox {
 protected:
  std::filesystem::path SavedCwd;
  void Adjust(host::TMachine& Machine) override { Machine.Dos.Drives.push_back({'C', Root.string()}); }
  void SetUp() override {
    dostest::TDosSandbox::SetUp();
    SavedCwd = std::filesystem::current_path();
    std::filesystem::create_directory(HostPath("Sub"));
    std::filesystem::current_path(HostPath("Sub"));
  }
  void TearDown() override {
    std::filesystem::current_path(SavedCwd);
    dostest::TDosSandbox::TearDown();
  }
};

TEST_P(TMakeFullPath, BareNamesGetTheCurrentFolder) {
  const std::string Long(300, 'n');
  const struct {
    std::string Path, Result;
  } Cases[] = {
      {"FILE.TXT", "C:\\SUB\\FILE.TXT"},
      {"C:\\X\\FILE.TXT", "C:\\X\\FILE.TXT"},
      {"D:FILE", "D:FILE"},
      {"", "C:\\SUB\\"},
      {Long, "C:\\SUB\\" + Long.substr(0, PathMaxChars - 7)},  // cut at the path buffer
      {"D:\\" + Long, "D:\\" + Long.substr(0, PathMaxChars - 3)},
  };
  for (const auto& c : Cases) {
    char Dest[PathBufferSize + 1];
    Dest[PathBufferSize] = 'G';
    EXPECT_TRUE(MakeFullPath(c.Path.c_str(), Dest));
    std::string Got(Dest);
    for (char& ch : Got) ch = char(OemUpperTable[uint8_t(ch)]);  // the short form is upper case
    std::string Want = c.Result;
    for (char& ch : Want) ch = char(OemUpperTable[uint8_t(ch)]);
    EXPECT_EQ(Got, Want) << c.Path.substr(0, 20);
    EXPECT_EQ(Dest[PathBufferSize], 'G');
  }
  char InPlace[PathBufferSize] = "name";
  EXPECT_TRUE(MakeFullPath(InPlace, InPlace));
  EXPECT_STREQ(InPlace, LongNames() ? "C:\\Sub\\name" : "C:\\SUB\\name");
}

INSTANTIATE_TEST_SUITE_P(CodePage, TMakeFullPath, ::testing::Bool(), dostest::ProfileName);

}  // namespace

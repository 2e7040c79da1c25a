#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text/format.h"

namespace {

// Numbers: each case scans one value of the format's size from the start of the area.
struct TNumberCase {
  const char* Text;
  const char* Format;
  int Result;
  uint64_t Value;  // checked when Result is 0
};

TEST(ScanText, Numbers) {
  const TNumberCase Cases[] = {
      {"  42", "%ld", 0, 42},
      {"x42", "%ld", -1, 0},
      {"-5", "%ld", -1, 0},
      {"+5", "%lu", -1, 0},
      {"", "%lu", -1, 0},
      {"12abc", "%lu", 0, 12},  // text left over does not matter
      // Size limits.
      {"70000", "%hd", -1, 0},
      {"65535", "%hu", 0, 65535},
      {"65536", "%hu", -1, 0},
      {"4294967295", "%lu", 0, 4294967295u},
      {"4294967296", "%lu", -1, 0},
      {"4294967296", "%u", -1, 0},
      {"18446744073709551615", "%Iu", -1, 0},
      // The 64-bit stop: no further digit once the high half has reached 0CCCCCCCh.
      {"9223372002495037439", "%Iu", 0, 9223372002495037439ull},
      {"9223372002495037440", "%Iu", -1, 0},
      // Width counts digits.
      {"12345", "%3lu", 0, 123},
      {"007", "%lu", 0, 7},
      // Separators inside the number.
      {"1 234 567", "% lu", 0, 1234567},
      {"1,234,567", "%,lu", 0, 1234567},
      {"1'234", "%'lu", 0, 1234},
      {"1,234", "%lu", 0, 1},
      {"12-3x4", "%?lu", 0, 1234},
      // Hexadecimal: no overflow test, the low bytes are stored.
      {"DEADbeef", "%lx", 0, 0xDEADBEEF},
      {"12345", "%hx", 0, 0x2345},
      {"123456789ABCDEF0", "%Ix", 0, 0x123456789ABCDEF0ull},
      {"123456789ABCDEF0F", "%Ix", 0, 0x123456789ABCDEF0ull},  // default width 16
      {"g1", "%lx", -1, 0},
      // A size letter before a letter that cannot take it stops the parse.
      {"abc", "%lS", -1, 0},
      {"a", "%hc", -1, 0},
      {"1", "%lq", -1, 0},
  };
  for (const TNumberCase& C : Cases) {
    TFormatArgs A;
    A.AddQWord(0xA5A5A5A5A5A5A5A5ull);
    EXPECT_EQ(ScanText(C.Text, C.Format, A), C.Result) << C.Text << " / " << C.Format;
    if (C.Result != 0) continue;
    size_t Size = std::strchr(C.Format, 'h') ? 2 : std::strchr(C.Format, 'I') ? 8 : 4;
    uint64_t Mask = Size == 8 ? ~0ull : (1ull << (8 * Size)) - 1;
    EXPECT_EQ(A.GetQWord(0) & Mask, C.Value) << C.Text << " / " << C.Format;
    EXPECT_EQ(A.GetQWord(0) & ~Mask, 0xA5A5A5A5A5A5A5A5ull & ~Mask) << "stored past the size";
  }
}

// Several values and the format elements between them; Expected lists the 32-bit values at
// bytes 0, 4, 8 after the parse.
struct TSequenceCase {
  const char* Text;
  const char* Format;
  int Result;
  uint32_t Expected[3];
};

TEST(ScanText, FormatElements) {
  const TSequenceCase Cases[] = {
      {"12,34", "%lu?%lu", 0, {12, 34, 0}},
      {"12", "%lu?%lu", 1, {12, 0, 0}},
      {"12;", "%lu?", 0, {12, 0, 0}},
      {"5;6", "%lu,%lu", 1, {5, 0, 0}},  // values before the mismatch stay
      // Trailing blanks are taken while the width lasts.
      {"12  |7", "%4lu|%lu", 0, {12, 7, 0}},
      {"12  |7", "%3lu|%lu", 1, {12, 0, 0}},
      {"12345", "%3lu%lu", 0, {123, 45, 0}},
      // A blank skips the rest of the word, then blanks and tabs.
      {"12abc \t 34", "%lu %lu", 0, {12, 34, 0}},
      // A leading blank of the format is dropped when the text has none.
      {"7", "  %lu", 0, {7, 0, 0}},
      // '*' skips one character, then up to the character behind it, which must match.
      {"key=42", "*=%lu", 0, {42, 0, 0}},
      {"==5", "**=%lu", 0, {5, 0, 0}},
      {"key42", "*=%lu", -1, {0, 0, 0}},
      {"5 rest", "%lu*", 0, {5, 0, 0}},
      // Plain characters must match.
      {"a5", "b%lu", -1, {0, 0, 0}},
      // Byte positions.
      {"7,9", "%4#%lu,%0#%lu", 0, {9, 7, 0}},
      {"1 2 3", "%8#%1hu %4#%1hu %0#%hu", 0, {3, 2, 1}},
      // Without a width a number takes the blanks behind it, so a following blank skips the
      // next word.
      {"1 2", "%lu %lu", 1, {1, 0, 0}},
      {"1 2 3", "%lu %lu", 0, {1, 3, 0}},
  };
  for (const TSequenceCase& C : Cases) {
    TFormatArgs A;
    EXPECT_EQ(ScanText(C.Text, C.Format, A), C.Result) << C.Text << " / " << C.Format;
    for (int I = 0; I < 3; I++) EXPECT_EQ(A.GetLong(4 * I), C.Expected[I]) << C.Text << " / " << C.Format;
  }
}

TEST(ScanText, HexBytesIntoRawArea) {
  uint8_t Area[6] = {};
  EXPECT_EQ(ScanText("#1A2b3C", "#%02hx%02hx%02hx", Area), 0);
  const uint8_t Expected[6] = {0x1A, 0, 0x2B, 0, 0x3C, 0};
  EXPECT_EQ(CompareBytes(Area, Expected, 6), 0);
}

TEST(ScanText, CharacterFields) {
  TFormatArgs A;
  size_t Char = A.AddLong(0x11223344);
  EXPECT_EQ(ScanText("Q", "%c", A), 0);
  EXPECT_EQ(A.GetLong(Char), 0x11223351u);  // the low byte only
  EXPECT_EQ(ScanText("", "%c", A), -1);

  struct {
    const char* Text;
    const char* Format;
    const char* Field;
  } Fields[] = {
      {"ab", "%5c", "   ab"},
      {"ab", "%-5c", "ab   "},
      {"abcdefg", "%5c", "abcde"},
      {"", "%3c", "   "},
  };
  for (const auto& F : Fields) {
    TFormatArgs B;
    EXPECT_EQ(ScanText(F.Text, F.Format, B), 0) << F.Format;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(B.GetBytes(0)), std::strlen(F.Field)), F.Field);
  }
  // A 5-byte field takes 8 bytes of the area.
  TFormatArgs C;
  EXPECT_EQ(ScanText("abcde7", "%5c%lu", C), 0);
  EXPECT_EQ(C.GetLong(8), 7u);
}

// Two text destinations, each with guard bytes behind its capacity.
struct TTextCase {
  const char* Text;
  const char* Format;
  int Result;
  const char* First;
  const char* Second;
};

TEST(ScanText, Texts) {
  const TTextCase Cases[] = {
      {"ab cd", "%S", 0, "ab cd", ""},
      {"ab cd", "% S% S", 0, "ab", ""},  // the second word starts at the blank: empty
      {"ab cd", "% S %S", 0, "ab", "cd"},
      // Longer than the width: the last N when last or before a blank (whole word used),
      // else the first N and only they are used.
      {"abcdef", "%3S", 0, "def", ""},
      {"abcdef", "%-3S", 0, "abc", ""},
      {"abcdef", "%3S%S", 0, "abc", "def"},
      {"abcdef xy", "%3S %S", 0, " xy", ""},  // without the blank separator the word runs on
      {"abcdef xy", "% 3S %S", 0, "def", "xy"},
      {"abcdef|xy", "%-3S|%S", 1, "abc", ""},
      {"", "%S", 0, "", ""},
      // Capacity 8: a word of 8 or more characters does not fit and is refused whole.
      {"12345678", "%S", -1, "", ""},
      {"1234567", "%S", 0, "1234567", ""},
      {"123456789", "%7S", 0, "3456789", ""},
      {"ab 123456789", "% S %S", 1, "ab", ""},
  };
  for (const TTextCase& C : Cases) {
    char First[8 + 4], Second[8 + 4];
    std::memset(First, '#', sizeof First);
    std::memset(Second, '#', sizeof Second);
    First[0] = Second[0] = 0;
    TFormatArgs A;
    A.AddTextBuffer(First, 8);
    A.AddTextBuffer(Second, 8);
    EXPECT_EQ(ScanText(C.Text, C.Format, A), C.Result) << C.Text << " / " << C.Format;
    EXPECT_STREQ(First, C.First) << C.Text << " / " << C.Format;
    EXPECT_STREQ(Second, C.Second) << C.Text << " / " << C.Format;
    for (int I = 8; I < 12; I++) EXPECT_EQ(First[I], '#') << "wrote past the capacity";
    for (int I = 8; I < 12; I++) EXPECT_EQ(Second[I], '#') << "wrote past the capacity";
  }
  TFormatArgs Nil;
  Nil.AddTextBuffer(nullptr, 8);
  EXPECT_EQ(ScanText("x", "%S", Nil), -1);
}

TEST(ScanText, NeverWritesOutsideTheArea) {
  TFormatArgs A;
  EXPECT_EQ(ScanText("5", "%600#%lu", A), -1);
  EXPECT_EQ(ScanText("5", "%510#%lu", A), -1);  // the value would straddle the end
  EXPECT_EQ(ScanText("5", "%508#%lu", A), 0);
  EXPECT_EQ(A.GetLong(508), 5u);
  EXPECT_EQ(ScanText("abc", "%508#%9c", A), -1);
}

TEST(ScanText, RestIsWhatTheParseLeft) {
  struct TCase {
    const char* Text;
    const char* Format;
    int Result;
    const char* Rest;
  };
  const TCase Cases[] = {
      {"12a", "%lu", 0, "a"},                                // the whole format was used, text is left
      {"12   ", "%lu", 0, ""},                               // blanks behind a number go with it
      {"12 x", "%lu", 0, "x"},   {"x12", "%lu", -1, "x12"},  // stopped before anything was stored
      {"1,2", "%lu,%lu", 0, ""}, {"1;2", "%lu,%lu", 1, ";2"},
  };
  for (const TCase& C : Cases) {
    uint8_t Area[16] = {};
    const char* Rest = nullptr;
    EXPECT_EQ(ScanTextRest(C.Text, C.Format, Area, Rest), C.Result) << C.Text;
    ASSERT_NE(Rest, nullptr) << C.Text;
    EXPECT_STREQ(Rest, C.Rest) << C.Text;
  }
}

TEST(CompareBytes, Results) {
  EXPECT_EQ(CompareBytes("abc", "abd", 3), -1);
  EXPECT_EQ(CompareBytes("abc", "abd", 2), 0);
  EXPECT_EQ(CompareBytes("x", "y", 0), 0);
  EXPECT_EQ(CompareBytes("\xFF", "\x01", 1), 254);  // bytes compare unsigned
  EXPECT_EQ(CompareBytes("a\x01", "a\xFF", 2), -254);
}

}  // namespace

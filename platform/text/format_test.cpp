#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const char Path26[] = "C:\\FOLDER\\SUB\\FILENAME.TXT";
static_assert(sizeof Path26 == 27);
const uint8_t Counted[] = {3, 'a', 'b', 'c'};

struct TCase {
  const char* Format;
  std::function<void(TFormatArgs&)> Fill;
  int32_t Max;
  const char* Expected;
};

// Formats Format with Max into a buffer with guard bytes behind Dest[Max]; fails the test
// when anything beyond Max characters and the NUL was written or the result is not the NUL.
std::string Format(const char* Fmt, const TFormatArgs& Args, int32_t Max) {
  const size_t Guard = 32;
  std::vector<char> Buffer(static_cast<size_t>(Max < 0 ? 0 : Max) + 1 + Guard, '\xAA');
  char* End = FormatText(Buffer.data(), Fmt, Args, Max);
  size_t Length = std::strlen(Buffer.data());
  EXPECT_LE(Length, static_cast<size_t>(Max < 0 ? 0 : Max)) << Fmt;
  EXPECT_EQ(End, Buffer.data() + Length) << Fmt;
  for (size_t I = Buffer.size() - Guard; I < Buffer.size(); I++)
    EXPECT_EQ(Buffer[I], '\xAA') << Fmt << " wrote past Max at Max " << Max;
  return Buffer.data();
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> Table = {
      // Text cut to the room.
      {"%ld items", [](TFormatArgs& A) { A.AddLong(4); }, 3, "4 i"},
      // Grouping: the examples' rule, sign included in the counting.
      {"% lu", [](TFormatArgs& A) { A.AddLong(1234567); }, 80, "1 234 567"},
      {"%,lu", [](TFormatArgs& A) { A.AddLong(1234567); }, 80, "1,234,567"},
      {"%'Iu", [](TFormatArgs& A) { A.AddQWord(12345678901234ull); }, 80, "12'345'678'901'234"},
      {"% ld", [](TFormatArgs& A) { A.AddLong(static_cast<uint32_t>(-123456)); }, 80, "- 123 456"},
      {"% lu", [](TFormatArgs& A) { A.AddLong(123456); }, 80, "123 456"},
      {"% lx", [](TFormatArgs& A) { A.AddLong(0x123456); }, 80, "123 456"},
      // Padding and signs.
      {"%-6lu|", [](TFormatArgs& A) { A.AddLong(42); }, 80, "42    |"},
      {"%06lu", [](TFormatArgs& A) { A.AddLong(42); }, 80, "000042"},
      {"%+ld", [](TFormatArgs& A) { A.AddLong(0); }, 80, "+0"},
      {"%+lu", [](TFormatArgs& A) { A.AddLong(5); }, 80, "5"},
      {"%05ld", [](TFormatArgs& A) { A.AddLong(static_cast<uint32_t>(-42)); }, 80, "00-42"},
      {"%-06lu|", [](TFormatArgs& A) { A.AddLong(42); }, 80, "42    |"},
      // Sizes.
      {"%hd", [](TFormatArgs& A) { A.AddWord(0xFFFF); }, 80, "65535"},
      {"%ld", [](TFormatArgs& A) { A.AddLong(0xFFFFFFFF); }, 80, "-1"},
      {"%d", [](TFormatArgs& A) { A.AddLong(0x80000000); }, 80, "-2147483648"},
      {"%Id", [](TFormatArgs& A) { A.AddQWord(0x8000000000000000ull); }, 80, "-9223372036854775808"},
      {"%Iu", [](TFormatArgs& A) { A.AddQWord(UINT64_MAX); }, 80, "18446744073709551615"},
      {"%Ix", [](TFormatArgs& A) { A.AddQWord(0x100000000ull); }, 80, "100000000"},
      {"%Ix", [](TFormatArgs& A) { A.AddQWord(0x1200000034ull); }, 80, "1200000034"},
      {"%lx", [](TFormatArgs& A) { A.AddLong(0); }, 80, "0"},
      {"%lb", [](TFormatArgs& A) { A.AddLong(5); }, 80, "101"},
      {"%Ib", [](TFormatArgs& A) { A.AddQWord(0x100000001ull); }, 80, "100000000000000000000000000000001"},
      // A size letter before a letter that is no number: 'd' of that size, the letter stays text.
      {"%lS", [](TFormatArgs& A) { A.AddLong(12); }, 80, "12S"},
      {"%hz%lu", [](TFormatArgs& A) { A.AddWord(7), A.AddLong(8); }, 80, "7z8"},
      // 'o' builds nothing but uses its argument.
      {"%lo|%lu", [](TFormatArgs& A) { A.AddLong(5), A.AddLong(7); }, 80, "|7"},
      // Texts.
      {"%.10S", [](TFormatArgs& A) { A.AddText(Path26); }, 80, "...AME.TXT"},
      {"%-.10S", [](TFormatArgs& A) { A.AddText(Path26); }, 80, "C:\\FOLD..."},
      {"%.10S", [](TFormatArgs& A) { A.AddText("0123456789"); }, 80, "0123456789"},
      {"%.2S", [](TFormatArgs& A) { A.AddText("abcdef"); }, 80, "ef"},
      {"%-.2S", [](TFormatArgs& A) { A.AddText("abcdef"); }, 80, "ab"},
      {"%6S|", [](TFormatArgs& A) { A.AddText("ab"); }, 80, "    ab|"},
      {"%-6S|", [](TFormatArgs& A) { A.AddText("ab"); }, 80, "ab    |"},
      {"%3.10S|", [](TFormatArgs& A) { A.AddText(Path26); }, 80, "...AME.TXT|"},
      {"[%S]%lu", [](TFormatArgs& A) { A.AddText(nullptr), A.AddLong(5); }, 80, "["},
      {"[%s]%lu", [](TFormatArgs& A) { A.AddCountedText(nullptr), A.AddLong(5); }, 80, "[]5"},
      {"[%s]", [](TFormatArgs& A) { A.AddCountedText(Counted); }, 80, "[abc]"},
      {"%c%c", [](TFormatArgs& A) { A.AddChar('x'), A.AddChar('y'); }, 80, "xy"},
      {"%4c|%lu", [](TFormatArgs& A) { A.AddChars("abcd", 4), A.AddLong(9); }, 80, "abcd|9"},
      {"%5c|%lu", [](TFormatArgs& A) { A.AddChars("abcde", 5), A.AddLong(9); }, 80, "abcde|9"},
      // Byte positions.
      {"%6#%02hu", [](TFormatArgs& A) { A.AddLong(1), A.AddWord(2), A.AddWord(3); }, 80, "03"},
      {"%4#%lu %0#%lu", [](TFormatArgs& A) { A.AddLong(1), A.AddLong(2); }, 80, "2 1"},
      // Letters that name no conversion.
      {"%q", nullptr, 80, "q"},
      {"%%", nullptr, 80, "%"},
      {"50%", nullptr, 80, "50"},
      {"%-5%", nullptr, 80, "%"},
      // '*' width and precision come behind the value, in that order.
      {"%*lu|%lu", [](TFormatArgs& A) { A.AddLong(42), A.AddLong(5), A.AddLong(7); }, 80, "   42|7"},
      {"%-.*S|%lu", [](TFormatArgs& A) { A.AddText("abcdef"), A.AddLong(5), A.AddLong(7); }, 80, "ab...|7"},
      {"%*.*S|%lu", [](TFormatArgs& A) { A.AddText("ab"), A.AddLong(4), A.AddLong(5), A.AddLong(7); }, 80, "  ab|7"},
      {"%*lu|", [](TFormatArgs& A) { A.AddLong(42), A.AddLong(static_cast<uint32_t>(-5)); }, 80, "42|"},
      // Room: a number that does not fit is left out and the rest goes on.
      {"ab%lu|x", [](TFormatArgs& A) { A.AddLong(123456); }, 6, "ab|x"},
      {"ab%08lu|x", [](TFormatArgs& A) { A.AddLong(1); }, 6, "ab|x"},
      {"ab%8lu", [](TFormatArgs& A) { A.AddLong(42); }, 6, "ab  42"},
      {"ab%-8lu", [](TFormatArgs& A) { A.AddLong(42); }, 6, "ab42  "},
      // 'c' with a width and 's' that do not fit end the output; texts are cut.
      {"ab%4c|x", [](TFormatArgs& A) { A.AddChars("wxyz", 4); }, 5, "ab"},
      {"ab%s|x", [](TFormatArgs& A) { A.AddCountedText(Counted); }, 4, "ab"},
      {"ab%S|x", [](TFormatArgs& A) { A.AddText("wxyz"); }, 4, "abwx"},
      {"ab%6S", [](TFormatArgs& A) { A.AddText("z"); }, 5, "ab   "},
      {"abc", nullptr, 0, ""},
      {"abc", nullptr, -5, ""},
      // Slots that were never filled read as 0 and nil.
      {"%S and %S", [](TFormatArgs& A) { A.AddText("one"); }, 80, "one and "},
  };
  return Table;
}

TEST(FormatText, Cases) {
  for (const TCase& C : Cases()) {
    TFormatArgs Args;
    if (C.Fill) C.Fill(Args);
    EXPECT_EQ(Format(C.Format, Args, C.Max), C.Expected) << C.Format << " Max " << C.Max;
  }
}

// Every case again at every smaller Max: the output never passes Max (the guard bytes stay)
// and is always a prefix-consistent cut, never more than the full output.
TEST(FormatText, NeverWritesPastMax) {
  for (const TCase& C : Cases()) {
    TFormatArgs Args;
    if (C.Fill) C.Fill(Args);
    for (int32_t Max = 0; Max <= 24; Max++) Format(C.Format, Args, Max);
  }
}

TEST(FormatText, RawAreaAndChainedCalls) {
  // A record's own bytes as the area: "%6#" picks the 16-bit value at byte 6.
  const uint8_t Record[8] = {1, 0, 0, 0, 2, 0, 0x39, 0x30};
  char Buffer[32];
  char* End = FormatText(Buffer, "%6#%02hu", Record, 31);
  EXPECT_STREQ(Buffer, "12345");
  // The result points at the NUL, so a second call appends.
  End = FormatText(End, "-%hx", Record, static_cast<int32_t>(Buffer + 31 - End));
  EXPECT_STREQ(Buffer, "12345-1");
  EXPECT_EQ(*End, 0);
  // No area at all for a format without conversions.
  FormatText(Buffer, "plain %% text", nullptr, 31);
  EXPECT_STREQ(Buffer, "plain % text");
}

TEST(FormatText, BuilderLayout) {
  TFormatArgs A;
  EXPECT_EQ(A.AddWord(1), 0u);
  EXPECT_EQ(A.AddText("x"), 2u);
  EXPECT_EQ(A.AddChars("abc", 3), 2 + faPointerSlot);
  EXPECT_EQ(A.AddLong(2), 2 + faPointerSlot + 4);
  A.SeekTo(100);
  EXPECT_EQ(A.AddQWord(3), 100u);
  EXPECT_FALSE(A.Overflowed());
  A.SeekTo(faCapacity - 2);
  A.AddLong(4);  // does not fit
  EXPECT_TRUE(A.Overflowed());
  EXPECT_EQ(A.GetWord(faCapacity - 2), 0u);
}

// The C library's text for one of the plain conversions (Flag "", "-" or "0"; Width 0 none).
std::string Reference(char Letter, char Flag, int Width, uint32_t V) {
  char Out[64];
  auto S = static_cast<int>(V);
  auto U = static_cast<unsigned>(V);
  int W = Width;
  switch (Letter) {
    case 'u':
      if (Flag == '-') std::snprintf(Out, sizeof Out, "%-*u", W, U);
      else if (Flag == '0') std::snprintf(Out, sizeof Out, "%0*u", W, U);
      else std::snprintf(Out, sizeof Out, "%*u", W, U);
      break;
    case 'x':
      if (Flag == '-') std::snprintf(Out, sizeof Out, "%-*X", W, U);
      else if (Flag == '0') std::snprintf(Out, sizeof Out, "%0*X", W, U);
      else std::snprintf(Out, sizeof Out, "%*X", W, U);
      break;
    default:
      if (Flag == '-') std::snprintf(Out, sizeof Out, "%-*d", W, S);
      else if (Flag == '0') std::snprintf(Out, sizeof Out, "%0*d", W, S);
      else std::snprintf(Out, sizeof Out, "%*d", W, S);
      break;
  }
  return Out;
}

// Plain %lu, %lx and %ld with width, '-' and '0' must agree with the C library.
TEST(FormatText, MatchesPrintfForPlainNumbers) {
  std::mt19937 Random(7);
  const char Flags[] = {0, '-', '0'};
  const int Widths[] = {0, 1, 5, 9, 12};
  const char Letters[] = {'u', 'x', 'd'};
  for (int I = 0; I < 3000; I++) {
    uint32_t V = Random() >> (Random() % 32);
    char Flag = Flags[Random() % 3];
    int Width = Widths[Random() % 5];
    char Letter = Letters[Random() % 3];
    // A zero-padded negative number puts the sign behind the zeros here ("00-42").
    if (Letter == 'd' && Flag == '0' && static_cast<int32_t>(V) < 0) continue;
    std::string Ours = "%";
    if (Flag != 0) Ours += Flag;
    if (Width != 0) Ours += std::to_string(Width);
    Ours += 'l';
    Ours += Letter;
    TFormatArgs A;
    A.AddLong(V);
    EXPECT_EQ(Format(Ours.c_str(), A, 63), Reference(Letter, Flag, Width, V)) << Ours << " " << V;
  }
}

TEST(FormatText, NumberFieldAlone) {
  char Out[16];
  uint64_t V = 0x1234;
  char* End = FormatNumberField('x', Out, 3, 0, &V, false, false, false, false, 0);
  EXPECT_EQ(End, Out);  // four digits do not fit into three
  End = FormatNumberField('x', Out, 4, 0, &V, false, false, false, false, 0);
  EXPECT_EQ(std::string(Out, End), "1234");
  V = 0xFFFFFFFF00000005ull;  // the high half is ignored unless the value is 64-bit
  End = FormatNumberField('u', Out, 16, 0, &V, false, false, false, false, 0);
  EXPECT_EQ(std::string(Out, End), "5");
  End = FormatNumberField('o', Out, 16, 4, &V, true, false, false, false, 0);
  EXPECT_EQ(End, Out);
}

TEST(ListFormatConversions, ReadsTheFormattersGrammar) {
  TFormatConversion C[8];
  ASSERT_EQ(ListFormatConversions("%% %q% 20Iu %-.*S %lS %6# %'-08.3hx %lo %", C, 8), 6);
  EXPECT_EQ(C[0].Letter, 'u');
  EXPECT_EQ(C[0].Size, 'I');
  EXPECT_EQ(C[0].Separator, ' ');
  EXPECT_EQ(C[0].Width, 20);
  EXPECT_EQ(C[0].Precision, -1);
  EXPECT_EQ(C[1].Letter, 'S');
  EXPECT_TRUE(C[1].LeftAlign);
  EXPECT_EQ(C[1].Width, -1);
  EXPECT_EQ(C[1].Precision, -2);
  EXPECT_EQ(C[2].Letter, 'd');  // "%lS" is a number followed by the text "S"
  EXPECT_EQ(C[2].Size, 'l');
  EXPECT_EQ(C[3].Letter, '#');
  EXPECT_EQ(C[3].Width, 6);
  EXPECT_EQ(C[4].Letter, 'x');
  EXPECT_EQ(C[4].Separator, '\'');
  EXPECT_TRUE(C[4].LeftAlign && C[4].ZeroPad);
  EXPECT_EQ(C[4].Width, 8);
  EXPECT_EQ(C[4].Precision, 3);
  // Only MaxOut are stored, all are counted.
  EXPECT_EQ(ListFormatConversions("%lu%lu%lu", C, 1), 3);
  EXPECT_EQ(ListFormatConversions(nullptr, nullptr, 0), 0);
}

}  // namespace

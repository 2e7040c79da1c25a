/*
 * Checks, table by table, how key names, text and characters become keystrokes, and how keystrokes
 * become scan code bytes or BIOS key words. Names and text are parsed into TKeyStroke values,
 * which SynthesizeStroke expands for a given Caps and layout state; a layout mirror reads such
 * bytes back to learn which layout is on. Table rows do not depend on one another, while the
 * mirror test carries its state from step to step.
 */
#include "host/console/input_keys.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using TBytes = std::vector<uint8_t>;

// Code page 866 bytes of a few Cyrillic letters.
constexpr uint8_t kEf = 0xE4;       // ф
constexpr uint8_t kEfUpper = 0x94;  // Ф
constexpr uint8_t kYo = 0xF1;       // ё

// A release is the press code with bit 7 set, so 1Eh comes up as 9Eh. Modifiers enclose the key
// and come up in reverse order, which leaves none held after the burst.
TEST(HostKeySynthesizer, BurstsOfKeysAndCharacters) {
  struct TCase {
    const char* What;
    TKeyStroke Stroke;
    bool Caps, Russian;
    TBytes Bytes;
  };
  // A layout switch is Ctrl down, Shift down, Shift up, Ctrl up: 1D 2A AA 9D. It is complete
  // before the character's own key starts, so '@' in the Russian layout is those four bytes and
  // then Shift with key 03h.
  const TCase cases[] = {
      {"Alt+D", KeyStroke(0x20, kmAlt), false, false, {0x38, 0x20, 0xA0, 0xB8}},
      {"Ctrl+Up: E0h around the grey key inside Ctrl",
       KeyStroke(kScanUp, kmCtrl, true),
       false,
       false,
       {0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}},
      {"Ctrl+Shift+A: Shift before Ctrl, or the layout would switch",
       KeyStroke(0x1E, kmCtrl | kmShift),
       false,
       false,
       {0x2A, 0x1D, 0x1E, 0x9E, 0x9D, 0xAA}},
      {"A with Caps off takes Shift", CharStroke('A'), false, false, {0x2A, 0x1E, 0x9E, 0xAA}},
      {"A with Caps on needs none", CharStroke('A'), true, false, {0x1E, 0x9E}},
      {"a with Caps on takes Shift", CharStroke('a'), true, false, {0x2A, 0x1E, 0x9E, 0xAA}},
      {"1 with Caps on: Caps inverts every key of the table", CharStroke('1'), true, false, {0x2A, 0x02, 0x82, 0xAA}},
      {"Enter is the same on both levels: never Shift", CharStroke(0x0D), true, false, {0x1C, 0x9C}},
      {"f in the Latin layout", CharStroke(kEf), false, true, {0x1E, 0x9E}},
      {"ф in the Latin layout switches first", CharStroke(kEf), false, false, {0x1D, 0x2A, 0xAA, 0x9D, 0x1E, 0x9E}},
      {"a in the Russian layout switches back", CharStroke('a'), false, true, {0x1D, 0x2A, 0xAA, 0x9D, 0x1E, 0x9E}},
      {"Ф in the Russian layout", CharStroke(kEfUpper), false, true, {0x2A, 0x1E, 0x9E, 0xAA}},
      {"ё is the key 29h", CharStroke(kYo), false, true, {0x29, 0xA9}},
      {"digits exist in both layouts: no switch", CharStroke('7'), false, true, {0x08, 0x88}},
      {"@ is Latin only", CharStroke('@'), false, true, {0x1D, 0x2A, 0xAA, 0x9D, 0x2A, 0x03, 0x83, 0xAA}},
      {"Ctrl+Break", BreakStroke(), false, false, {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SynthesizeStroke(c.Stroke, c.Caps, c.Russian).Bytes, c.Bytes) << c.What;
  }
}

// A character without a key yields no bytes at all; the word carries it in the low byte with 0
// above, so C4h gives 00C4h.
TEST(HostKeySynthesizer, CharactersOfNeitherLayoutGoToTheBiosAlone) {
  for (const uint8_t ch : {uint8_t(0xC4), uint8_t(0xB3), uint8_t(0xF2), uint8_t(0xFF)}) {
    const TKeyBurst b = SynthesizeStroke(CharStroke(ch), false, false);
    EXPECT_TRUE(b.Bytes.empty()) << int(ch);
    EXPECT_EQ(b.BiosWord, ch) << "scan code 0 plus the character";
  }
  // The numero sign is on the Russian Shift+3: a key, not the BIOS path.
  EXPECT_EQ(SynthesizeStroke(CharStroke(0xFC), false, true).Bytes, (TBytes{0x2A, 0x04, 0x84, 0xAA}));
}

// The high byte is a scan code, the low one the character: key 20h alone gives 2064h, 'd'. Caps
// turns that into 'D' but leaves key 02h at '1', whereas the burst table above has Caps affect the
// digit as well.
TEST(HostKeySynthesizer, BiosKeyWords) {
  struct TCase {
    uint8_t Scan;
    bool Grey;
    uint8_t Modifiers;
    bool Caps;
    uint16_t Word;
  };
  // Modified function keys count up from a base for each modifier: Alt with key 3Eh is 68h + (3Eh
  // - 3Bh) = 6Bh in the high byte. Ctrl with key 02h has no word and gives 0.
  const TCase cases[] = {
      {0x20, false, kmAlt, false, 0x2000},   {0x20, false, 0, false, 0x2064},
      {0x20, false, kmShift, false, 0x2044}, {0x20, false, 0, true, 0x2044},
      {0x02, false, 0, true, 0x0231},        {0x20, false, kmCtrl, false, 0x2004},
      {0x02, false, kmAlt, false, 0x7800},   {0x44, false, 0, false, 0x4400},
      {0x3B, false, kmShift, false, 0x5400}, {0x3B, false, kmCtrl, false, 0x5E00},
      {0x3E, false, kmAlt, false, 0x6B00},   {0x58, false, 0, false, 0x8600},
      {0x48, true, 0, false, 0x48E0},        {0x48, true, kmCtrl, false, 0x8DE0},
      {0x49, true, kmAlt, false, 0x9900},    {0x0F, false, kmCtrl, false, 0x9400},
      {0x0F, false, kmShift, false, 0x0F00}, {0x1C, false, kmCtrl, false, 0x1C0A},
      {0x02, false, kmCtrl, false, 0x0000},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BiosKeyWord(c.Scan, c.Grey, c.Modifiers, c.Caps), c.Word)
        << std::hex << int(c.Scan) << " mods " << int(c.Modifiers);
  }
}

TEST(HostKeySynthesizer, LayoutMirrorFollowsShiftUnderCtrl) {
  // One mirror lives through all four sequences, each starting from the layout the one before
  // left, so their order matters.
  TLayoutMirror m;
  for (uint8_t b : {0x1D, 0x2A, 0xAA, 0x9D}) m.Track(b);
  EXPECT_TRUE(m.Russian());
  // The same order of presses keeps the layout unchanged in the burst for Ctrl+Shift+A.
  for (uint8_t b : {0x2A, 0x1D, 0x9D, 0xAA}) m.Track(b);
  EXPECT_TRUE(m.Russian()) << "Ctrl pressed while Shift is down does not switch";
  for (uint8_t b : {0xE0, 0x1D, 0x36, 0xB6, 0xE0, 0x9D}) m.Track(b);
  EXPECT_FALSE(m.Russian()) << "right Ctrl and right Shift switch too";
  for (uint8_t b : {0x1D, 0xE0, 0x2A, 0x9D}) m.Track(b);
  EXPECT_FALSE(m.Russian()) << "a Shift byte after E0h is no Shift press";
}

TEST(HostKeySynthesizer, KeysForCharactersInEitherLayout) {
  struct TCase {
    uint8_t Ch;
    uint8_t Scan;
    bool Shifted;
  };
  const TCase cases[] = {{'O', 0x18, true}, {kEf, 0x1E, false}, {'/', 0x35, false}, {0xFC, 0x04, true}};
  for (const TCase& c : cases) {
    uint8_t scan = 0;
    bool shifted = false;
    ASSERT_TRUE(FindKeyForChar(c.Ch, scan, shifted)) << int(c.Ch);
    EXPECT_EQ(scan, c.Scan) << int(c.Ch);
    EXPECT_EQ(shifted, c.Shifted) << int(c.Ch);
  }
  uint8_t scan;
  bool shifted;
  EXPECT_FALSE(FindKeyForChar(0xC4, scan, shifted));
  EXPECT_FALSE(FindKeyForChar(0, scan, shifted)) << "the gaps of the table are no character";
}

// Without a modifier a single character stays a character stroke and keeps its case. With one it
// is resolved to a key, and the Shift that key needs is added: '+' is Shift with 0Dh, so "Ctrl++"
// carries both modifiers.
TEST(HostKeyNames, NamesBecomeStrokes) {
  struct TCase {
    const char* Name;
    TKeyStroke Stroke;
  };
  const TCase cases[] = {
      {"Alt+D", KeyStroke(0x20, kmAlt)},
      {"alt+d", KeyStroke(0x20, kmAlt)},
      {"Ctrl+Up", KeyStroke(kScanUp, kmCtrl, true)},
      {"F10", KeyStroke(0x44)},
      {"Shift+F1", KeyStroke(0x3B, kmShift)},
      {"F12", KeyStroke(0x58)},
      {"Enter", KeyStroke(kScanEnter)},
      {"Ctrl+Enter", KeyStroke(kScanEnter, kmCtrl)},
      {"Ctrl+Tab", KeyStroke(kScanTab, kmCtrl)},
      {"Shift+Tab", KeyStroke(kScanTab, kmShift)},
      {"Esc", KeyStroke(kScanEsc)},
      {"Del", KeyStroke(kScanDel, 0, true)},
      {"Ctrl+Alt+Del", KeyStroke(kScanDel, kmCtrl | kmAlt, true)},
      {"Ctrl+Break", BreakStroke()},
      {"a", CharStroke('a')},
      {"A", CharStroke('A')},
      {"ф", CharStroke(kEf)},
      {"+", CharStroke('+')},
      {"Ctrl++", KeyStroke(0x0D, kmCtrl | kmShift)},
      {"Alt+ф", KeyStroke(0x1E, kmAlt)},
      {"Ctrl+C", KeyStroke(0x2E, kmCtrl)},
  };
  for (const TCase& c : cases) {
    TKeyStroke s;
    std::string error;
    ASSERT_TRUE(ParseKeyName(c.Name, s, error)) << c.Name << ": " << error;
    EXPECT_EQ(s, c.Stroke) << c.Name;
  }
  // A refusal must also fill in the error text. The last name ends in the first two bytes of a
  // three-byte UTF-8 character.
  for (const char* bad : {"", "Ctrl+", "F13", "F0", "Hyper+A", "Alt+Break", "ab", "Ctrl+\xE2\x94"}) {
    TKeyStroke s;
    std::string error;
    EXPECT_FALSE(ParseKeyName(bad, s, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(HostKeyNames, TextBecomesStrokes) {
  std::vector<TKeyStroke> strokes;
  // CR LF once, LF alone, Tab, a Cyrillic letter, an emoji (not in code page 866) and a cut-off
  // UTF-8 sequence dropped, a box-drawing character kept.
  TextToStrokes("a\r\nb\n\t\xD1\x84\xF0\x9F\x98\x80\xE2\x94\x80\xD1", strokes);
  // Line ends and Tab become key strokes, the rest character strokes. E2 94 80 is U+2500, which is
  // C4h in code page 866.
  const std::vector<TKeyStroke> expected = {CharStroke('a'),       KeyStroke(kScanEnter), CharStroke('b'),
                                            KeyStroke(kScanEnter), KeyStroke(kScanTab),   CharStroke(kEf),
                                            CharStroke(0xC4)};
  EXPECT_EQ(strokes, expected);
}

TEST(HostUtf8, DecodesAndRejects) {
  struct TCase {
    TBytes Bytes;
    // Bytes used by the character; 0 when the sequence is valid so far but unfinished, -1 when no
    // further byte could mend it.
    int Length;
    uint32_t Code;
  };
  // D1 84 decodes as (11h << 6) | 04h = 444h. D1 alone waits, but D1 41 is refused at once because
  // 41h is no continuation byte.
  const TCase cases[] = {
      {{0x41}, 1, 0x41},
      {{0xD1, 0x84}, 2, 0x444},
      {{0xE2, 0x94, 0x80}, 3, 0x2500},
      {{0xF0, 0x9F, 0x98, 0x80}, 4, 0x1F600},
      {{0xD1}, 0, 0},  // wait for the rest
      {{0xE2, 0x94}, 0, 0},
      {{0xC0, 0x80}, -1, 0},        // overlong NUL
      {{0xE0, 0x80, 0x80}, -1, 0},  // overlong
      {{0xED, 0xA0, 0x80}, -1, 0},  // a surrogate
      {{0x84}, -1, 0},              // a continuation byte alone
      {{0xD1, 0x41}, -1, 0},
  };
  for (const TCase& c : cases) {
    uint32_t code = 0;
    EXPECT_EQ(DecodeUtf8(c.Bytes.data(), c.Bytes.size(), code), c.Length) << int(c.Bytes[0]);
    if (c.Length > 0) {
      EXPECT_EQ(code, c.Code);
    }
  }
}

}  // namespace
}  // namespace host

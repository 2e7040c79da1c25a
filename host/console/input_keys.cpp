/*
 * Turns characters, UTF-8 text, terminal control bytes and key names into strokes, and strokes
 * into the scan-code bytes and BIOS key words of a keyboard. One table of two layouts, built at
 * compile time, is behind it all: LayoutChar reads it by scan code, and the two Find functions
 * search it the other way, from character to key. SynthesizeStroke changes layout by sending Shift
 * while Ctrl is held, and TLayoutMirror recognises the same pattern in the bytes it is given.
 * Apart from that mirror nothing here keeps state between calls.
 */
#include "host/console/input_keys.h"

#include <cctype>

#include "host/cp866.h"
#include "host/strings.h"

namespace host {
namespace {

constexpr int kLayoutKeys = 57;  // scan codes 01h..39h

// Code page 866 splits the lower-case letters into two runs at different distances from their
// capitals: A0h-AFh lie 20h above, E0h-EFh 50h above. So E4h becomes 94h and EFh becomes 9Fh. The
// pair F1h and F0h stands apart, and other bytes come back unchanged.
constexpr uint8_t CyrillicUpper(uint8_t c) {
  if (c >= 0xA0 && c <= 0xAF) return uint8_t(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return uint8_t(c - 0x50);
  if (c == 0xF1) return 0xF0;
  return c;
}

// Index 0 is scan code 01h, so the key with code s sits at s - 1. A 0 entry is a key that types
// nothing, such as Ctrl at 1Dh or left Shift at 2Ah; it keeps the later keys at their places.
constexpr uint8_t kLatinNormal[kLayoutKeys] = {
    0x1B, '1',  '2', '3', '4',  '5', '6', '7', '8',  '9', '0', '-', '=', 0x08, 0x09, 'q', 'w', 'e', 'r',
    't',  'y',  'u', 'i', 'o',  'p', '[', ']', 0x0D, 0,   'a', 's', 'd', 'f',  'g',  'h', 'j', 'k', 'l',
    ';',  '\'', '`', 0,   '\\', 'z', 'x', 'c', 'v',  'b', 'n', 'm', ',', '.',  '/',  0,   0,   0,   ' '};
constexpr uint8_t kLatinShifted[kLayoutKeys] = {
    0x1B, '!', '@', '#', '$', '%', '^', '&', '*',  '(', ')', '_', '+', 0x08, 0x09, 'Q', 'W', 'E', 'R',
    'T',  'Y', 'U', 'I', 'O', 'P', '{', '}', 0x0D, 0,   'A', 'S', 'D', 'F',  'G',  'H', 'J', 'K', 'L',
    ':',  '"', '~', 0,   '|', 'Z', 'X', 'C', 'V',  'B', 'N', 'M', '<', '>',  '?',  0,   0,   0,   ' '};
// й ц у к е н г ш щ з х ъ / ф ы в а п р о л д ж э ё / я ч с м и т ь б ю .
constexpr uint8_t kRussianNormal[kLayoutKeys] = {
    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  '-',  '=',  0x08, 0x09, 0xA9, 0xE6, 0xE3, 0xAA,
    0xA5, 0xAD, 0xA3, 0xE8, 0xE9, 0xA7, 0xE5, 0xEA, 0x0D, 0,    0xE4, 0xEB, 0xA2, 0xA0, 0xAF, 0xE0, 0xAE, 0xAB, 0xA4,
    0xA6, 0xED, 0xF1, 0,    '\\', 0xEF, 0xE7, 0xE1, 0xAC, 0xA8, 0xE2, 0xEC, 0xA1, 0xEE, '.',  0,    0,    0,    ' '};

// Indexed by layout (0 Latin, 1 Russian), shift level (1 shifted) and scan code less one.
struct TLayouts {
  uint8_t Keys[2][2][kLayoutKeys];
};

constexpr TLayouts BuildLayouts() {
  TLayouts t{};
  // Code page 866 bytes for the keys 1 to 0, scan codes 02h-0Bh; FCh is the numero sign over 3.
  constexpr uint8_t kRussianShiftedDigits[10] = {'!', '"', 0xFC, ';', '%', ':', '?', '*', '(', ')'};
  for (int i = 0; i < kLayoutKeys; ++i) {
    t.Keys[0][0][i] = kLatinNormal[i];
    t.Keys[0][1][i] = kLatinShifted[i];
    t.Keys[1][0][i] = kRussianNormal[i];
    // The Russian shift level: capitals, the Latin shifted row for the non-letters, with the
    // digit row and two keys of its own.
    t.Keys[1][1][i] = kRussianNormal[i] >= 0x80 ? CyrillicUpper(kRussianNormal[i]) : kLatinShifted[i];
  }
  // These overrides have to follow the loop, which has already filled the same places from the
  // Latin shifted row. Without them, keys 2Bh and 35h would keep | and ? in the Russian layout.
  for (int i = 0; i < 10; ++i) t.Keys[1][1][1 + i] = kRussianShiftedDigits[i];
  t.Keys[1][1][0x2B - 1] = '/';
  t.Keys[1][1][0x35 - 1] = ',';
  return t;
}

constexpr TLayouts kLayouts = BuildLayouts();

// Gives the scan code alone, or 0 if neither layout has the character. The callers pass characters
// from the unshifted Latin row, which is searched first, so the dropped shift flag would be false
// for them.
uint8_t LetterScan(char lower) {
  uint8_t scan = 0;
  bool shifted = false;
  FindKeyForChar(uint8_t(lower), scan, shifted);
  return scan;
}

struct TKeyName {
  const char* Name;
  uint8_t Scan;
  bool Grey;
};
// Names are compared with lower-cased input, so an entry with a capital would never match. F1 to
// F10 are missing because ParseKeyName computes them from their number; F11 and F12 do not
// continue that run of scan codes and need entries.
constexpr TKeyName kKeyNames[] = {
    {"enter", kScanEnter, false},      {"return", kScanEnter, false},
    {"esc", kScanEsc, false},          {"escape", kScanEsc, false},
    {"tab", kScanTab, false},          {"backspace", kScanBackspace, false},
    {"bspace", kScanBackspace, false}, {"bs", kScanBackspace, false},
    {"space", kScanSpace, false},      {"up", kScanUp, true},
    {"down", kScanDown, true},         {"left", kScanLeft, true},
    {"right", kScanRight, true},       {"home", kScanHome, true},
    {"end", kScanEnd, true},           {"pgup", kScanPgUp, true},
    {"pageup", kScanPgUp, true},       {"pgdn", kScanPgDn, true},
    {"pagedown", kScanPgDn, true},     {"ins", kScanIns, true},
    {"insert", kScanIns, true},        {"del", kScanDel, true},
    {"delete", kScanDel, true},        {"f11", kScanF11, false},
    {"f12", kScanF12, false},
};

// Grey keys with Ctrl, as an enhanced BIOS numbers them.
uint8_t CtrlGreyScan(uint8_t scan) {
  // A key that is not listed keeps its own scan code.
  switch (scan) {
    case kScanHome: return 0x77;
    case kScanUp: return 0x8D;
    case kScanPgUp: return 0x84;
    case kScanLeft: return 0x73;
    case kScanRight: return 0x74;
    case kScanEnd: return 0x75;
    case kScanDown: return 0x91;
    case kScanPgDn: return 0x76;
    case kScanIns: return 0x92;
    case kScanDel: return 0x93;
    default: return scan;
  }
}

// The scan code goes into the high byte: 1Eh with 'a' (61h) gives 1E61h.
uint16_t Word(uint8_t scan, uint8_t ch) { return uint16_t(scan << 8 | ch); }

}  // namespace

uint8_t LayoutChar(int layout, bool shifted, uint8_t scan) {
  // The range check comes before scan - 1 is used as an index, so scan codes beyond the table,
  // such as those of the function keys, give 0 like a key without a character.
  if (layout < 0 || layout > 1 || scan < 1 || scan > kLayoutKeys) return 0;
  return kLayouts.Keys[layout][shifted ? 1 : 0][scan - 1];
}

bool IsLetterChar(uint8_t ch) {
  // The gap from B0h to DFh is the box-drawing block. 80h-AFh holds the capitals and the first
  // half of the small letters, E0h-F1h the second half and the last pair.
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= 0x80 && ch <= 0xAF) ||
         (ch >= 0xE0 && ch <= 0xF1);
}

bool FindKeyInLayout(uint8_t ch, int layout, bool caps, uint8_t& scan, bool& shift) {
  // 0 marks keys without a character, so looking it up would find Ctrl or Shift. On false, scan
  // and shift are left as they were.
  if (ch == 0) return false;
  // The whole layout is tried without Shift before any key is tried with it. Caps swaps the level
  // each pass reads: with Caps on, 'A' is found in the first pass on 1Eh with no Shift, while '1'
  // is found only in the second and needs Shift.
  for (int pass = 0; pass < 2; ++pass) {
    const bool withShift = pass == 1;
    for (uint8_t s = 1; s <= kLayoutKeys; ++s) {
      if (LayoutChar(layout, withShift != caps, s) == ch) {
        scan = s;
        shift = withShift;
        return true;
      }
    }
  }
  return false;
}

bool FindKeyForChar(uint8_t ch, uint8_t& scan, bool& shifted) {
  if (ch == 0) return false;
  // The order decides between duplicates. A full stop is on 34h in the Latin layout and on 35h in
  // the Russian one; the result is 34h. Only a character missing from both Latin levels gets a
  // Russian key.
  for (int layout = 0; layout < 2; ++layout) {
    for (int level = 0; level < 2; ++level) {
      for (uint8_t s = 1; s <= kLayoutKeys; ++s) {
        if (LayoutChar(layout, level == 1, s) == ch) {
          scan = s;
          shifted = level == 1;
          return true;
        }
      }
    }
  }
  return false;
}

// Code is written only on success. For example D1 84 starts with value 11h, then takes six bits
// from 84h: 11h shifted left by 6, with 04h, is 444h.
int DecodeUtf8(const uint8_t* text, size_t count, uint32_t& code) {
  if (count == 0) return 0;
  const uint8_t b = text[0];
  if (b < 0x80) {
    code = b;
    return 1;
  }
  int length;
  uint32_t value, minimum;
  // C0h and C1h could only start overlong forms, and bytes above F4h only codes past 10FFFFh, so
  // they are refused here together with stray continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, value = b & 0x1Fu, minimum = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, value = b & 0x0Fu, minimum = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, value = b & 0x07u, minimum = 0x10000;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // Bytes are checked in order, so a wrong byte gives -1 even when the text is also too short; 0
    // means that what is there could still be the start of a character.
    if (size_t(i) >= count) return 0;
    if ((text[i] & 0xC0) != 0x80) return -1;
    value = value << 6 | (text[i] & 0x3Fu);
  }
  // The minimum catches overlong forms: E0 80 80 has the right shape but yields 0, below the 800h
  // that three bytes must reach.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  code = value;
  return length;
}

bool StrokeForTextChar(uint8_t ch, TKeyStroke& stroke) {
  // These cases come before the hand-over to StrokeForControlByte because that function reads two
  // of them differently: 0Ah would be Ctrl+J and 08h Ctrl+H.
  switch (ch) {
    case 0x00: return false;
    case 0x0A:
    case 0x0D: stroke = KeyStroke(kScanEnter); return true;
    case 0x09: stroke = KeyStroke(kScanTab); return true;
    case 0x1B: stroke = KeyStroke(kScanEsc); return true;
    case 0x08: stroke = KeyStroke(kScanBackspace); return true;
    default: break;
  }
  if (ch < 0x20) return StrokeForControlByte(ch, stroke);
  stroke = CharStroke(ch);
  return true;
}

bool StrokeForControlByte(uint8_t byte, TKeyStroke& stroke) {
  switch (byte) {
    case 0x0D: stroke = KeyStroke(kScanEnter); return true;
    case 0x09: stroke = KeyStroke(kScanTab); return true;
    case 0x1B: stroke = KeyStroke(kScanEsc); return true;
    case 0x7F: stroke = KeyStroke(kScanBackspace); return true;
    case 0x1C: stroke = BreakStroke(); return true;
    case 0x00: stroke = KeyStroke(kScanSpace, kmCtrl); return true;
    case 0x1D: stroke = KeyStroke(LetterScan(']'), kmCtrl); return true;
    case 0x1E: stroke = KeyStroke(LetterScan('6'), kmCtrl); return true;
    case 0x1F: stroke = KeyStroke(LetterScan('-'), kmCtrl); return true;
    default: break;
  }
  // Enter and Tab lie inside this range and have returned above; otherwise they would come out as
  // Ctrl+M and Ctrl+I. 03h gives 'a' + 2, so Ctrl+C.
  if (byte >= 0x01 && byte <= 0x1A) {
    stroke = KeyStroke(LetterScan(char('a' + byte - 1)), kmCtrl);
    return true;
  }
  return false;
}

void TextToStrokes(const std::string& utf8, std::vector<TKeyStroke>& out) {
  const auto* text = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t pos = 0;
  bool afterCr = false;
  while (pos < utf8.size()) {
    uint32_t code = 0;
    const int n = DecodeUtf8(text + pos, utf8.size() - pos, code);
    // Only one byte is skipped, since the next may start a valid character. The skipped byte also
    // parts a CR from an LF, which then count as two line ends.
    if (n <= 0) {  // a stray or cut-off byte: skip it
      ++pos;
      afterCr = false;
      continue;
    }
    pos += size_t(n);
    uint8_t ch;
    TKeyStroke stroke;
    // Only an LF directly after a CR is swallowed, and the flag is cleared with it: CR LF LF gives
    // two Enters.
    if (code == 0x0A && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = code == 0x0D;
    // The order matters: ch has a value only once UnicodeToCp866 has succeeded, and stroke only
    // once StrokeForTextChar has.
    if (UnicodeToCp866(code, ch) && StrokeForTextChar(ch, stroke)) out.push_back(stroke);
  }
}

bool ParseKeyName(const std::string& name, TKeyStroke& stroke, std::string& error) {
  static constexpr struct {
    const char* Prefix;
    uint8_t Modifier;
  } kPrefixes[] = {{"shift+", kmShift}, {"ctrl+", kmCtrl}, {"alt+", kmAlt}};
  std::string rest = name;
  uint8_t modifiers = 0;
  // Repeats until a full pass strips nothing, so prefixes may come in any order and repeat.
  // "Ctrl+Shift+a" loses Ctrl+ in the first pass and Shift+ in the second.
  for (bool found = true; found;) {
    found = false;
    for (const auto& p : kPrefixes) {
      const std::string prefix = p.Prefix;
      // The size must be greater, not equal, so that something is left to name the key: "ctrl++"
      // is Ctrl with the plus key, while "ctrl+" alone ends as an unknown name.
      if (rest.size() > prefix.size() && LowerAscii(rest.substr(0, prefix.size())) == prefix) {
        modifiers |= p.Modifier;
        rest = rest.substr(prefix.size());
        found = true;
      }
    }
  }
  const std::string lower = LowerAscii(rest);
  if (lower == "break") {
    if ((modifiers & ~kmCtrl) != 0) {
      error = "Break takes no modifier but Ctrl: \"" + name + "\"";
      return false;
    }
    stroke = BreakStroke();
    return true;
  }
  for (const TKeyName& k : kKeyNames) {
    if (lower == k.Name) {
      stroke = KeyStroke(k.Scan, modifiers, k.Grey);
      return true;
    }
  }
  if (lower.size() >= 2 && lower[0] == 'f' && lower.find_first_not_of("0123456789", 1) == std::string::npos &&
      lower.size() <= 3) {
    // At most two digits get here, so stoi cannot overflow or throw. Numbers outside 1 to 10 fall
    // through and are refused further down.
    const int n = std::stoi(lower.substr(1));
    if (n >= 1 && n <= 10) {
      stroke = KeyStroke(uint8_t(kScanF1 + n - 1), modifiers);
      return true;
    }
  }
  uint32_t code = 0;
  const auto* text = reinterpret_cast<const uint8_t*>(rest.data());
  uint8_t ch = 0;
  // The name must be exactly one character. It is taken from rest, not lower, so that "A" types a
  // capital. The empty check is needed because DecodeUtf8 returns 0 for no bytes, which would
  // equal the size.
  if (DecodeUtf8(text, rest.size(), code) == int(rest.size()) && !rest.empty() && UnicodeToCp866(code, ch) &&
      ch >= 0x20) {
    if (modifiers == 0) {
      stroke = CharStroke(ch);
      return true;
    }
    uint8_t scan;
    bool shifted;
    // So "ctrl+A" is Ctrl with 1Eh and no Shift, while "ctrl+!" becomes Ctrl+Shift with 02h.
    if (FindKeyForChar(ch, scan, shifted)) {
      // With a modifier the letter names its key; other characters keep the level they sit on.
      if (shifted && !IsLetterChar(ch)) modifiers |= kmShift;
      stroke = KeyStroke(scan, modifiers);
      return true;
    }
  }
  error = "unknown key name \"" + name + "\"";
  return false;
}

// When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift, which the order of the
// tests below keeps up. Characters come from the Latin layout whichever one is active.
uint16_t BiosKeyWord(uint8_t scan, bool grey, uint8_t modifiers, bool caps) {
  const bool shift = modifiers & kmShift, ctrl = modifiers & kmCtrl, alt = modifiers & kmAlt;
  if (grey) {
    if (alt) return Word(uint8_t(scan + 0x50), 0);
    if (ctrl) return Word(CtrlGreyScan(scan), 0xE0);
    return Word(scan, 0xE0);
  }
  if (scan >= kScanF1 && scan <= kScanF10) {
    // For F1, scan code 3Bh, these give 68h with Alt, 5Eh with Ctrl and 54h with Shift; the other
    // nine keys follow in step.
    if (alt) return Word(uint8_t(scan + 0x2D), 0);
    if (ctrl) return Word(uint8_t(scan + 0x23), 0);
    if (shift) return Word(uint8_t(scan + 0x19), 0);
    return Word(scan, 0);
  }
  if (scan == kScanF11 || scan == kScanF12) {
    const uint8_t base = uint8_t(scan == kScanF11 ? 0x85 : 0x86);
    // The codes of the two keys alternate, hence steps of 2: F11 is 85h, 87h, 89h and 8Bh for
    // plain, Shift, Ctrl and Alt, and F12 is one above each.
    return Word(uint8_t(base + (alt ? 6 : ctrl ? 4 : shift ? 2 : 0)), 0);
  }
  // These keys have entries in the layout table too, so they must be settled before the lookup.
  // Otherwise Ctrl+Enter would reach the Ctrl switch below and buffer nothing.
  switch (scan) {
    case kScanTab: return alt ? Word(0xA5, 0) : ctrl ? Word(0x94, 0) : shift ? Word(kScanTab, 0) : Word(kScanTab, 0x09);
    case kScanEnter: return Word(kScanEnter, alt ? 0 : ctrl ? 0x0A : 0x0D);
    case kScanBackspace: return Word(kScanBackspace, alt ? 0 : ctrl ? 0x7F : 0x08);
    case kScanEsc: return Word(kScanEsc, alt ? 0 : 0x1B);
    case kScanSpace: return Word(kScanSpace, ' ');
    default: break;
  }
  const uint8_t plain = LayoutChar(0, false, scan);
  if (plain == 0) return Word(scan, 0);
  if (alt) {
    // 1 (02h) becomes 78h and = (0Dh) becomes 83h.
    if (scan >= 0x02 && scan <= 0x0D) return Word(uint8_t(scan + 0x76), 0);  // digits, - and =
    return Word(scan, 0);
  }
  if (ctrl) {
    if (plain >= 'a' && plain <= 'z') return Word(scan, uint8_t(plain - 'a' + 1));
    switch (plain) {
      case '[': return Word(scan, 0x1B);
      case ']': return Word(scan, 0x1D);
      case '\\': return Word(scan, 0x1C);
      case '-': return Word(scan, 0x1F);
      // The character is 0 but the scan code is not, so the word is 0300h and stays distinct from
      // the 0 that means no key word.
      case '2': return Word(scan, 0x00);
      case '6': return Word(scan, 0x1E);
      default: return 0;  // a BIOS buffers nothing for Ctrl with this key
    }
  }
  // Caps counts for letters only, unlike in FindKeyInLayout: with Caps on, the 1 key still gives
  // '1'. Shift and Caps together cancel out on a letter.
  const bool letter = IsLetterChar(plain);
  return Word(scan, LayoutChar(0, shift != (caps && letter), scan));
}

// Break and Key strokes name their keys and ignore the layout. A Char stroke has to find a key
// that types it under the given Caps state and layout, so stale arguments would type a different
// character.
TKeyBurst SynthesizeStroke(const TKeyStroke& stroke, bool caps, bool russian) {
  TKeyBurst burst;
  std::vector<uint8_t>& b = burst.Bytes;
  switch (stroke.Kind) {
    case TStrokeKind::Break:
      // Ctrl is held around the E0h-prefixed press and release of Scroll Lock. BiosWord keeps its
      // 0, so no key word goes with a break.
      b = {kScanCtrl,
           kScanPrefixE0,
           kScanScrollLock,
           kScanPrefixE0,
           uint8_t(kScanScrollLock | kScanReleaseBit),
           uint8_t(kScanCtrl | kScanReleaseBit)};
      return burst;
    case TStrokeKind::Key: {
      const uint8_t m = stroke.Modifiers;
      // Shift goes down before Ctrl: a Shift press while Ctrl is held would switch the layout.
      if (m & kmShift) b.push_back(kScanLeftShift);
      if (m & kmAlt) b.push_back(kScanAlt);
      if (m & kmCtrl) b.push_back(kScanCtrl);
      if (stroke.Grey) b.push_back(kScanPrefixE0);
      b.push_back(stroke.Scan);
      // The release code needs its own E0h prefix. The modifiers are then released in the reverse
      // order of their presses.
      if (stroke.Grey) b.push_back(kScanPrefixE0);
      b.push_back(uint8_t(stroke.Scan | kScanReleaseBit));
      if (m & kmCtrl) b.push_back(uint8_t(kScanCtrl | kScanReleaseBit));
      if (m & kmAlt) b.push_back(uint8_t(kScanAlt | kScanReleaseBit));
      if (m & kmShift) b.push_back(uint8_t(kScanLeftShift | kScanReleaseBit));
      burst.BiosWord = BiosKeyWord(stroke.Scan, stroke.Grey, m, caps);
      return burst;
    }
    case TStrokeKind::Char: break;
  }
  const uint8_t ch = stroke.Char;
  const int layout = russian ? 1 : 0;
  uint8_t scan = 0;
  bool shift = false;
  bool toggle = false;
  // The active layout is tried first, so a character both layouts have causes no switch.
  if (!FindKeyInLayout(ch, layout, caps, scan, shift)) {
    if (!FindKeyInLayout(ch, 1 - layout, caps, scan, shift)) {
      // Bytes stays empty. A box-drawing C4h, for example, travels only as the key word 00C4h.
      burst.BiosWord = ch;  // scan code 0: the character alone
      return burst;
    }
    toggle = true;
  }
  // Ctrl goes down first because it is the Shift press under Ctrl that switches. Both are up again
  // before the key, which would otherwise arrive as a Ctrl combination. The layout is not switched
  // back, so the next call needs the new value of russian.
  if (toggle)
    b = {kScanCtrl, kScanLeftShift, uint8_t(kScanLeftShift | kScanReleaseBit), uint8_t(kScanCtrl | kScanReleaseBit)};
  if (shift) b.push_back(kScanLeftShift);
  b.push_back(scan);
  b.push_back(uint8_t(scan | kScanReleaseBit));
  if (shift) b.push_back(uint8_t(kScanLeftShift | kScanReleaseBit));
  // Built from the character itself, since BiosKeyWord knows only Latin characters: E4h on key 1Eh
  // gives 1EE4h.
  burst.BiosWord = Word(scan, ch);
  return burst;
}

void TLayoutMirror::Track(uint8_t byte) {
  // Extended still describes the byte before this one, so a Shift code after E0h, which is no real
  // Shift press, toggles nothing. The bytes 1Dh 2Ah AAh 9Dh toggle once, at 2Ah.
  if (!Extended && (byte == kScanLeftShift || byte == kScanRightShift) && (LeftCtrl || RightCtrl)) Russian_ = !Russian_;
  if (byte == kScanCtrl) (Extended ? RightCtrl : LeftCtrl) = true;
  if (byte == uint8_t(kScanCtrl | kScanReleaseBit)) (Extended ? RightCtrl : LeftCtrl) = false;
  // Must come last, as the lines above need the old value. A prefix covers just the next byte: any
  // byte but E0h clears it.
  Extended = byte == kScanPrefixE0;
}

}  // namespace host

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/console/input_atoms.h"

#include "host/cp866.h"

namespace host {

// The characters of the keys 01h..39h by layout (0 Latin, 1 Russian in code page 866), shift
// level and scan code, the same table the program's keyboard handler uses: the synthesizer
// has to pick the key the program will read as the wanted character. 0 outside the table.
uint8_t LayoutChar(int layout, bool shifted, uint8_t scan);

// The key that types Ch in Layout with Caps Lock as given: its scan code and whether Shift
// has to be held (Caps inverts the shift level of every key). Keys that need no Shift win.
bool FindKeyInLayout(uint8_t ch, int layout, bool caps, uint8_t& scan, bool& shift);
// The key that carries Ch in either layout (Latin first, lower level first), for Ctrl and Alt
// combinations, which the program matches by scan code whatever the layout.
bool FindKeyForChar(uint8_t ch, uint8_t& scan, bool& shifted);
// Latin or Cyrillic letter (Shift only changes its case).
bool IsLetterChar(uint8_t ch);

// One UTF-8 character at Text: the bytes it takes (Code set), 0 when Text ends inside it, -1
// when the first byte starts no valid character (overlong forms and surrogates included).
int DecodeUtf8(const uint8_t* text, size_t count, uint32_t& code);

// The stroke that types a character of text: CR and LF are Enter, Tab, Esc and Backspace
// their keys, the other control codes Ctrl with their letter. False for NUL.
bool StrokeForTextChar(uint8_t ch, TKeyStroke& stroke);
// The stroke a control byte from a raw-mode terminal stands for: 0Dh Enter, 09h Tab, 1Bh Esc,
// 7Fh Backspace, 1Ch (Ctrl+\, ISIG off) Ctrl+Break, 01h-1Ah Ctrl+letter (08h is Ctrl+H),
// 00h Ctrl+Space, 1Dh-1Fh Ctrl+], Ctrl+6, Ctrl+-.
bool StrokeForControlByte(uint8_t byte, TKeyStroke& stroke);
// Text in UTF-8 as strokes; CR LF counts once; characters outside code page 866 are dropped.
void TextToStrokes(const std::string& utf8, std::vector<TKeyStroke>& out);

// A key by name (see InjectKey in input.h).
bool ParseKeyName(const std::string& name, TKeyStroke& stroke, std::string& error);

// What the keyboard sends for one stroke, given the Caps Lock state the program keeps and its
// active layout: the scan-code bytes for the program's handler (empty: the BIOS key buffer
// only, for characters neither layout has), and the key word a BIOS would buffer for it
// (0: none).
struct TKeyBurst {
  std::vector<uint8_t> Bytes;
  uint16_t BiosWord = 0;
};
TKeyBurst SynthesizeStroke(const TKeyStroke& stroke, bool caps, bool russian);
// An enhanced BIOS's key word for a key with modifiers (scan high, character low).
uint16_t BiosKeyWord(uint8_t scan, bool grey, uint8_t modifiers, bool caps);

// The program's layout bit followed byte by byte: a Shift press while either Ctrl is held
// toggles it, as the program's handler does. Exact, since the host sends every byte.
class TLayoutMirror {
 public:
  void Track(uint8_t byte);
  bool Russian() const { return Russian_; }

 private:
  bool Russian_ = false;
  bool Extended = false;
  bool LeftCtrl = false;
  bool RightCtrl = false;
};

}  // namespace host

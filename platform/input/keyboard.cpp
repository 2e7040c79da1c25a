#include "platform/input/keyboard.h"

#include "platform/cpu.h"
#include "platform/dos/realmode.h"
#include "platform/text/cp866.h"

uint8_t ShiftState = 0;
uint16_t KeyHeldState = 0;
TEventRecord KeyBuffer[kKeyBufferSize];
uint32_t KeyBufferCount = 0;
uint16_t LastScanCode = 0;
bool ExtendedKeyPrefix = false;
uint8_t PauseBytesLeft = 0;
bool CtrlAltDelPressed = false;
volatile bool UserBreak = false;
bool KeyHandlerBusy = false;

void KeyLayoutRowHasWrongLength();  // never defined: reaching it stops the compilation

namespace {

// One layout row of 57 keys (scan codes 01h..39h), kept as UTF-8 text. The last key is Space;
// after it the conversion leaves only NUL padding.
template <size_t N>
consteval void PutLayoutRow(uint8_t (&Row)[kLayoutKeys], const TCp866Literal<N>& Text) {
  if (N <= kLayoutKeys || Text.Bytes[kLayoutKeys - 1] != ' ') KeyLayoutRowHasWrongLength();
  for (size_t i = kLayoutKeys; i < N; ++i)
    if (Text.Bytes[i] != 0) KeyLayoutRowHasWrongLength();
  for (int i = 0; i < kLayoutKeys; ++i) Row[i] = uint8_t(Text.Bytes[i]);
}

struct TLayoutTable {
  uint8_t Keys[2][2][kLayoutKeys];
};

consteval TLayoutTable BuildKeyLayouts() {
  TLayoutTable t{};
  // Esc, digits, - =, Backspace, Tab, the Q row, Enter, Ctrl, the A row, left Shift, \, the Z
  // row, right Shift, keypad *, Alt, Space.
  PutLayoutRow(t.Keys[0][0], Cp866Literal<"\x1B"
                                          "1234567890-=\b\tqwertyuiop[]\r"
                                          "\0"
                                          "asdfghjkl;'`"
                                          "\0"
                                          "\\zxcvbnm,./"
                                          "\0\0\0"
                                          " ">);
  PutLayoutRow(t.Keys[0][1], Cp866Literal<"\x1B"
                                          "!@#$%^&*()_+\b\tQWERTYUIOP{}\r"
                                          "\0"
                                          "ASDFGHJKL:\"~"
                                          "\0"
                                          "|ZXCVBNM<>?"
                                          "\0\0\0"
                                          " ">);
  PutLayoutRow(t.Keys[1][0], Cp866Literal<"\x1B"
                                          "1234567890-=\b\tйцукенгшщзхъ\r"
                                          "\0"
                                          "фывапролджэё"
                                          "\0"
                                          "\\ячсмитьбю."
                                          "\0\0\0"
                                          " ">);
  PutLayoutRow(t.Keys[1][1], Cp866Literal<"\x1B"
                                          "!\"№;%:?*()_+\b\tЙЦУКЕНГШЩЗХЪ\r"
                                          "\0"
                                          "ФЫВАПРОЛДЖЭЁ"
                                          "\0"
                                          "/ЯЧСМИТЬБЮ,"
                                          "\0\0\0"
                                          " ">);
  return t;
}

constexpr TLayoutTable Layouts = BuildKeyLayouts();

constexpr uint8_t kPrefixExtended = 0xE0;
constexpr uint8_t kPrefixPause = 0xE1;
constexpr uint8_t kReleaseBit = 0x80;

uint8_t* BiosShiftFlags() { return RealModePointer(0x0040, 0x0017); }

// The first byte of the intra-application area: the virtual PC keeps 1 there while it sends
// the scan codes of a keystroke that came from pasted text.
uint8_t* PastedKeyMark() { return RealModePointer(0x0040, 0x00F0); }

// A held bit that a press sets once and its release clears, so that the typematic repeat of a
// held lock key toggles its lock only once.
void TrackLockKey(uint8_t s, uint8_t press, uint16_t held, uint8_t lock) {
  if (s == press && (KeyHeldState & held) == 0) {
    KeyHeldState = uint16_t(KeyHeldState | held);
    ShiftState = uint8_t(ShiftState ^ lock);
    WriteBiosShiftFlags();
  } else if (s == uint8_t(press | kReleaseBit)) {
    KeyHeldState = uint16_t(KeyHeldState & ~held);
  }
}

void TrackShiftKey(uint8_t s, uint8_t press, uint8_t bit) {
  if (s == press) {
    if (ShiftState & ksCtrl) KeyHeldState ^= khRussianLayout;
    ShiftState = uint8_t(ShiftState | bit);
    WriteBiosShiftFlags();
  } else if (s == uint8_t(press | kReleaseBit)) {
    ShiftState = uint8_t(ShiftState & ~bit);
    WriteBiosShiftFlags();
  }
}

void TrackHeldKey(uint8_t s, uint8_t press, uint16_t left, uint16_t right) {
  const uint16_t bit = ExtendedKeyPrefix ? right : left;
  if (s == press) KeyHeldState = uint16_t(KeyHeldState | bit);
  else if (s == uint8_t(press | kReleaseBit)) KeyHeldState = uint16_t(KeyHeldState & ~bit);
}

void SetShiftBit(uint8_t bit, bool on) {
  const uint8_t next = uint8_t(on ? ShiftState | bit : ShiftState & ~bit);
  if (next == ShiftState) return;
  ShiftState = next;
  WriteBiosShiftFlags();
}

uint8_t EventShiftBits(uint8_t shift) {
  shift &= 0x0F;
  if (shift & ksShift) shift |= ksShift;
  return shift;
}

}  // namespace

const TKeyLayouts& KeyLayouts = Layouts.Keys;

uint8_t KeyChar(uint8_t ScanCode) {
  if (ScanCode < 0x01 || ScanCode > kLayoutKeys) return 0;
  const int layout = (KeyHeldState & khRussianLayout) ? 1 : 0;
  const int shifted = ((ShiftState & ksShift) != 0) != ((ShiftState & ksCapsLock) != 0) ? 1 : 0;
  return KeyLayouts[layout][shifted][ScanCode - 1];
}

uint8_t ScanCodeForChar(uint8_t Char) {
  // A 0 entry is a key without a character (Ctrl, Shift, Alt), not a key that gives NUL: a hot
  // letter that is missing must match no key rather than Ctrl.
  if (Char == 0) return 0;
  for (int layout = 0; layout < 2; ++layout) {
    for (int shifted = 0; shifted < 2; ++shifted) {
      for (int i = 0; i < kLayoutKeys; ++i) {
        if (KeyLayouts[layout][shifted][i] == Char) return uint8_t(i + 1);
      }
    }
  }
  return 0;
}

uint8_t ReadBiosShiftFlags() { return *BiosShiftFlags(); }

void WriteBiosShiftFlags() { *BiosShiftFlags() = ShiftState; }

bool ReadBiosKey(uint16_t& Key) {
  TRealModeRegs regs{};
  regs.EAX = 0x0100;
  if (!ProtModeInt(0x16, regs) || (regs.Flags & rmfZero) != 0) return false;
  regs = TRealModeRegs{};
  regs.EAX = 0x0000;
  if (!ProtModeInt(0x16, regs)) return false;
  Key = regs.AX();
  return true;
}

void TrackKeyState(uint8_t ScanByte) {
  const uint8_t s = ScanByte;
  LastScanCode = uint16_t(s << 8 | (ShiftState & 0x0F));

  // The Pause key sends E1h 1Dh 45h E1h 9Dh C5h: the two bytes after each E1h belong to it and
  // are neither Ctrl nor Num Lock.
  if (PauseBytesLeft > 0) {
    --PauseBytesLeft;
    ExtendedKeyPrefix = false;
    return;
  }
  if (s == kPrefixPause) {
    PauseBytesLeft = 2;
    ExtendedKeyPrefix = false;
    return;
  }

  if (s == 0x53 && (ShiftState & ksCtrl) && (ShiftState & ksAlt)) CtrlAltDelPressed = true;
  if (ExtendedKeyPrefix && s == 0x46) {
    UserBreak = true;
    KeyBufferCount = 0;
  }
  TrackLockKey(s, 0x46, khScrollLock, ksScrollLock);
  TrackLockKey(s, 0x45, khNumLock, ksNumLock);
  TrackLockKey(s, 0x3A, khCapsLock, ksCapsLock);
  if (!ExtendedKeyPrefix) {
    TrackShiftKey(s, 0x2A, ksLeftShift);
    TrackShiftKey(s, 0x36, ksRightShift);
  }
  TrackHeldKey(s, 0x1D, khLeftCtrl, khRightCtrl);
  TrackHeldKey(s, 0x38, khLeftAlt, khRightAlt);
  SetShiftBit(ksCtrl, (KeyHeldState & (khLeftCtrl | khRightCtrl)) != 0);
  SetShiftBit(ksAlt, (KeyHeldState & (khLeftAlt | khRightAlt)) != 0);
  ExtendedKeyPrefix = s == kPrefixExtended;
}

void QueueKeyEvent() {
  // The main line ends the program at its next event fetch (EndOnCtrlAltDel).
  if (CtrlAltDelPressed) return;
  const uint8_t s = uint8_t(LastScanCode >> 8);
  const uint8_t shift = EventShiftBits(uint8_t(LastScanCode));
  if (KeyBufferCount >= uint32_t(kKeyBufferSize) || KeyHandlerBusy) return;
  KeyHandlerBusy = true;
  if (s != 0x2A && s != 0x36) {
    TEventRecord& e = KeyBuffer[KeyBufferCount];
    e = TEventRecord{};
    e.Kind = (s & kReleaseBit) ? ekKeyUp : ekKeyDown;
    const uint8_t scan = uint8_t(s & ~kReleaseBit);
    e.Key.ShiftState = shift;
    e.Key.ScanCode = scan;
    e.Key.Char = KeyChar(scan);
    if (*PastedKeyMark() != 0) e.Key.Flags = kfPasted;
    ++KeyBufferCount;
  }
  KeyHandlerBusy = false;
}

void ReadKeyEvent(TEventRecord& Event) {
  EndOnCtrlAltDel();
  uint16_t key = 0;
  if (KeyBufferCount == 0 && ReadBiosKey(key)) {
    ShiftState = ReadBiosShiftFlags();
    const uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
    Event = TEventRecord{};
    Event.Kind = ekKeyDown;
    Event.Key.ShiftState = EventShiftBits(ShiftState);
    Event.Key.ScanCode = scan;
    Event.Key.Char = ch != 0 ? ch : KeyChar(scan);
    // The release comes with the next read. Should the handler have queued bytes meanwhile,
    // they stay behind it.
    const bool state = SaveInterruptState();
    if (KeyBufferCount < uint32_t(kKeyBufferSize)) {
      for (uint32_t i = KeyBufferCount; i > 0; --i) KeyBuffer[i] = KeyBuffer[i - 1];
      KeyBuffer[0] = Event;
      KeyBuffer[0].Kind = ekKeyUp;
      ++KeyBufferCount;
    }
    RestoreInterruptState(state);
    return;
  }
  // The handler appends and empties the buffer: the take-out must not interleave with it.
  const bool state = SaveInterruptState();
  if (KeyBufferCount > 0) {
    Event = KeyBuffer[0];
    --KeyBufferCount;
    for (uint32_t i = 0; i < KeyBufferCount; ++i) KeyBuffer[i] = KeyBuffer[i + 1];
  } else {
    Event = TEventRecord{};
  }
  RestoreInterruptState(state);
}

void EndOnCtrlAltDel() {
  if (!CtrlAltDelPressed) return;
  CtrlAltDelPressed = false;
  EndProgram(kCtrlAltDelExitCode);
}

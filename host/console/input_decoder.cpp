#include "host/console/input_decoder.h"

#include <algorithm>
#include <cstring>

#include "host/console/input_keys.h"

namespace host {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxSequence = 64;  // longer "sequences" are garbage, not something to wait for
constexpr int kMaxParameter = 0x10FFFF;
constexpr uint8_t kPasteEnd[] = {kEsc, '[', '2', '0', '1', '~'};

void PushStroke(std::vector<TTerminalInput>& out, const TKeyStroke& stroke) {
  TTerminalInput in;
  in.Stroke = stroke;
  out.push_back(in);
}

void PushMouse(std::vector<TTerminalInput>& out, TMouseAtomKind action, uint8_t button, int column, int row) {
  TTerminalInput in;
  in.IsMouse = true;
  in.Mouse = {action, button, column, row};
  out.push_back(in);
}

// Alt (or Ctrl+Alt) with the key of a character or a control byte.
bool AltStroke(uint8_t ch, TKeyStroke& stroke) {
  if (ch < 0x20 || ch == 0x7F) {
    if (!StrokeForControlByte(ch, stroke) || stroke.Kind != TStrokeKind::Key) return false;
    stroke.Modifiers |= kmAlt;
    return true;
  }
  uint8_t scan;
  bool shifted;
  if (!FindKeyForChar(ch, scan, shifted)) return false;
  // A letter's case with Alt says more about the terminal's Caps Lock than about Shift.
  stroke = KeyStroke(scan, uint8_t(kmAlt | (shifted && !IsLetterChar(ch) ? kmShift : 0)));
  return true;
}

// The key of a Unicode code point with modifiers (modifyOtherKeys and CSI u).
void CodeKey(int code, uint8_t mods, std::vector<TTerminalInput>& out) {
  switch (code) {
    case 13: PushStroke(out, KeyStroke(kScanEnter, mods)); return;
    case 9: PushStroke(out, KeyStroke(kScanTab, mods)); return;
    case 27: PushStroke(out, KeyStroke(kScanEsc, mods)); return;
    case 8:
    case 127: PushStroke(out, KeyStroke(kScanBackspace, mods)); return;
    case 32: PushStroke(out, KeyStroke(kScanSpace, mods)); return;
    default: break;
  }
  uint8_t ch;
  if (code < 0x20 || !UnicodeToCp866(uint32_t(code), ch) || ch < 0x20) return;
  uint8_t scan;
  bool shifted;
  if (mods & (kmCtrl | kmAlt)) {
    if (!FindKeyForChar(ch, scan, shifted)) return;
    if (shifted && !IsLetterChar(ch)) mods |= kmShift;
    PushStroke(out, KeyStroke(scan, mods));
    return;
  }
  if (mods & kmShift) {
    // The base character with Shift: the shifted character of its key.
    for (int layout = 0; layout < 2; ++layout) {
      bool shift;
      if (FindKeyInLayout(ch, layout, false, scan, shift) && !shift) {
        ch = LayoutChar(layout, true, scan);
        break;
      }
    }
  }
  PushStroke(out, CharStroke(ch));
}

// "CSI n ~" keys.
bool TildeKey(int n, uint8_t& scan, bool& grey) {
  grey = n >= 1 && n <= 8;
  switch (n) {
    case 1:
    case 7: scan = kScanHome; return true;
    case 2: scan = kScanIns; return true;
    case 3: scan = kScanDel; return true;
    case 4:
    case 8: scan = kScanEnd; return true;
    case 5: scan = kScanPgUp; return true;
    case 6: scan = kScanPgDn; return true;
    case 23: scan = kScanF11; return true;
    case 24: scan = kScanF12; return true;
    default: break;
  }
  if (n >= 11 && n <= 15) {
    scan = uint8_t(kScanF1 + n - 11);
    return true;
  }
  if (n >= 17 && n <= 21) {
    scan = uint8_t(kScanF1 + 5 + n - 17);
    return true;
  }
  return false;
}

// The grey key or F1-F4 of a final letter (CSI and SS3).
bool LetterKey(uint8_t final, uint8_t& scan, bool& grey) {
  grey = true;
  switch (final) {
    case 'A': scan = kScanUp; return true;
    case 'B': scan = kScanDown; return true;
    case 'C': scan = kScanRight; return true;
    case 'D': scan = kScanLeft; return true;
    case 'H': scan = kScanHome; return true;
    case 'F': scan = kScanEnd; return true;
    default: break;
  }
  grey = false;
  if (final >= 'P' && final <= 'S') {
    scan = uint8_t(kScanF1 + final - 'P');
    return true;
  }
  return false;
}

// "CSI [marker] parameters [intermediates] final", taken apart once for every reader of it.
struct TCsiSequence {
  uint8_t Marker = 0;       // '<', '=', '>' or '?'; 0 for none
  std::vector<int> Params;  // -1 for an empty one; none when there were no parameter bytes
  uint8_t Final = 0;

  int Param(size_t index) const { return index < Params.size() ? Params[index] : -1; }
  // xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl); the higher bits (Meta or Super,
  // the lock states of the kitty form) are not keys a PC has.
  uint8_t Modifiers(size_t index) const {
    const int v = Param(index) > 0 ? Param(index) : 1;
    const int bits = v - 1;
    return uint8_t(((bits & 1) ? kmShift : 0) | ((bits & 2) ? kmAlt : 0) | ((bits & 4) ? kmCtrl : 0));
  }
};

enum class TCsiScan : uint8_t { Complete, Waiting, Dropped };

// The CSI sequence at Pos (Esc [ there): Complete with Seq filled and End past the final byte;
// Waiting while the buffer ends inside it; Dropped for garbage, End where decoding goes on.
TCsiScan ScanCsi(const std::vector<uint8_t>& buffer, size_t pos, TCsiSequence& seq, size_t& end) {
  const size_t size = buffer.size();
  size_t i = pos + 2;
  if (i < size && std::strchr("<=>?", buffer[i]) != nullptr && buffer[i] != 0) seq.Marker = buffer[i++];
  const size_t paramStart = i;
  while (i < size && buffer[i] >= 0x30 && buffer[i] <= 0x3F) ++i;
  const size_t paramEnd = i;
  while (i < size && buffer[i] >= 0x20 && buffer[i] <= 0x2F) ++i;
  if (i >= size) {
    if (size - pos <= kMaxSequence) return TCsiScan::Waiting;
    end = size;
    return TCsiScan::Dropped;
  }
  seq.Final = buffer[i];
  if (seq.Final < 0x40 || seq.Final > 0x7E) {  // broken: drop what came before the stray byte
    end = i;
    return TCsiScan::Dropped;
  }
  end = i + 1;
  int value = -1;
  bool sub = false;  // after ':' (kitty's alternate codes): ignored
  for (size_t k = paramStart; k < paramEnd; ++k) {
    const uint8_t c = buffer[k];
    if (c == ';') {
      seq.Params.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = std::min(kMaxParameter, (value < 0 ? 0 : value) * 10 + (c - '0'));
    }
  }
  if (paramEnd > paramStart) seq.Params.push_back(value);
  return TCsiScan::Complete;
}

// A CSI key: the cursor and editing keys, F1-F12 with xterm modifiers, modifyOtherKeys and
// CSI u. The start of a paste is the caller's.
void CsiKey(const TCsiSequence& seq, std::vector<TTerminalInput>& out) {
  const uint8_t mods = seq.Modifiers(1);
  uint8_t scan;
  bool grey;
  switch (seq.Final) {
    case '~': {
      const int n = seq.Param(0);
      if (n == 27) CodeKey(seq.Param(2), mods, out);
      else if (TildeKey(n, scan, grey)) PushStroke(out, KeyStroke(scan, mods, grey));
      return;
    }
    case 'u': CodeKey(seq.Param(0), mods, out); return;
    case 'Z': PushStroke(out, KeyStroke(kScanTab, uint8_t(mods | kmShift))); return;
    case 'R':
      if (seq.Param(0) > 1) return;  // a cursor position report, not F3
      [[fallthrough]];
    default:
      if (LetterKey(seq.Final, scan, grey)) PushStroke(out, KeyStroke(scan, mods, grey));
      return;
  }
}

// An SS3 key: F1-F4 and the cursor keys in application mode.
void Ss3Key(uint8_t final, std::vector<TTerminalInput>& out) {
  uint8_t scan;
  bool grey;
  if (LetterKey(final, scan, grey)) PushStroke(out, KeyStroke(scan, 0, grey));
  else if (final == 'M') PushStroke(out, KeyStroke(kScanEnter));
}

// "CSI < b;x;y M" (press, move) and "... m" (release), 1-based cells.
void SgrMouse(const TCsiSequence& seq, std::vector<TTerminalInput>& out) {
  const std::vector<int>& p = seq.Params;
  if (p.size() < 3 || p[0] < 0 || p[1] < 1 || p[2] < 1) return;
  const int b = p[0];
  if (b & 64) return;                                   // the wheel: int 33h has none
  static constexpr uint8_t kButtons[4] = {1, 4, 2, 0};  // left, middle, right, none
  const uint8_t button = kButtons[b & 3];
  const int column = p[1] - 1, row = p[2] - 1;
  if (seq.Final == 'm') {
    if (button != 0) PushMouse(out, TMouseAtomKind::Release, button, column, row);
  } else if (b & 32) {
    PushMouse(out, TMouseAtomKind::Move, 0, column, row);
  } else if (button != 0) {
    PushMouse(out, TMouseAtomKind::Press, button, column, row);
  }
}

// A terminal without SGR reports: CSI M and three bytes at At, each value + 32. Taken whole,
// or its bytes would be typed as text; false until all three are there.
bool OldMouse(const std::vector<uint8_t>& buffer, size_t at, size_t& pos, std::vector<TTerminalInput>& out) {
  if (at + 2 >= buffer.size()) return false;
  const int b = buffer[at] - 32, column = buffer[at + 1] - 33, row = buffer[at + 2] - 33;
  pos = at + 3;
  if (b < 0 || column < 0 || row < 0 || (b & 64)) return true;
  static constexpr uint8_t kButtons[3] = {1, 4, 2};
  if (b & 32) PushMouse(out, TMouseAtomKind::Move, 0, column, row);
  else if ((b & 3) == 3) PushMouse(out, TMouseAtomKind::Release, 7, column, row);  // which one it does not say
  else PushMouse(out, TMouseAtomKind::Press, kButtons[b & 3], column, row);
  return true;
}

// One UTF-8 character typed or pasted: its key, or nothing when code page 866 lacks it. False
// when the character is not complete yet; a byte that starts no character is skipped.
bool DecodeTypedChar(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out) {
  uint32_t code = 0;
  const int n = DecodeUtf8(buffer.data() + pos, buffer.size() - pos, code);
  if (n == 0) return false;
  if (n < 0) {
    ++pos;
    return true;
  }
  pos += size_t(n);
  uint8_t ch;
  if (UnicodeToCp866(code, ch)) PushStroke(out, CharStroke(ch));
  return true;
}

}  // namespace

void TTerminalDecoder::Feed(const uint8_t* bytes, size_t count, uint64_t nowNs, std::vector<TTerminalInput>& out) {
  Flush(nowNs, false, out);
  const bool continuing = !Held.empty();
  std::vector<uint8_t> buffer;
  buffer.swap(Held);
  buffer.insert(buffer.end(), bytes, bytes + count);
  size_t pos = 0;
  while (pos < buffer.size()) {
    const size_t start = pos;
    if (!DecodeOne(buffer, pos, out)) {
      Held.assign(buffer.begin() + long(start), buffer.end());
      if (!(continuing && start == 0)) HeldSince = nowNs;
      return;
    }
  }
}

void TTerminalDecoder::Flush(uint64_t nowNs, bool force, std::vector<TTerminalInput>& out) {
  if (Held.empty() || (!force && nowNs - HeldSince < HoldNs())) return;
  if (InPaste) {
    // An end marker cut for good: the paste is over, or every later key would arrive as text.
    if (Held[0] == kEsc) InPaste = false;
  } else if (Held[0] == kEsc) {
    TKeyStroke stroke;
    if (Held.size() == 1) {
      PushStroke(out, KeyStroke(kScanEsc));
    } else if (Held.size() == 2 && AltStroke(Held[1], stroke)) {
      PushStroke(out, stroke);
    }
  }
  Held.clear();
}

uint64_t TTerminalDecoder::HoldNs() const {
  if (InPaste) return kSequenceTimeoutNs;  // no Esc key inside a paste: what was cut there waits for its rest
  const bool started = Held.size() >= 2 && Held[0] == kEsc && (Held[1] == '[' || Held[1] == 'O');
  return started ? kSequenceTimeoutNs : kEscTimeoutNs;
}

bool TTerminalDecoder::DecodeOne(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out) {
  if (InPaste) return DecodePaste(buffer, pos, out);
  const uint8_t b = buffer[pos];
  if (b == kEsc) return DecodeEscape(buffer, pos, out);
  TKeyStroke stroke;
  if (b < 0x20 || b == 0x7F) {
    if (StrokeForControlByte(b, stroke)) PushStroke(out, stroke);
    ++pos;
    return true;
  }
  return DecodeTypedChar(buffer, pos, out);
}

bool TTerminalDecoder::DecodeEscape(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out) {
  const size_t size = buffer.size();
  if (pos + 1 >= size) return false;
  const uint8_t next = buffer[pos + 1];
  if (next == 'O') {
    if (pos + 2 >= size) return false;
    Ss3Key(buffer[pos + 2], out);
    pos += 3;
    return true;
  }
  if (next == '[') return DecodeCsi(buffer, pos, out);
  TKeyStroke stroke;
  if (next == kEsc) {  // Esc, and the second Esc starts anew
    PushStroke(out, KeyStroke(kScanEsc));
    pos += 1;
    return true;
  }
  if (next < 0x20 || next == 0x7F) {
    if (AltStroke(next, stroke)) PushStroke(out, stroke);
    pos += 2;
    return true;
  }
  uint32_t code = 0;
  const int n = DecodeUtf8(buffer.data() + pos + 1, size - pos - 1, code);
  if (n == 0) return false;
  if (n < 0) {  // Esc, then a stray byte for the next round
    PushStroke(out, KeyStroke(kScanEsc));
    pos += 1;
    return true;
  }
  uint8_t ch;
  if (UnicodeToCp866(code, ch) && AltStroke(ch, stroke)) PushStroke(out, stroke);
  pos += 1 + size_t(n);
  return true;
}

bool TTerminalDecoder::DecodeCsi(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out) {
  const size_t i = pos + 2;
  if (i < buffer.size() && buffer[i] == '[') {  // the Linux console's F1-F5: CSI [ A..E
    if (i + 1 >= buffer.size()) return false;
    const uint8_t c = buffer[i + 1];
    if (c >= 'A' && c <= 'E') PushStroke(out, KeyStroke(uint8_t(kScanF1 + c - 'A')));
    pos = i + 2;
    return true;
  }
  TCsiSequence seq;
  size_t end = pos;
  switch (ScanCsi(buffer, pos, seq, end)) {
    case TCsiScan::Waiting: return false;
    case TCsiScan::Dropped: pos = end; return true;
    case TCsiScan::Complete: break;
  }
  if (seq.Final == 'M' && seq.Marker == 0 && seq.Params.empty()) return OldMouse(buffer, end, pos, out);
  pos = end;
  if (seq.Marker == '<') {
    if (seq.Final == 'M' || seq.Final == 'm') SgrMouse(seq, out);
    return true;
  }
  if (seq.Marker != 0) return true;  // replies to queries, not keys
  if (seq.Final == '~' && seq.Param(0) == 200) {
    InPaste = true;
    return true;
  }
  CsiKey(seq, out);
  return true;
}

bool TTerminalDecoder::DecodePaste(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out) {
  const uint8_t b = buffer[pos];
  if (b == kEsc) {
    const size_t have = std::min(buffer.size() - pos, sizeof kPasteEnd);
    if (std::memcmp(buffer.data() + pos, kPasteEnd, have) == 0) {
      if (have < sizeof kPasteEnd) return false;
      InPaste = false;
      pos += sizeof kPasteEnd;
      return true;
    }
    ++pos;  // no escape sequence from pasted text reaches the program
    return true;
  }
  const size_t first = out.size();
  if (b == 0x0D || b == 0x0A || b == 0x09) {
    // Each line end as the key a PC keyboard gives it by: CR is Enter, LF Ctrl+Enter.
    PushStroke(out, b == 0x09 ? KeyStroke(kScanTab) : KeyStroke(kScanEnter, b == 0x0A ? kmCtrl : 0));
    ++pos;
  } else if (b < 0x20 || b == 0x7F) {
    ++pos;
    return true;
  } else if (!DecodeTypedChar(buffer, pos, out)) {
    return false;
  }
  // Marked, so that the program can keep them out of its buttons and focus moves.
  for (size_t i = first; i < out.size(); ++i) out[i].Stroke.Pasted = true;
  return true;
}

}  // namespace host

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/console/input_atoms.h"

namespace host {

// What the terminal said: a keystroke or a mouse report.
struct TTerminalInput {
  bool IsMouse = false;
  TKeyStroke Stroke;
  TMouseAtom Mouse;
  bool operator==(const TTerminalInput&) const = default;
};

// A lone Esc is the Esc key only when nothing follows within this time; Alt+key arrives as
// Esc and the key in one write.
constexpr uint64_t kEscTimeoutNs = 30000000;
// A started CSI or SS3 sequence (Esc [ or Esc O and what came after) waits this long for its
// rest, as does anything cut inside a paste: over a slow link a key or a mouse report can
// come in pieces further apart than the Esc timeout. Alt+[ and Alt+O, which a terminal sends
// as these very bytes, come that much later.
constexpr uint64_t kSequenceTimeoutNs = 500000000;

// Terminal input bytes to keystrokes and mouse reports: UTF-8 text; the C0 control bytes of a
// raw-mode terminal; CSI and SS3 keys with xterm modifier parameters ("CSI 1;5A"), F1-F12, the
// grey keys; modifyOtherKeys ("CSI 27;mod;code~") and CSI u ("CSI code;mod u"); Esc followed by
// a key as Alt+key; bracketed paste (the text between CSI 200~ and CSI 201~ typed key by
// key and marked as pasted, CR as Enter and LF as Ctrl+Enter, its other controls but Tab
// dropped); SGR mouse reports ("CSI < b;x;y M/m",
// 1-based cells) and the older "CSI M b x y" reports. Sequences cut by the end of a read wait
// for the rest, as long as the timeouts above allow; unknown sequences, wheel reports and
// characters outside code page 866 are dropped.
class TTerminalDecoder {
 public:
  void Feed(const uint8_t* bytes, size_t count, uint64_t nowNs, std::vector<TTerminalInput>& out);
  // Ends what waits when its timeout (the Esc or the sequence timeout) has passed since it
  // arrived (at once with Force): a lone Esc becomes the Esc key, Esc plus one byte Alt with
  // that key, a cut end-of-paste marker ends the paste; anything else is dropped.
  void Flush(uint64_t nowNs, bool force, std::vector<TTerminalInput>& out);
  bool Waiting() const { return !Held.empty(); }

 private:
  // Decodes from Buffer at Pos; false when the sequence there is not complete yet.
  bool DecodeOne(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out);
  bool DecodeEscape(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out);
  bool DecodeCsi(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out);
  bool DecodePaste(const std::vector<uint8_t>& buffer, size_t& pos, std::vector<TTerminalInput>& out);
  uint64_t HoldNs() const;  // how long what is held waits for its rest

  std::vector<uint8_t> Held;
  uint64_t HeldSince = 0;
  bool InPaste = false;
};

}  // namespace host

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/machine_description.h"

namespace host {

// The input side of the virtual PC: the keyboard (int 16h, ports 60h/61h, IRQ 1, the EOI at
// port 20h) and the mouse driver (int 33h with its user callback). Everything the user does
// becomes an input atom in a queue; atoms reach the program only at interrupt points:
// - a keystroke is the scan-code burst a PC keyboard sends for it (modifiers around the key,
//   make and break, E0h for the grey keys, the Ctrl+Shift layout switch when a letter of the
//   other layout is typed), fed one byte at a time to the program's IRQ 1 handler, or as a
//   key word into the BIOS key buffer while the program has none installed;
//   the next keystroke waits until the program asks int 16h function 01h and finds no key
//   (its own buffer is empty then), so no burst overflows it; Ctrl+Break goes at once;
// - a mouse atom (press, release, move at a cell) updates the driver and calls the program's
//   callback; a button transition stays visible until it has been sampled, so a click whose
//   press and release arrive together still shows both.

// Installs the keyboard and the mouse on the machine just built (BuildMachine calls it) and
// empties every input queue and counter.
void InstallInputDevices(TMouseProfile mouse, const TScreenDescription& screen, bool headless);

// --- Injection (the headless runner and tests) ---

// A key by name: "Enter", "Esc", "Tab", "Backspace", "Space", "Up", "Down", "Left", "Right",
// "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1".."F12", "Break", a single character
// (UTF-8, "a", "ф", "+"), with any of the prefixes "Shift+", "Ctrl+", "Alt+" (case does not
// matter: "ctrl+up"). A single character without Ctrl or Alt is typed as text (its case
// chooses Shift); with Ctrl or Alt it names the key that carries it ("Alt+D" is Alt with the
// D key, no Shift). "Ctrl+Break" and "Break" are Ctrl+Break. False for an unknown name,
// with Error saying why; nothing is queued then.
bool InjectKey(const std::string& name, std::string& error);

// UTF-8 text typed key by key; "\n" and "\r" are Enter, "\t" is Tab. Characters of code
// page 866 that neither layout has go through the BIOS key buffer (scan code 0 plus the
// character); characters outside code page 866 are dropped.
void InjectText(const std::string& utf8);

// Raw scan-code bytes, delivered as one atom exactly as given.
void InjectScanBytes(const std::vector<uint8_t>& bytes);

// Mouse actions at a screen cell (column, row counted from 0); the driver reports
// cell * 8 pixels. A click is a press and a release.
enum class TMouseButton : uint8_t { Left = 1, Right = 2, Middle = 4 };
void InjectMousePress(TMouseButton button, int column, int row);
void InjectMouseRelease(TMouseButton button, int column, int row);
void InjectMouseMove(int column, int row);
void InjectMouseClick(TMouseButton button, int column, int row);

// Bytes read from the terminal, decoded into atoms (keys, paste, SGR mouse reports). Bytes of
// an unfinished sequence wait for the rest; a lone Esc becomes the Esc key once ~30 ms have
// passed without a continuation (see FlushTerminalInput).
void FeedTerminalInput(const uint8_t* bytes, size_t count);
// Ends a pending lone Esc when the timeout has passed (or at once with Force).
void FlushTerminalInput(bool force);

// --- State for the runner ---

// True while any atom waits: a queued or half-delivered keystroke, a key word in the BIOS
// buffer, a queued mouse atom, a mouse transition not yet sampled, an unfinished terminal
// sequence.
bool InputPending();
// Its two parts: atoms the program has yet to take (keyboard or mouse), and an unfinished
// terminal sequence, which waits for the rest or for its timeout.
bool InputQueued();
bool TerminalInputHeld();

// int 16h function 01h polls that found no key: the total since the machine was built, and
// the run of them since the last poll that found a key or the last atom delivered.
uint64_t NoKeyPollCount();
uint32_t ConsecutiveNoKeyPolls();

// The driver's pointer as the screen should show it: visible when the hide counter is 0.
struct TMousePointer {
  bool Present;  // the profile has a mouse driver
  bool Visible;
  int Column, Row;
  uint8_t Buttons;  // 1 left, 2 right, 4 middle
};
TMousePointer MousePointerState();

// --- Traces for tests ---

// Values written to port 61h, in order, and the number of end-of-interrupt commands (20h
// written to port 20h).
std::vector<uint8_t> Port61Writes();
uint32_t EndOfInterruptCount();

}  // namespace host

/*
 * Brings every kind of user input, whether injected by name, text, scan bytes or mouse action or
 * read from a terminal, into the keyboard and mouse queues. Terminal bytes pass through one shared
 * decoder, which may hold an unfinished sequence between calls. The devices take it from there at
 * interrupt points, so nothing here reaches the program directly.
 */
#include "host/bios/input.h"

#include <ctime>

#include "host/bios/keyboard.h"
#include "host/bios/mouse.h"
#include "host/console/input_decoder.h"
#include "host/console/input_keys.h"
#include "host/cpu/clock.h"
#include "host/cpu/interrupts.h"

namespace host {
namespace {

TClockSource InputClock = ReadMonotonicClock;
TTerminalDecoder Decoder;

// Order is kept within the keys and within the mouse items, but they go to separate queues, so
// their order relative to each other is not recorded here.
void QueueDecoded(const std::vector<TTerminalInput>& items) {
  for (const TTerminalInput& item : items) {
    if (item.IsMouse) QueueMouseAtom(item.Mouse);
    else QueueKeyStroke(item.Stroke);
  }
}

void QueueMouse(TMouseAtomKind kind, TMouseButton button, int column, int row) {
  QueueMouseAtom({kind, uint8_t(button), column, row});
}

}  // namespace

uint64_t InputNowNs() { return InputClock(); }
// A null source brings back the monotonic clock. InstallInputDevices leaves the source alone, so a
// test's clock outlives a rebuild of the machine.
void SetInputClockSource(TClockSource source) { InputClock = source ? source : ReadMonotonicClock; }

void InstallInputDevices(TMouseProfile mouse, const TScreenDescription& screen, bool headless) {
  // A fresh decoder drops any half-read sequence of the previous machine.
  Decoder = TTerminalDecoder();
  // The lone-Esc timeout runs out between reads: looked at first, so the Esc goes ahead of
  // what the keyboard delivers at the same point.
  AddInterruptSource([] { FlushTerminalInput(false); });
  InstallKeyboard();
  InstallMouse(mouse, screen, headless);
}

bool InjectKey(const std::string& name, std::string& error) {
  TKeyStroke stroke;
  // Parsing comes first, so a bad name leaves the queue untouched.
  if (!ParseKeyName(name, stroke, error)) return false;
  QueueKeyStroke(stroke);
  return true;
}

void InjectText(const std::string& utf8) {
  std::vector<TKeyStroke> strokes;
  TextToStrokes(utf8, strokes);
  for (const TKeyStroke& s : strokes) QueueKeyStroke(s);
}

void InjectScanBytes(const std::vector<uint8_t>& bytes) { QueueScanBytes(bytes); }

void InjectMousePress(TMouseButton button, int column, int row) {
  QueueMouse(TMouseAtomKind::Press, button, column, row);
}
void InjectMouseRelease(TMouseButton button, int column, int row) {
  QueueMouse(TMouseAtomKind::Release, button, column, row);
}
// A move carries no button, hence the 0.
void InjectMouseMove(int column, int row) { QueueMouseAtom({TMouseAtomKind::Move, 0, column, row}); }
void InjectMouseClick(TMouseButton button, int column, int row) {
  InjectMousePress(button, column, row);
  InjectMouseRelease(button, column, row);
}

void FeedTerminalInput(const uint8_t* bytes, size_t count) {
  std::vector<TTerminalInput> items;
  // The time goes in with the bytes, by the same clock that Flush is given later to judge the
  // timeout.
  Decoder.Feed(bytes, count, InputNowNs(), items);
  QueueDecoded(items);
}

void FlushTerminalInput(bool force) {
  // This runs as an interrupt source, so it leaves early, without reading the clock, when nothing
  // is held.
  if (!Decoder.Waiting()) return;
  std::vector<TTerminalInput> items;
  Decoder.Flush(InputNowNs(), force, items);
  QueueDecoded(items);
}

bool InputPending() { return InputQueued() || TerminalInputHeld(); }
bool InputQueued() { return KeyboardPending() || MousePending(); }
bool TerminalInputHeld() { return Decoder.Waiting(); }

uint64_t NoKeyPollCount() { return NoKeyPollTotal(); }
uint32_t ConsecutiveNoKeyPolls() { return NoKeyPollRun(); }

TMousePointer MousePointerState() { return CurrentMousePointer(); }

std::vector<uint8_t> Port61Writes() { return RecordedPort61Writes(); }
uint32_t EndOfInterruptCount() { return RecordedEndOfInterrupts(); }

}  // namespace host

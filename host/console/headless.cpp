/*
 * Drives the program from a script in place of a keyboard and mouse. The text is parsed whole into
 * steps; a pump registered as an interrupt source then watches keyboard polls and the screen, and
 * once the program is seen waiting it runs the checks and dumps that are due and injects one
 * input, tick or signal before it waits again. Progress sits in one global record, so one script
 * runs at a time. A failed step prints the screen and ends the run; if the program ends first, the
 * finishing call runs the checks still left.
 */
#include "host/console/headless.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/bios/vga.h"
#include "host/console/glyphs.h"
#include "host/console/render.h"
#include "host/cpu/clock.h"
#include "host/cpu/exit.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/strings.h"
#include "host/text_file.h"

namespace host {
namespace {

// Polls without a key, input and screen change that make the program quiescent.
constexpr uint32_t kQuietPolls = 3;
// wait-idle: this many ticks in a row without a change end it.
constexpr uint32_t kSettledTicks = 8;
constexpr uint32_t kDefaultWaitIdle = 1000;
constexpr uint32_t kMaxTickCount = 1000000;

// State of the current script. A start replaces the whole record, so no count carries over from an
// earlier run.
struct TRunner {
  bool Active = false;
  std::string Source;
  std::vector<TScriptStep> Steps;
  size_t Next = 0;
  // Progress inside the current step; it must be back at zero when Next moves on, or the next step
  // would start half done.
  uint32_t Phase = 0;  // ticks done, clicks done
  // For wait-idle: how many ticks in a row left the screen as it was.
  uint32_t Unchanged = 0;
  // The value of Changes when wait-idle gave its last tick. If Changes differs at the next
  // quiescence, the screen has moved since that tick.
  uint64_t ChangesAtTick = 0;
  int SourceId = 0;
  // The poll count Pump last looked at; the same count again means the program has not polled
  // since.
  uint64_t LastPolls = 0;
  uint64_t QuietBase = 0;  // the poll count at the last screen change or step
  uint64_t Changes = 0;
  // Ten bytes of geometry, cursor and mode, then the text page, as ScreenChanged last saw them.
  std::vector<uint8_t> Snapshot;
};

TRunner Run;

// --- Script text ---

// Splits Rest into words; a word in double quotes may hold blanks and the escapes \" \\ \n \t.
// Quoted tells which words were quoted.
bool SplitWords(const std::string& rest, std::vector<std::string>& words, std::vector<bool>& quoted,
                std::string& error) {
  // A closing quote ends its word at once, so "a"b gives two words, one quoted and one bare. A
  // quote in the middle of a bare word is an ordinary character.
  size_t i = 0;
  while (i < rest.size()) {
    if (std::isspace(static_cast<unsigned char>(rest[i]))) {
      ++i;
      continue;
    }
    std::string word;
    if (rest[i] == '"') {
      ++i;
      bool closed = false;
      while (i < rest.size()) {
        const char c = rest[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          word += c;
          continue;
        }
        // A backslash at the very end leaves closed false, so the missing quote is what gets
        // reported.
        if (i >= rest.size()) break;
        const char e = rest[i++];
        if (e == 'n') word += '\n';
        else if (e == 't') word += '\t';
        else if (e == '"' || e == '\\') word += e;
        else return error = std::string("unknown escape \\") + e, false;
      }
      // The comma operator stores the message and then yields false as the result; the step parser
      // uses the same form.
      if (!closed) return error = "missing closing quote", false;
      words.push_back(word);
      quoted.push_back(true);
    } else {
      while (i < rest.size() && !std::isspace(static_cast<unsigned char>(rest[i]))) word += rest[i++];
      words.push_back(word);
      quoted.push_back(false);
    }
  }
  return true;
}

bool ParseCount(const std::string& text, uint32_t low, uint32_t high, uint32_t& value) {
  // Ten digits always fit in 64 bits, so the range test sees the true number: 4294967296 is
  // refused rather than wrapped to 0. The caller's value is written only on success.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v < low || v > high) return false;
  value = uint32_t(v);
  return true;
}

bool ParseHexByte(std::string text, uint8_t& value) {
  // The suffix is optional: 1E and 1Eh both give 30. A lone h becomes empty and is refused.
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  if (text.empty() || text.size() > 2) return false;
  unsigned v = 0;
  for (char c : text) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (d < 0) return false;
    v = v * 16 + unsigned(d);
  }
  value = uint8_t(v);
  return true;
}

bool ParseButton(const std::string& word, TMouseButton& button) {
  const std::string w = LowerAscii(word);
  if (w == "left") button = TMouseButton::Left;
  else if (w == "right") button = TMouseButton::Right;
  else if (w == "middle") button = TMouseButton::Middle;
  else return false;
  return true;
}

const char* ButtonName(TMouseButton button) {
  return button == TMouseButton::Left ? "left" : button == TMouseButton::Right ? "right" : "middle";
}

bool ParseStep(const std::string& command, const std::vector<std::string>& w, const std::vector<bool>& q,
               TScriptStep& s, std::string& error) {
  const size_t n = w.size();
  // Fills s.Text as well as checking it. The quotes are required so that a text with blanks stays
  // one word and a bare word is not taken for one.
  const auto quotedText = [&](const char* what) {
    if (n < 1 || !q[0]) return error = std::string(what) + " needs a text in double quotes", false;
    s.Text = w[0];
    return true;
  };
  if (command == "key") {
    if (n != 1 || q[0]) return error = "expected: key NAME", false;
    s.Kind = TStepKind::Key;
    s.Text = w[0];
  } else if (command == "type") {
    if (n != 1 || !quotedText("type")) return error = "expected: type \"TEXT\"", false;
    s.Kind = TStepKind::Type;
  } else if (command == "raw") {
    if (n == 0) return error = "expected: raw HEX...", false;
    s.Kind = TStepKind::Raw;
    for (const std::string& word : w) {
      uint8_t b;
      if (!ParseHexByte(word, b)) return error = "bad scan byte \"" + word + "\"", false;
      s.Bytes.push_back(b);
    }
  } else if (command == "mouse") {
    s.Kind = TStepKind::Mouse;
    const std::string action = n > 0 ? LowerAscii(w[0]) : std::string();
    // Index of the next word to read; it moves past the button when there is one.
    size_t at = 1;
    if (action == "press") s.Action = TMouseAction::Press;
    else if (action == "release") s.Action = TMouseAction::Release;
    else if (action == "click") s.Action = TMouseAction::Click;
    else if (action == "dblclick") s.Action = TMouseAction::DoubleClick;
    else if (action == "move") s.Action = TMouseAction::Move;
    else return error = "expected: mouse press|release|move|click|dblclick BUTTON X Y", false;
    const bool needsButton = s.Action != TMouseAction::Move;
    // For a move, three words after the action mean that a button is named, which makes it a drag:
    // "move left 5 6" drags, "move 5 6" only moves. The other actions must name a button.
    if (n == at + 3 || needsButton) {
      if (n <= at || !ParseButton(w[at], s.Button)) return error = "expected a button: left, right or middle", false;
      if (!needsButton) s.Action = TMouseAction::Drag;
      ++at;
    }
    uint32_t x, y;
    // Exactly two words must be left: in "click left 3 4" n is 4 and at is 2.
    if (n != at + 2 || !ParseCount(w[at], 0, 254, x) || !ParseCount(w[at + 1], 0, 254, y))
      return error = "expected the cell: X Y (0..254)", false;
    s.X = int(x);
    s.Y = int(y);
  } else if (command == "tick") {
    s.Kind = TStepKind::Tick;
    if (n != 1 || !ParseCount(w[0], 1, kMaxTickCount, s.Count)) return error = "expected: tick N (1..1000000)", false;
  } else if (command == "wait-idle") {
    s.Kind = TStepKind::WaitIdle;
    s.Count = kDefaultWaitIdle;
    // Without an argument the default set above stands.
    if (n > 1 || (n == 1 && !ParseCount(w[0], 1, kMaxTickCount, s.Count)))
      return error = "expected: wait-idle [MAX] (1..1000000)", false;
  } else if (command == "expect" || command == "expect-not") {
    s.Kind = command == "expect" ? TStepKind::Expect : TStepKind::ExpectNot;
    if (n < 1 || n > 2 || !quotedText(command.c_str()))
      return error = "expected: " + command + " \"TEXT\" [ROW]", false;
    // An empty needle is found at position 0 of any row, so expect would prove nothing and
    // expect-not could not pass.
    if (s.Text.empty()) return error = "an empty text is always found", false;
    uint32_t row;
    if (n == 2) {
      if (!ParseCount(w[1], 0, 255, row)) return error = "bad row \"" + w[1] + "\"", false;
      s.Row = int(row);
    }
  } else if (command == "dump" || command == "dump-attr") {
    s.Kind = command == "dump" ? TStepKind::Dump : TStepKind::DumpAttributes;
    // Without a file Text stays empty, which RunPassiveStep takes to mean standard output.
    if (n > 1) return error = "expected: " + command + " [FILE]", false;
    if (n == 1) s.Text = w[0];
  } else if (command == "signal") {
    s.Kind = TStepKind::Signal;
    // A wrong number of words gives an empty name, which falls through to the error below.
    const std::string name = n == 1 ? LowerAscii(w[0]) : std::string();
    if (name == "term") s.Signal = SIGTERM;
    else if (name == "hup") s.Signal = SIGHUP;
    else if (name == "int") s.Signal = SIGINT;
    else return error = "expected: signal TERM|HUP|INT", false;
  } else {
    return error = "unknown command \"" + command + "\"", false;
  }
  return true;
}

// Steps that act on a running program. FinishHeadless fails on one left over, while checks and
// dumps can still use the final screen.
bool IsInputStep(const TScriptStep& s) {
  return s.Kind == TStepKind::Key || s.Kind == TStepKind::Type || s.Kind == TStepKind::Raw ||
         s.Kind == TStepKind::Mouse || s.Kind == TStepKind::Tick || s.Kind == TStepKind::WaitIdle ||
         s.Kind == TStepKind::Signal;
}

// --- The screen ---

std::string RowText(const TScreenFrame& frame, int row) {
  std::string text;
  // The low byte of a cell is its character and the high byte its attribute, so the cast drops the
  // colour. A glyph may take several bytes, so an offset in this text is not a column.
  for (int column = 0; column < frame.Columns; ++column) AppendGlyph(text, uint8_t(frame.Cell(row, column)));
  return text;
}

// A negative onlyRow searches all rows. Each row is searched by itself, so a text that wraps onto
// the next row is not found, and a row number past the last one finds nothing.
bool ScreenShows(const std::string& needle, int onlyRow) {
  TScreenFrame frame;
  CaptureScreen(frame);
  for (int row = 0; row < frame.Rows; ++row) {
    if (onlyRow >= 0 && row != onlyRow) continue;
    if (RowText(frame, row).find(needle) != std::string::npos) return true;
  }
  return false;
}

// What quiescence watches: the text page's bytes, its geometry and the cursor.
bool ScreenChanged() {
  const TTextGeometry g = TextGeometry();
  const size_t bytes = size_t(g.Columns) * g.Rows * 2;
  // An 80 by 25 page has 4000 bytes of cells, so the snapshot takes 4010.
  const size_t size = bytes + 10;
  // Another size, as on the first call with an empty snapshot, is a change in itself, and the
  // comparison below is skipped.
  bool changed = Run.Snapshot.size() != size;
  if (changed) Run.Snapshot.assign(size, 0);
  uint8_t* s = Run.Snapshot.data();
  // The address is stored without its low four bits: B8000h goes in as 00h and B8h. The cursor
  // position watched is that of page 0.
  const uint8_t head[10] = {uint8_t(g.Columns),          uint8_t(g.Columns >> 8),   uint8_t(g.Rows),
                            uint8_t(g.Address >> 4),     uint8_t(g.Address >> 12),  ReadByte(kBdaCursorPos),
                            ReadByte(kBdaCursorPos + 1), ReadByte(kBdaCursorShape), ReadByte(kBdaCursorShape + 1),
                            ReadByte(kBdaVideoMode)};
  const uint8_t* text = ConventionalMemory() + g.Address;
  if (!changed) changed = std::memcmp(s, head, sizeof head) != 0 || std::memcmp(s + 10, text, bytes) != 0;
  // The call records what it reports, so asking again with nothing altered gives false. A caller
  // that drops the result loses that change.
  if (changed) {
    std::memcpy(s, head, sizeof head);
    std::memcpy(s + 10, text, bytes);
  }
  return changed;
}

[[noreturn]] void Fail(const TScriptStep* step, const std::string& message) {
  // The message may quote the script's own text.
  const std::string line = VisibleText(message);
  // A null step is for failures that belong to no line of the script.
  if (step) std::fprintf(stderr, "%s:%d: %s\n", VisibleText(Run.Source).c_str(), step->Line, line.c_str());
  else std::fprintf(stderr, "%s: %s\n", VisibleText(Run.Source).c_str(), line.c_str());
  const std::string dump = FormatScreenDump(false);
  std::fwrite(dump.data(), 1, dump.size(), stderr);
  std::fflush(stderr);
  // Clears Active before the exit starts, so a Pump or FinishHeadless call made on the way out
  // returns at once instead of failing again.
  StopHeadless();
  AbnormalEnd(1);
}

std::string Describe(const std::string& text) { return "\"" + text + "\""; }

// A check or a dump; false when the step is an input step.
bool RunPassiveStep(const TScriptStep& s) {
  std::string error;
  switch (s.Kind) {
    case TStepKind::Expect:
      if (!ScreenShows(s.Text, s.Row))
        Fail(&s, "expected " + Describe(s.Text) + (s.Row >= 0 ? " on row " + std::to_string(s.Row) : "") +
                     ", the screen shows:");
      return true;
    case TStepKind::ExpectNot:
      if (ScreenShows(s.Text, s.Row))
        Fail(&s, "did not expect " + Describe(s.Text) + (s.Row >= 0 ? " on row " + std::to_string(s.Row) : "") +
                     ", the screen shows:");
      return true;
    case TStepKind::Dump:
    case TStepKind::DumpAttributes: {
      const bool attributes = s.Kind == TStepKind::DumpAttributes;
      if (s.Text.empty()) {
        const std::string dump = FormatScreenDump(attributes);
        std::fwrite(dump.data(), 1, dump.size(), stdout);
        std::fflush(stdout);
      } else if (!WriteScreenDump(s.Text, attributes, error)) {
        Fail(&s, error);
      }
      return true;
    }
    default: return false;
  }
}

// Restarts the quiet count: Pump then wants kQuietPolls further polls before the next step.
void MarkBusy(uint64_t polls) { Run.QuietBase = polls; }

void InjectMouse(const TScriptStep& s) {
  switch (s.Action) {
    case TMouseAction::Press: InjectMousePress(s.Button, s.X, s.Y); break;
    case TMouseAction::Release: InjectMouseRelease(s.Button, s.X, s.Y); break;
    case TMouseAction::Drag: {
      // A move carries no button: the driver keeps what was pressed. A drag with a button
      // that is not held would silently be a plain move.
      const TMousePointer p = MousePointerState();
      // The button's value serves as its bit in the Buttons mask. With no pointer present there is
      // no held state to check, and the move goes ahead.
      if (p.Present && (p.Buttons & uint8_t(s.Button)) == 0) {
        const std::string name = ButtonName(s.Button);
        Fail(&s, "mouse move " + name + ": the " + name + " button is not held (mouse press " + name +
                     " X Y first); the screen shows:");
      }
      InjectMouseMove(s.X, s.Y);
      break;
    }
    case TMouseAction::Move: InjectMouseMove(s.X, s.Y); break;
    case TMouseAction::Click:
    // A double click sends a single click here. Advance leaves Next in place after the first, with
    // Phase at 1, and calls again for the second.
    case TMouseAction::DoubleClick: InjectMouseClick(s.Button, s.X, s.Y); break;
  }
}

// Takes the next steps of the script; the program is quiescent.
void Advance(uint64_t polls) {
  // Checks and dumps do not disturb the program, so they run one after another. The first step
  // that acts on it ends the call, which gives the program time to react before the next check is
  // judged.
  while (Run.Next < Run.Steps.size()) {
    const TScriptStep& s = Run.Steps[Run.Next];
    if (RunPassiveStep(s)) {
      ++Run.Next;
      continue;
    }
    std::string error;
    bool done = true;
    switch (s.Kind) {
      case TStepKind::Key:
        if (!InjectKey(s.Text, error)) Fail(&s, error);
        break;
      case TStepKind::Type: InjectText(s.Text); break;
      case TStepKind::Raw: InjectScanBytes(s.Bytes); break;
      case TStepKind::Mouse:
        InjectMouse(s);
        // The second click of a double click goes at the next quiescence.
        if (s.Action == TMouseAction::DoubleClick && ++Run.Phase < 2) done = false;
        break;
      case TStepKind::Tick:
        AdvanceTicks(1);
        // One tick for each quiescence, so the program can answer each before the next: tick 3
        // takes three calls, and the last brings Phase to 3.
        done = ++Run.Phase >= s.Count;
        break;
      case TStepKind::WaitIdle:
        // The effect of a tick shows only at the next quiescence, so the previous tick is judged
        // before another is given; at Phase 0 there is none to judge. On a still screen the first
        // call gives a tick, the next ones count Unchanged up from 1, and the ninth reaches 8 and
        // ends the step after eight ticks.
        if (Run.Phase > 0) Run.Unchanged = Run.Changes == Run.ChangesAtTick ? Run.Unchanged + 1 : 0;
        // Running into the maximum ends the step just as settling does; it is not a failure.
        if (Run.Unchanged >= kSettledTicks || Run.Phase >= s.Count) {
          ++Run.Next;
          Run.Phase = Run.Unchanged = 0;
          // Nothing was injected in this pass, so the program is still waiting and the next step
          // may go at once.
          continue;
        }
        AdvanceTicks(1);
        ++Run.Phase;
        Run.ChangesAtTick = Run.Changes;
        done = false;
        break;
      case TStepKind::Signal: raise(s.Signal); break;
      default: break;
    }
    if (done) {
      ++Run.Next;
      Run.Phase = Run.Unchanged = 0;
    }
    // Polls made before this step say nothing about its effect, so the quiet count starts again
    // here.
    MarkBusy(polls);
    return;
  }
  // Reached when no step is left that could give the program input; it would wait for good. An
  // empty script gets here at the first quiescence.
  Fail(nullptr, "the script ran dry while the program waits for input; the screen shows:");
}

void Pump() {
  if (!Run.Active) return;
  const uint64_t polls = NoKeyPollCount();
  if (polls == Run.LastPolls) return;  // only a poll can end a busy spell
  Run.LastPolls = polls;
  // Must come before the quiet test below: a change seen at this poll has to move QuietBase first,
  // or a step could run on a screen still being drawn.
  if (ScreenChanged()) {
    ++Run.Changes;
    MarkBusy(polls);
  }
  // A change seen at poll 10 sets QuietBase to 10, so the next step comes at poll 13 at the
  // earliest. The last polls must also be consecutive, and input injected earlier must have been
  // taken.
  if (polls - Run.QuietBase < kQuietPolls || ConsecutiveNoKeyPolls() < kQuietPolls || InputPending()) return;
  Advance(polls);
}

}  // namespace

bool ParseScript(const std::string& text, const std::string& source, std::vector<TScriptStep>& steps,
                 std::string& error) {
  // After a failure the vector may still hold the steps of the lines before the bad one, so look
  // at the result first.
  steps.clear();
  return ParseTextLines(
      text, source,
      [&](const std::string& t, int number, std::string& detail) {
        size_t space = 0;
        while (space < t.size() && !std::isspace(static_cast<unsigned char>(t[space]))) ++space;
        // Command words ignore case, so KEY works like key.
        const std::string command = LowerAscii(t.substr(0, space));
        std::vector<std::string> words;
        std::vector<bool> quoted;
        TScriptStep step;
        step.Line = number;
        if (!SplitWords(t.substr(space), words, quoted, detail) || !ParseStep(command, words, quoted, step, detail))
          return false;
        steps.push_back(std::move(step));
        return true;
      },
      error);
}

bool StartHeadlessScript(const std::string& text, const std::string& source, std::string& error) {
  // An earlier script's source must be removed while its SourceId is still known, as the record is
  // replaced below. It stays stopped even if the new text does not parse.
  StopHeadless();
  std::vector<TScriptStep> steps;
  if (!ParseScript(text, source, steps, error)) return false;
  Run = TRunner();
  Run.Source = source;
  Run.Steps = std::move(steps);
  // Polls made before the start are not counted as quiet ones.
  Run.LastPolls = NoKeyPollCount();
  Run.QuietBase = Run.LastPolls;
  Run.Active = true;
  // The result is dropped on purpose: the call fills the empty snapshot, so the screen as it
  // stands does not count as the first change.
  ScreenChanged();
  Run.SourceId = AddInterruptSource(Pump);
  return true;
}

bool StartHeadless(const TRunnerDescription& runner, std::string& error) {
  std::string text;
  // With no path the text stays empty and gives no steps; such a run lasts until the program first
  // waits for input or ends.
  if (!runner.Script.empty() && !ReadHostTextFile(runner.Script, "script", text, error)) return false;
  return StartHeadlessScript(text, runner.Script.empty() ? std::string("(no script)") : runner.Script, error);
}

int FinishHeadless(int code) {
  if (!Run.Active) return code;
  while (Run.Next < Run.Steps.size()) {
    const TScriptStep& s = Run.Steps[Run.Next];
    // Checks and dumps left over run on the final screen. The caller's exit code is passed on if
    // they all succeed.
    if (!RunPassiveStep(s)) {
      if (IsInputStep(s)) Fail(&s, "the program ended (exit code " + std::to_string(code) + ") before this step");
    }
    ++Run.Next;
  }
  StopHeadless();
  return code;
}

void StopHeadless() {
  // The flag makes a repeated call, or one with nothing started, do nothing, so a source is not
  // removed twice.
  if (!Run.Active) return;
  Run.Active = false;
  RemoveInterruptSource(Run.SourceId);
}

std::string FormatScreenDump(bool attributes) {
  TScreenFrame frame;
  CaptureScreen(frame);
  std::string out;
  for (int row = 0; row < frame.Rows; ++row) {
    // Blanks at the end of a row are cut; bytes 00h and FFh are drawn as blanks, so they go too.
    std::string text = RowText(frame, row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out += '\n';
  }
  char line[160];
  if (attributes) {
    out += "attributes:\n";
    for (int row = 0; row < frame.Rows; ++row) {
      for (int column = 0; column < frame.Columns; ++column) {
        // Two digits a cell with nothing between them, so column 10 starts at character 20 of its
        // line. A cell of 0720h prints 07.
        std::snprintf(line, sizeof line, "%02X", unsigned(frame.Cell(row, column) >> 8));
        out += line;
      }
      out += '\n';
    }
  }
  const TCursorState& c = frame.Cursor;
  std::snprintf(line, sizeof line, "cursor: row %u column %u shape %04Xh %s %s\n", unsigned(c.Row), unsigned(c.Column),
                unsigned(c.Shape), c.Underline ? "underline" : "block", c.Visible ? "shown" : "hidden");
  out += line;
  const TMousePointer p = MousePointerState();
  if (p.Present) {
    std::snprintf(line, sizeof line, "pointer: column %d row %d buttons %u %s\n", p.Column, p.Row, unsigned(p.Buttons),
                  p.Visible ? "shown" : "hidden");
    out += line;
  }
  return out;
}

bool WriteScreenDump(const std::string& path, bool attributes, std::string& error) {
  const std::string dump = FormatScreenDump(attributes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A failed open skips the write and leaves the stream bad, so the one test below reports both
  // cases.
  if (out) out.write(dump.data(), std::streamsize(dump.size()));
  if (!out) return error = "cannot write dump \"" + path + "\": " + std::strerror(errno), false;
  return true;
}

namespace {
bool FinalDumpFailedFlag = false;
}  // namespace

void AddFinalDump(const std::string& path) {
  FinalDumpFailedFlag = false;
  // The path is captured by copy because the handler runs long after this call has returned. A
  // failure is left in the flag for FinalDumpFailed, since the handler itself returns nothing.
  AddExitHandler([path] {
    std::string error;
    if (WriteScreenDump(path, false, error)) return;
    FinalDumpFailedFlag = true;
    std::fprintf(stderr, "salvage: %s\n", VisibleText(error).c_str());
  });
}

bool FinalDumpFailed() { return FinalDumpFailedFlag; }

}  // namespace host

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bios/input.h"
#include "host/machine_description.h"

namespace host {

// Headless runs: the program is driven by a script instead of a terminal. One command a line;
// blank lines and lines whose first non-blank is '#' are skipped:
//   key NAME                  a key by name, as host/input.h InjectKey takes it ("Alt+D")
//   type "TEXT"               UTF-8 text typed key by key (\" \\ \n \t inside the quotes)
//   raw HEX...                scan-code bytes as one burst: raw 1D E0 46 E0 C6 9D
//   mouse press|release|click|dblclick BUTTON X Y    BUTTON left, right or middle; X, Y a cell
//   mouse move [BUTTON] X Y   (columns and rows counted from 0); with BUTTON a drag: the step
//                             fails unless that button is held (pressed, not yet released)
//   tick N                    N BIOS ticks, one at a time, the program settling after each
//   wait-idle [MAX]           ticks one at a time until 8 in a row changed nothing on the
//                             screen, at most MAX (1000) of them
//   expect "TEXT" [ROW]       the screen (or row ROW, from 0) shows TEXT
//   expect-not "TEXT" [ROW]   it does not
//   dump [FILE]               the screen dump to FILE, or to stdout
//   dump-attr [FILE]          the same with the attribute grid
//   signal TERM|HUP|INT       the signal, as if sent from outside
// A step is taken only when the program is quiescent: it has polled int 16h function 01h
// three times in a row without a key, with no input pending and nothing new on the screen
// (text memory or cursor) meanwhile. Checks and dumps need no new quiescence after them.
// A failed expect, a bad step, or a script that runs dry while the program still waits for
// input prints the reason and the screen dump to stderr and ends the run with exit code 1
// through the abnormal-end path (the exit chain runs). When the program ends by itself, the
// checks and dumps left in the script run on its last screen; an input step left over fails.

enum class TStepKind : uint8_t {
  Key,
  Type,
  Raw,
  Mouse,
  Tick,
  WaitIdle,
  Expect,
  ExpectNot,
  Dump,
  DumpAttributes,
  Signal
};
enum class TMouseAction : uint8_t { Press, Release, Move, Drag, Click, DoubleClick };

struct TScriptStep {
  TStepKind Kind = TStepKind::Key;
  int Line = 0;
  std::string Text;  // key name, text, file
  std::vector<uint8_t> Bytes;
  TMouseAction Action = TMouseAction::Move;
  TMouseButton Button = TMouseButton::Left;
  int X = 0, Y = 0;
  uint32_t Count = 0;  // tick, wait-idle
  int Row = -1;        // expect: -1 = anywhere
  int Signal = 0;
};

// Errors name "Source:line".
bool ParseScript(const std::string& text, const std::string& source, std::vector<TScriptStep>& steps,
                 std::string& error);

// Loads Runner.Script (no script: the run fails at the program's first wait) and installs the
// runner as an interrupt source. False with Error set when the script cannot be read or parsed.
bool StartHeadless(const TRunnerDescription& runner, std::string& error);
// The same from a script text (tests).
bool StartHeadlessScript(const std::string& text, const std::string& source, std::string& error);
// The program has ended with Code: runs what is left of the script; gives Code back, or ends
// the run as a failure.
int FinishHeadless(int code);
// Removes the runner (tests).
void StopHeadless();

// The screen dump: one line per text row in UTF-8 through the glyph table, trailing blanks
// dropped; with Attributes a line "attributes:" and one line per row of two hex digits a cell;
// then "cursor: row R column C shape XXXXh block|underline shown|hidden", and when the profile
// has a mouse "pointer: column X row Y buttons B shown|hidden".
std::string FormatScreenDump(bool attributes);
bool WriteScreenDump(const std::string& path, bool attributes, std::string& error);
// Writes the dump to Path when the run ends, whichever way (an exit handler). FinalDumpFailed
// says afterwards whether that write failed (the message is on stderr).
void AddFinalDump(const std::string& path);
bool FinalDumpFailed();

}  // namespace host

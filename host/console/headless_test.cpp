#include "host/console/headless.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/cpu/exit.h"
#include "host/cpu/extender.h"
#include "host/cpu/memory.h"
#include "host/machine.h"

namespace host {
namespace {

// Writes straight to text memory, so the BIOS cursor does not move. A cell is a word with the
// character low and attribute 07h high: 'h' at row 1, column 8 puts 0768h at offset (80 + 8) * 2 =
// 176. The cast to uint8_t keeps a byte of 80h or more from spreading its sign over the attribute.
// Nothing is clipped: text past column 79 goes on in the next row.
void WriteText(int row, int column, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    WriteWord(kColourTextAddress + uint32_t((row * 80 + column + int(i)) * 2), uint16_t(0x0700 | uint8_t(text[i])));
}

// A tiny program: echoes typed characters on row 0, counts presses of the left button (int 33h
// function 3) on row 1, shows "done" on row 2 once five ticks have passed; Esc ends it. -1 when
// nobody ever typed Esc.
int FakeProgram() {
  // Ticks are counted from here, so the five-tick mark does not depend on the counter's value at
  // the start.
  const uint32_t start = ReadDword(kBdaTicks);
  TRmRegs r = {};
  PassThroughInt(0x33, r);  // reset
  int column = 0, presses = 0;
  uint16_t buttons = 0;
  WriteText(1, 0, "presses 0");
  // The bound turns a script that never delivers Esc into a failed result instead of an endless
  // test.
  for (long i = 0; i < 200000; ++i) {
    r = {};
    r.SetAX(0x0003);
    PassThroughInt(0x33, r);
    // Counts only the change from up to down against the previous poll, so a held button counts
    // once and a double click needs a release seen in between.
    if ((r.BX() & 1) && !(buttons & 1)) WriteText(1, 8, std::to_string(++presses));
    buttons = r.BX();
    if (ReadDword(kBdaTicks) - start >= 5) WriteText(2, 0, "done");
    r = {};
    r.SetAX(0x0100);
    PassThroughInt(0x16, r);
    // Function 01h only looks. Polling it over and over, instead of blocking in a read, gives the
    // runner the empty polls by which it knows the program is quiescent.
    if (r.Zero()) continue;
    r = {};
    // AH = 0 takes the key out of the buffer; without this read the next poll would find the same
    // key again.
    PassThroughInt(0x16, r);
    // Tested by scan code before the echo, so Esc leaves no character on row 0.
    if (r.AH() == 0x01) return 0;
    WriteText(0, column++, std::string(1, char(r.AL())));
  }
  return -1;
}

TMachine HeadlessMachine() {
  TMachine m;
  m.Runner.Headless = true;
  m.Clock.Virtual = true;
  return m;
}

// Gives the program's exit code, or -2 for a script that does not parse, which differs from both
// results of FakeProgram.
int RunScript(const std::string& script) {
  BuildMachine(HeadlessMachine());
  std::string error;
  if (!StartHeadlessScript(script, "test", error)) {
    ADD_FAILURE() << error;
    return -2;
  }
  return FinishHeadless(FakeProgram());
}

// A file that cannot be opened reads as an empty string, so a missing dump shows up as a failed
// content check.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(Headless, ScriptDrivesTheProgramToItsEnd) {
  const std::string dump = TempPath("headless-end.txt");
  const std::string script =
      "# every step waits until the program is idle\n"
      "type \"hi\"\n"
      "expect \"hi\" 0\n"
      "expect-not \"hi\" 1\n"
      "mouse dblclick left 3 4\n"
      "expect \"presses 2\" 1\n"
      "expect-not \"done\"\n"
      "wait-idle 50\n"
      "expect \"done\" 2\n"
      "key Esc\n"
      "expect \"hi\"\n"  // checks after the end run on the last screen
      "dump " +
      dump + "\n";
  EXPECT_EQ(RunScript(script), 0);
  const std::string text = ReadFile(dump);
  // The 24 characters are 3 + 10 + 5 for the written rows and 6 line ends for the empty rows 3 to
  // 8. "done" appears at tick 5 and restarts the idle count, so wait-idle needs at most 5 + 8 = 13
  // ticks of its 50.
  EXPECT_EQ(text.substr(0, 24), "hi\npresses 2\ndone\n\n\n\n\n\n\n") << text;
  EXPECT_NE(text.find("cursor: row 0 column 0 shape 0607h underline shown\n"), std::string::npos) << text;
}

TEST(Headless, TicksMoveOneByOne) {
  // Four ticks stay below the program's limit of five and one more reaches it, so a single extra
  // or lost tick fails the test.
  EXPECT_EQ(RunScript("tick 4\nexpect-not \"done\"\ntick 1\nexpect \"done\" 2\nkey Esc\n"), 0);
}

TEST(Headless, RunsAreRepeatable) {
  const std::string script = "type \"abc\"\ntick 3\nmouse click left 1 1\nkey Esc\ndump-attr ";
  EXPECT_EQ(RunScript(script + TempPath("headless-a.txt")), 0);
  EXPECT_EQ(RunScript(script + TempPath("headless-b.txt")), 0);
  const std::string a = ReadFile(TempPath("headless-a.txt"));
  // The content is checked before the comparison, since two missing dumps would also be equal.
  EXPECT_NE(a.find("abc\npresses 1\n"), std::string::npos);
  EXPECT_NE(a.find("attributes:\n0707"), std::string::npos);
  EXPECT_EQ(a, ReadFile(TempPath("headless-b.txt")));
}

TEST(Headless, FailedExpectPrintsTheScreenAndExitsOne) {
  EXPECT_EXIT(RunScript("type \"hi\"\nexpect \"bye\" 0\nkey Esc\n"), ::testing::ExitedWithCode(1),
              "test:2: expected \"bye\" on row 0, the screen shows:\nhi\npresses 0\n(.|\n)*cursor: row");
  EXPECT_EXIT(RunScript("type \"hi\"\nexpect-not \"hi\"\nkey Esc\n"), ::testing::ExitedWithCode(1),
              "test:2: did not expect \"hi\"");
}

TEST(Headless, ScriptThatRunsDryFails) {
  EXPECT_EXIT(RunScript("type \"a\"\n"), ::testing::ExitedWithCode(1), "ran dry(.|\n)*\na\n");
}

TEST(Headless, ProgramEndingBeforeTheScriptFails) {
  EXPECT_EXIT(RunScript("key Esc\ntype \"more\"\n"), ::testing::ExitedWithCode(1),
              "test:2: the program ended \\(exit code 0\\) before this step");
}

TEST(Headless, MouseMoveWithAButtonIsADragOfTheHeldButton) {
  const std::string dump = TempPath("headless-drag.txt");
  EXPECT_EQ(
      RunScript("mouse press left 3 4\nmouse move left 10 5\ndump " + dump + "\nmouse release left 10 5\nkey Esc\n"),
      0);
  // The dump is taken between the drag and the release, so the left button's bit is still set.
  EXPECT_NE(ReadFile(dump).find("pointer: column 10 row 5 buttons 1 "), std::string::npos) << ReadFile(dump);

  EXPECT_EXIT(RunScript("mouse move left 10 5\nkey Esc\n"), ::testing::ExitedWithCode(1),
              "test:1: mouse move left: the left button is not held \\(mouse press left X Y first\\)");
  // Some button being down is not enough: the right one is held, the drag names the left.
  EXPECT_EXIT(RunScript("mouse press right 3 4\nmouse move left 10 5\nkey Esc\n"), ::testing::ExitedWithCode(1),
              "test:2: mouse move left: the left button is not held");
}

TEST(Headless, UnknownKeyFailsWhenItsTurnComes) {
  // Exit code 1 shows that the parser let the name through; a parse error would make RunScript
  // return -2 without ending the process.
  EXPECT_EXIT(RunScript("key Hyper+Q\n"), ::testing::ExitedWithCode(1), "test:1: ");
}

// The run ended well but its last screen could not be kept: that fails the run, with the reason.
TEST(Headless, AFinalDumpThatCannotBeWrittenFailsTheEnd) {
  BuildMachine(TMachine{});
  AddFinalDump(TempPath("no-such-folder/screen.txt"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(EndMachine(0), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot write dump"), std::string::npos);
  // A new machine after the failure: the second end must give 0, so the failed dump may not carry
  // over.
  BuildMachine(TMachine{});
  AddFinalDump(TempPath("headless-final.txt"));
  EXPECT_EQ(EndMachine(0), 0);
}

TEST(Headless, SignalStepEndsThroughTheAbnormalEnd) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        RunScript("signal TERM\n");
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(HeadlessScript, Parses) {
  std::vector<TScriptStep> steps;
  std::string error;
  ASSERT_TRUE(
      ParseScript("key Alt+D\n  type \"a \\\"b\\\"\\n\"\nraw 1D e0 46h\nmouse move 3 4\n"
                  "mouse press right 0 24\ntick 36\nwait-idle\nexpect \"Select drive\" 3\n"
                  "dump-attr out.txt\nsignal hup\n",
                  "s", steps, error))
      << error;
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps[0].Text, "Alt+D");
  EXPECT_EQ(steps[1].Text, "a \"b\"\n");
  // Hex digits are taken in either case and with a trailing h.
  EXPECT_EQ(steps[2].Bytes, (std::vector<uint8_t>{0x1D, 0xE0, 0x46}));
  EXPECT_EQ(steps[3].Action, TMouseAction::Move);
  EXPECT_EQ(steps[3].X, 3);
  EXPECT_EQ(steps[3].Y, 4);
  EXPECT_EQ(steps[4].Button, TMouseButton::Right);
  EXPECT_EQ(steps[5].Count, 36u);
  // No count was given, so this is the default maximum.
  EXPECT_EQ(steps[6].Count, 1000u);
  EXPECT_EQ(steps[7].Row, 3);
  EXPECT_EQ(steps[8].Kind, TStepKind::DumpAttributes);
  EXPECT_EQ(steps[8].Text, "out.txt");
  EXPECT_EQ(steps[9].Signal, SIGHUP);
  EXPECT_EQ(steps[9].Line, 10);
}

TEST(HeadlessScript, RejectsWithTheLine) {
  const char* bad[] = {
      "press Enter",        "key",           "key \"Enter\"",    "type hi",        "type \"unclosed",
      "type \"\\q\"",       "raw",           "raw 1D 100",       "raw zz",         "mouse click 3 4",
      "mouse press left 3", "mouse hop 1 2", "mouse move 1 999", "tick 0",         "tick x",
      "wait-idle 1 2",      "expect",        "expect \"\"",      "expect \"a\" x", "dump a b",
      "signal KILL",
  };
  for (const char* line : bad) {
    std::vector<TScriptStep> steps;
    std::string error;
    // The comment line in front puts the bad line second, so the "s:2: " prefix also proves that
    // skipped lines are counted.
    EXPECT_FALSE(ParseScript(std::string("# first\n") + line + "\n", "s", steps, error)) << line;
    EXPECT_EQ(error.rfind("s:2: ", 0), 0u) << line << " -> " << error;
  }
}

}  // namespace
}  // namespace host

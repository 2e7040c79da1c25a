/*
 * Checks the terminal layer against a pseudo-terminal: the test plays the user on Master and the
 * program gets Slave, so drawn output is read back from Master and bytes written to Master arrive
 * as key input. Fixture tests start from a fresh machine and terminal, whose modes are kept in
 * Cooked for comparison afterwards. Cases that end the process run in a forked child, and the
 * parent judges its wait status, its output and the modes left on Slave.
 */
#include "host/console/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/cpu/clock.h"
#include "host/cpu/exit.h"
#include "host/cpu/extender.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/machine.h"

namespace host {
namespace {

// Compares the flag words and control characters one by one rather than the whole struct; line
// speeds are left out.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal in its usual cooked state, 80x25.
class HostTerminal : public ::testing::Test {
 protected:
  // Cooked is read before StartTerminal can change anything, so it is the state that a restore
  // must reach.
  void SetUp() override {
    winsize ws = {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(Slave, &Cooked), 0);
    BuildMachine(TMachine{});
  }
  // StopTerminal comes before the closes, because putting the modes back needs Slave still open.
  // It does nothing when the test has already stopped the terminal.
  void TearDown() override {
    StopTerminal();
    RemoveSignalHandlers();
    close(Master);
    close(Slave);
  }

  // What the program side wrote so far.
  std::string Drain(int waitMs = 50) {
    std::string s;
    for (;;) {
      pollfd p = {Master, POLLIN, 0};
      // The wait bounds each silence, not the whole call: a chunk that arrives starts it again.
      // With 0 only what is already there is taken.
      if (poll(&p, 1, waitMs) <= 0) break;
      char buffer[65536];
      const ssize_t n = read(Master, buffer, sizeof buffer);
      if (n <= 0) break;
      s.append(buffer, size_t(n));
    }
    return s;
  }

  // Runs Body in a child process, which ends with 98 should Body return. What it wrote on the
  // terminal; Status gets its wait status.
  template <typename TBody>
  std::string RunChild(TBody body, int& status) {
    // The parent keeps draining while the child runs, so that a child that writes a lot cannot
    // block on a full terminal buffer and never end.
    std::string output;
    const pid_t child = fork();
    EXPECT_GE(child, 0);
    if (child < 0) return output;
    if (child == 0) {
      body();
      // _exit keeps the child out of the rest of the test run and of the exit handlers it
      // inherited.
      _exit(98);
    }
    while (waitpid(child, &status, WNOHANG) == 0) output += Drain(10);
    // Picks up what the child wrote between the last drain and its end.
    output += Drain(10);
    return output;
  }

  // The modes belong to the terminal device, not to a process, so the parent sees what the child
  // left behind.
  bool ModesRestored() {
    termios after;
    return tcgetattr(Slave, &after) == 0 && SameModes(after, Cooked);
  }

  int Master = -1, Slave = -1;
  termios Cooked;
};

TEST_F(HostTerminal, TakesTheTerminalAndGivesItBackUnchanged) {
  ASSERT_TRUE(StartTerminal(Slave, Slave));
  EXPECT_TRUE(TerminalActive());
  termios raw;
  ASSERT_EQ(tcgetattr(Slave, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  const std::string setup = Drain();
  // &on[1] skips the escape character, so that a failure message prints readably.
  for (const char* on : {"\x1b[?1049h", "\x1b[?1000h", "\x1b[?1002h", "\x1b[?1006h", "\x1b[?2004h", "\x1b[>4;2m"})
    EXPECT_NE(setup.find(on), std::string::npos) << &on[1];

  StopTerminal();
  EXPECT_FALSE(TerminalActive());
  termios after;
  ASSERT_EQ(tcgetattr(Slave, &after), 0);
  EXPECT_TRUE(SameModes(after, Cooked));
  // Equality, not a search: stopping writes the reset sequence and nothing else.
  EXPECT_EQ(Drain(), kTerminalResetSequence);
  StopTerminal();
  EXPECT_EQ(Drain(10), "") << "a second stop does nothing";
}

TEST_F(HostTerminal, NoTerminalNoOutput) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // The input is a terminal here; the pipe as output must be enough to make the start fail.
  EXPECT_FALSE(StartTerminal(Slave, pipeFds[1]));
  EXPECT_FALSE(TerminalActive());
  PresentScreen();
  pollfd p = {pipeFds[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 10), 0);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(HostTerminal, ScreenIsDrawnOnceAndThenOnlyWhatChanged) {
  ASSERT_TRUE(StartTerminal(Slave, Slave));
  Drain();
  // The low byte is the column and the high byte the row; rows run from 0 to 24, so 25 is just
  // below the screen.
  WriteWord(0x450, 25 << 8);                                 // the cursor off the screen, as the program hides it
  WriteWord(kColourTextAddress + (1 * 80 + 2) * 2, 0x0741);  // 'A' at row 1, column 2
  PresentScreen();
  const std::string first = Drain();
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(first.find("A"), std::string::npos);
  PresentScreen();
  EXPECT_EQ(Drain(10), "");
  // Rows and columns count from 0 in text memory but from 1 in the escape sequence, so row 4,
  // column 9 becomes 5;10. C9h goes out as the three UTF-8 bytes of U+2554.
  WriteWord(kColourTextAddress + (4 * 80 + 9) * 2, 0x07C9);  // '╔'
  PresentScreen();
  EXPECT_EQ(Drain(), "\x1b[5;10H\xE2\x95\x94");
}

TEST_F(HostTerminal, InputReachesTheKeyboardAtInterruptPoints) {
  ASSERT_TRUE(StartTerminal(Slave, Slave));
  ASSERT_EQ(write(Master, "x", 1), 1);
  TRmRegs r = {};
  bool found = false;
  // Up to 200 tries, a millisecond apart, give the byte time to cross the pseudo-terminal. The
  // registers are set afresh each time because the call changes them; a clear zero flag means that
  // a key waits.
  for (int i = 0; i < 200 && !found; ++i) {
    r = {};
    r.SetAX(0x0100);
    ASSERT_TRUE(PassThroughInt(0x16, r).Ok);
    found = !r.Zero();
    if (!found) usleep(1000);
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(r.AL(), 'x');
}

// int 16h 01h as the program asks it; true when a key waits.
bool PollKeyboard() {
  TRmRegs r = {};
  r.SetAX(0x0100);
  EXPECT_TRUE(PassThroughInt(0x16, r).Ok);
  return !r.Zero();
}

// Counts full redraws by their clear-screen sequence; partial updates do not contain it.
int WholeFrames(const std::string& output) {
  int n = 0;
  for (size_t at = output.find("\x1b[2J"); at != std::string::npos; at = output.find("\x1b[2J", at + 1)) ++n;
  return n;
}

TEST_F(HostTerminal, StartUpDrawsOneWholeFrame) {
  ASSERT_TRUE(StartTerminal(Slave, Slave));
  // The program's start-up: the look of its screen set, its first screen drawn; then it waits.
  TRmRegs r = {};
  r.SetAX(0x1003);  // bit 7 a bright background: the look changes
  ASSERT_TRUE(PassThroughInt(0x10, r).Ok);
  WriteWord(kColourTextAddress + (1 * 80 + 2) * 2, 0x1F41);  // 'A'
  std::string output;
  for (int i = 0; i < 2000 && output.find('A') == std::string::npos; ++i) {
    // The polling is what releases the first frame: drawing is held back until the program asks
    // for a key and finds none.
    PollKeyboard();
    output += Drain(0);
  }
  ASSERT_NE(output.find('A'), std::string::npos) << "the first screen never came";
  EXPECT_EQ(WholeFrames(output), 1) << "no blank frame ahead of the program's first";
}

TEST_F(HostTerminal, WaitingProgramSleepsUntilTheNextTick) {
  ASSERT_TRUE(StartTerminal(Slave, Slave));
  // Polls that find nothing, until three timer ticks have passed: a program that only waits
  // is put to sleep until the next tick each time, so a few polls span them.
  const uint64_t start = CurrentTicks();
  int polls = 0;
  // The cap on polls ends the loop should the tick count stand still.
  while (CurrentTicks() < start + 3 && polls < 100000) {
    EXPECT_FALSE(PollKeyboard());
    ++polls;
  }
  // Going to sleep takes 64 empty polls the first time and three after each tick that brought
  // nothing, so three ticks need well under 200.
  EXPECT_LT(polls, 200) << "the program spun through the ticks";
  // Input still wakes it at once.
  ASSERT_EQ(write(Master, "x", 1), 1);
  bool found = false;
  for (int i = 0; i < 200 && !found; ++i) found = PollKeyboard();
  EXPECT_TRUE(found);
}

TEST_F(HostTerminal, TerminationSignalRestoresTheTerminal) {
  int status = 0;
  const std::string output = RunChild(
      [this] {
        InstallSignalHandlers();
        if (!StartTerminal(Slave, Slave)) _exit(99);
        // The signal only leaves a request; InterruptPoint turns it into the exit code 128 + 15 =
        // 143. Were it to return, the child would end with 98.
        kill(getpid(), SIGTERM);
        InterruptPoint();  // the request is acted on here
      },
      status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(ModesRestored());
  EXPECT_NE(output.find(kTerminalResetSequence), std::string::npos);
}

TEST_F(HostTerminal, EndOfInputEndsTheRunAsAHangUpDoes) {
  int endedPipe[2];
  ASSERT_EQ(pipe(endedPipe), 0);
  // With its only write end closed, the pipe reads as end of file at once, just as /dev/null does.
  close(endedPipe[1]);
  const int devNull = open("/dev/null", O_RDONLY);
  ASSERT_GE(devNull, 0);
  for (const int input : {endedPipe[0], devNull}) {
    int status = 0;
    const std::string output = RunChild(
        [this, input] {
          InstallSignalHandlers();
          if (!StartTerminal(input, Slave)) _exit(99);
          for (int i = 0; i < 1000; ++i) InterruptPoint();  // the program waiting for a key
        },
        status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP) << (input == devNull ? "/dev/null" : "a pipe at its end");
    // The modes are not compared here, since the input was no terminal.
    EXPECT_NE(output.find(kTerminalResetSequence), std::string::npos);
  }
  close(endedPipe[0]);
  close(devNull);
}

TEST_F(HostTerminal, CrashRestoresTheTerminal) {
  int status = 0;
  const std::string output = RunChild(
      [this] {
        InstallSignalHandlers();
        dup2(Slave, 1);  // the crash path writes to standard output
        if (!StartTerminal(Slave, 1)) _exit(99);
        raise(SIGSEGV);
      },
      status);
  // The child must still die of the signal itself rather than exit with a code, so its parent sees
  // a real crash.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(ModesRestored());
  EXPECT_NE(output.find(kTerminalResetSequence), std::string::npos);
}

TEST_F(HostTerminal, SizeComesFromTheTerminalCutToWhatFits) {
  // 300x200 is cut in both directions, to 132x124; the other sizes, 60x20 among them, pass
  // unchanged.
  const struct {
    uint16_t Columns, Rows, WantColumns, WantRows;
  } cases[] = {{80, 25, 80, 25}, {132, 43, 132, 43}, {300, 200, 132, 124}, {60, 20, 60, 20}};
  for (const auto& c : cases) {
    winsize ws = {};
    ws.ws_col = c.Columns;
    ws.ws_row = c.Rows;
    ASSERT_EQ(ioctl(Slave, TIOCSWINSZ, &ws), 0);
    // The dup2 happens in a child so that the test run keeps its own standard output. The exit
    // code carries the verdict, as a failed EXPECT in the child would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(Slave, 1);  // the size is read from standard output
      TMachine m;
      m.Screen.Columns = m.Screen.Rows = 0;
      ChooseScreenSize(m.Screen, m.Runner.Headless);
      _exit(m.Screen.Columns == c.WantColumns && m.Screen.Rows == c.WantRows ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.Columns << "x" << c.Rows;
  }
}

TEST(HostTerminalSize, ChosenOnlyWhenNotGiven) {
  TMachine given;
  given.Screen.Columns = 100;
  given.Screen.Rows = 30;
  ChooseScreenSize(given.Screen, given.Runner.Headless);
  EXPECT_EQ(given.Screen.Columns, 100);
  EXPECT_EQ(given.Screen.Rows, 30);

  TMachine headless;
  headless.Runner.Headless = true;
  // Zero columns mean that no size was given; headless then yields 80x25 whatever terminal the
  // tests run in.
  headless.Screen.Columns = headless.Screen.Rows = 0;
  ChooseScreenSize(headless.Screen, headless.Runner.Headless);
  EXPECT_EQ(headless.Screen.Columns, 80);
  EXPECT_EQ(headless.Screen.Rows, 25);
}

}  // namespace
}  // namespace host

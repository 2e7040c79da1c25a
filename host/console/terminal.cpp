#include "host/console/terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/bios/input.h"
#include "host/console/render.h"
#include "host/cpu/clock.h"
#include "host/cpu/exit.h"
#include "host/cpu/interrupts.h"
#include "host/screen_size.h"

namespace host {

const char kTerminalResetSequence[] =
    "\x1b[0m\x1b[0 q\x1b[?25h\x1b[>4;0m\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1049l";

namespace {

const char kSetupSequence[] = "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[>4;2m";

constexpr uint64_t kFrameIntervalNs = 10000000;  // at most 100 frames a second while busy
constexpr uint64_t kWaitFrameNs = 1000000;       // soon after the program starts to wait
// The program waits for the user when it asks the keyboard again and again, finds nothing and
// has nothing else to do: no keystroke or mouse report left for it, no change on the screen.
// So many such polls within the window show it first; the terminal then blocks in poll() until
// input comes or the next timer tick is due, and after a tick that brought nothing a few quick
// polls show that it still waits. A program that works between its polls is slower than that.
constexpr uint32_t kSpinPolls = 64;
constexpr uint32_t kQuietPolls = 3;
constexpr uint64_t kSpinWindowNs = 1000000;
// An unfinished escape sequence ends on a timeout of the decoder's: looked at this often.
constexpr uint64_t kHeldInputWaitNs = 5000000;
// The longest block: a virtual clock brings no tick.
constexpr uint64_t kLongestWaitNs = 1000000000;

struct TTerminal {
  bool Active = false;
  int InFd = -1, OutFd = -1;
  bool ModesSaved = false;
  termios Saved;
  int CrashOutputSlot = -1, CrashModesSlot = -1;
  int SourceId = 0;
  bool InputOpen = true;
  TRenderer Renderer;
  TScreenFrame Frame;
  std::string Output;
  uint64_t LastFrameNs = 0;
  uint64_t LastPolls = 0;
  // The quiet spell: the no-key poll count and the time at its start, and whether the program
  // was found waiting before it.
  uint64_t QuietPolls = 0;
  uint64_t QuietSinceNs = 0;
  bool Idle = false;
  struct sigaction OldWinch;
};

TTerminal Term;
volatile sig_atomic_t Resized = 0;
bool AtExitRegistered = false;

uint64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void OnWinch(int) { Resized = 1; }

bool TerminalSize(int fd, uint16_t& columns, uint16_t& rows) {
  winsize ws;
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone; nothing sensible is left to do with the frame
    }
  }
}

// Everything the terminal has sent so far, to the decoder.
bool ReadInput(int timeoutMs) {
  if (!Term.InputOpen) return false;
  bool got = false;
  for (int round = 0; round < 16; ++round) {
    pollfd p = {Term.InFd, POLLIN, 0};
    const int ready = poll(&p, 1, round == 0 ? timeoutMs : 0);
    if (ready <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
    uint8_t buffer[4096];
    const bool noDescriptor = (p.revents & POLLNVAL) != 0;
    const ssize_t n = noDescriptor ? 0 : read(Term.InFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of input, or no input at all: nothing the user does can reach the program any
      // more, so the run ends as a hang-up ends it.
      Term.InputOpen = false;
      RequestTermination(SIGHUP);
      break;
    }
    FeedTerminalInput(buffer, size_t(n));
    got = true;
  }
  return got;
}

// Brings the terminal up to date with the screen; true when that took any output.
bool Present() {
  if (!Term.Active) return false;
  Term.LastFrameNs = NowNs();
  CaptureScreen(Term.Frame);
  Term.Output.clear();
  Term.Renderer.Render(Term.Frame, Term.Output);
  if (Term.Output.empty()) return false;
  WriteAll(Term.OutFd, Term.Output.data(), Term.Output.size());
  return true;
}

void StartQuietSpell(uint64_t polls, uint64_t now, bool idle) {
  Term.QuietPolls = polls;
  Term.QuietSinceNs = now;
  Term.Idle = idle;
}

int IdleWaitMs() {
  uint64_t ns = std::min(NsUntilNextTick(), kLongestWaitNs);
  if (TerminalInputHeld()) ns = std::min(ns, kHeldInputWaitNs);
  return int((ns + 999999) / 1000000);
}

// The program has just polled the keyboard and found nothing: while it demonstrably waits,
// sleeps until there is something for it to do.
void WaitWhileIdle(uint64_t polls, uint64_t now) {
  if (ConsecutiveNoKeyPolls() == 0 || InputQueued() || !Term.InputOpen || polls < Term.QuietPolls ||
      now - Term.QuietSinceNs > kSpinWindowNs) {
    StartQuietSpell(polls, now, false);
    return;
  }
  if (polls - Term.QuietPolls < (Term.Idle ? kQuietPolls : kSpinPolls)) return;
  if (Present()) {
    StartQuietSpell(polls, now, false);  // it drew meanwhile: not done yet
    return;
  }
  const bool input = ReadInput(IdleWaitMs());
  StartQuietSpell(NoKeyPollCount(), NowNs(), !input);
}

void Pump() {
  if (!Term.Active) return;
  if (Resized) {
    Resized = 0;
    uint16_t columns, rows;
    if (TerminalSize(Term.OutFd, columns, rows)) Term.Renderer.SetViewport(columns, rows);
  }
  const bool input = ReadInput(0);
  FlushTerminalInput(false);

  const uint64_t now = NowNs();
  const uint64_t polls = NoKeyPollCount();
  const bool waiting = polls != Term.LastPolls;
  Term.LastPolls = polls;
  const bool drawn = now - Term.LastFrameNs >= (waiting ? kWaitFrameNs : kFrameIntervalNs) && Present();
  if (input || drawn) StartQuietSpell(polls, now, false);
  else if (waiting) WaitWhileIdle(polls, now);
}

void StopAtProcessExit() { StopTerminal(); }

}  // namespace

void ChooseScreenSize(TScreenDescription& screen, bool headless) {
  if (screen.Columns != 0 && screen.Rows != 0) return;
  TScreenSize size = {kDefaultColumns, kDefaultRows};
  uint16_t columns, rows;
  if (!headless && isatty(STDOUT_FILENO) && TerminalSize(STDOUT_FILENO, columns, rows))
    size = FitScreenSize(columns, rows);
  screen.Columns = size.Columns;
  screen.Rows = size.Rows;
}

bool StartTerminal(int inFd, int outFd) {
  if (Term.Active || !isatty(outFd)) return false;
  Term.InFd = inFd;
  Term.OutFd = outFd;
  Term.InputOpen = true;
  Term.ModesSaved = isatty(inFd) && tcgetattr(inFd, &Term.Saved) == 0;
  // The crash path first: from here on any way out puts the terminal back.
  Term.CrashOutputSlot = SetCrashOutput(kTerminalResetSequence, sizeof kTerminalResetSequence - 1);
  if (Term.ModesSaved) {
    Term.CrashModesSlot = SetCrashTermios(inFd, Term.Saved);
    termios raw = Term.Saved;
    cfmakeraw(&raw);
    tcsetattr(inFd, TCSANOW, &raw);
  }
  Term.Active = true;
  WriteAll(outFd, kSetupSequence, sizeof kSetupSequence - 1);

  Term.Renderer = TRenderer(ColourModeFromEnvironment());
  uint16_t columns = 0, rows = 0;
  TerminalSize(outFd, columns, rows);
  Term.Renderer.SetViewport(columns, rows);
  // The first frame when the program first waits, or after a busy spell: not the blank screen
  // of before its start-up.
  Term.LastFrameNs = NowNs();
  Term.LastPolls = NoKeyPollCount();
  StartQuietSpell(Term.LastPolls, Term.LastFrameNs, false);

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnWinch;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &Term.OldWinch);

  Term.SourceId = AddInterruptSource(Pump);
  AddExitHandler(StopTerminal);
  if (!AtExitRegistered) {
    AtExitRegistered = true;
    std::atexit(StopAtProcessExit);
  }
  return true;
}

void StopTerminal() {
  if (!Term.Active) return;
  Term.Active = false;
  RemoveInterruptSource(Term.SourceId);
  sigaction(SIGWINCH, &Term.OldWinch, nullptr);
  WriteAll(Term.OutFd, kTerminalResetSequence, sizeof kTerminalResetSequence - 1);
  if (Term.ModesSaved) tcsetattr(Term.InFd, TCSANOW, &Term.Saved);
  ClearCrashOutput(Term.CrashOutputSlot);
  ClearCrashTermios(Term.CrashModesSlot);
  Term.CrashOutputSlot = Term.CrashModesSlot = -1;
}

bool TerminalActive() { return Term.Active; }

void PresentScreen() { Present(); }

bool WaitForTerminalInput(int timeoutMs) {
  if (!Term.Active) return false;
  PresentScreen();
  return ReadInput(timeoutMs);
}

}  // namespace host

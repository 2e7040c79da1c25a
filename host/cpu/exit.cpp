#include "host/cpu/exit.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

std::vector<std::function<void()>> Chain;

volatile sig_atomic_t TerminationSignal = 0;
volatile sig_atomic_t BreakRequests = 0;

constexpr int kCrashSlots = 4;
struct TCrashOutput {
  volatile sig_atomic_t Valid;
  size_t Count;
  char Bytes[kCrashOutputMax];
};
struct TCrashTermios {
  volatile sig_atomic_t Valid;
  int Fd;
  termios Modes;
};
TCrashOutput CrashOutputs[kCrashSlots];
TCrashTermios CrashModes[kCrashSlots];

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGQUIT};

// The crash handlers' own stack: a stack overflow leaves none to run on. Static, as nothing may
// be allocated for a crash.
constexpr size_t kCrashStackSize = 128 * 1024;
alignas(16) char CrashStack[kCrashStackSize];
stack_t SavedAltStack;
bool AltStackInstalled = false;
const int kRequestSignals[] = {SIGTERM, SIGHUP, SIGINT};
// The other signals whose default action ends the process: the terminal is restored as for a
// crash before that action is taken. One that was ignored when the handlers were installed
// stays ignored (as under nohup), as it would not end the process.
const int kEndingSignals[] = {SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGXCPU,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,  SIGPWR,  SIGSTKFLT};
bool EndingSignalIgnored(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}
// Which of them (and of the real-time signals) were ignored at installation.
bool KeptIgnored[NSIG];

void OnRequestSignal(int sig) {
  if (sig == SIGINT) {
    BreakRequests = BreakRequests + 1;
  } else {
    TerminationSignal = sig;
  }
}

void OnCrashSignal(int sig) {
  for (const TCrashOutput& o : CrashOutputs) {
    if (!o.Valid) continue;
    size_t done = 0;
    while (done < o.Count) {
      const ssize_t n = write(1, o.Bytes + done, o.Count - done);
      if (n <= 0) break;
      done += size_t(n);
    }
  }
  for (const TCrashTermios& t : CrashModes) {
    if (t.Valid) tcsetattr(t.Fd, TCSANOW, &t.Modes);
  }
  // SA_RESETHAND put the default action back; the re-raised signal fires when we return.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// A request signal in a process that keeps no state worth finishing: it ends at once, as a
// crash does, with the terminal restored, and dies of the signal.
void OnEndingSignal(int sig) {
  Install(sig, SIG_DFL, 0);
  OnCrashSignal(sig);
}

}  // namespace

void AddExitHandler(std::function<void()> handler) { Chain.push_back(std::move(handler)); }

void RunExitChain() {
  // Popped before it runs, so a handler that ends the program again does not run twice.
  while (!Chain.empty()) {
    std::function<void()> handler = std::move(Chain.back());
    Chain.pop_back();
    if (handler) handler();
  }
}

void AbnormalEnd(int code) {
  RunExitChain();
  std::fflush(nullptr);
  _exit(code);
}

void InstallSignalHandlers() {
  if (!AltStackInstalled) {
    stack_t ss = {};
    ss.ss_sp = CrashStack;
    ss.ss_size = sizeof CrashStack;
    AltStackInstalled = sigaltstack(&ss, &SavedAltStack) == 0;
  }
  for (int sig : kRequestSignals) Install(sig, OnRequestSignal, SA_RESTART);
  for (int sig : kCrashSignals) Install(sig, OnCrashSignal, SA_RESETHAND | SA_ONSTACK);
  const auto installEnding = [](int sig) {
    KeptIgnored[sig] = EndingSignalIgnored(sig);
    if (!KeptIgnored[sig]) Install(sig, OnCrashSignal, SA_RESETHAND | SA_ONSTACK);
  };
  for (int sig : kEndingSignals) installEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installEnding(sig);
}

void RemoveSignalHandlers() {
  for (int sig : kRequestSignals) Install(sig, SIG_DFL, 0);
  for (int sig : kCrashSignals) Install(sig, SIG_DFL, 0);
  const auto removeEnding = [](int sig) { Install(sig, KeptIgnored[sig] ? SIG_IGN : SIG_DFL, 0); };
  for (int sig : kEndingSignals) removeEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) removeEnding(sig);
  if (AltStackInstalled) {
    sigaltstack(&SavedAltStack, nullptr);
    AltStackInstalled = false;
  }
}

void EndOnRequestSignals() {
  for (int sig : kRequestSignals) Install(sig, OnEndingSignal, 0);
}

void RequestTermination(int sig) { TerminationSignal = sig; }

void ActOnTerminationRequest() {
  const int sig = TerminationSignal;
  if (sig != 0) {
    TerminationSignal = 0;
    AbnormalEnd(128 + sig);
  }
}

bool TakeBreakRequest() {
  if (BreakRequests == 0) return false;
  BreakRequests = BreakRequests - 1;
  return true;
}

void RequestBreak() { BreakRequests = BreakRequests + 1; }

int SetCrashOutput(const void* bytes, size_t count) {
  if (count > kCrashOutputMax) return -1;
  for (int i = 0; i < kCrashSlots; ++i) {
    TCrashOutput& o = CrashOutputs[i];
    if (o.Valid) continue;
    std::memcpy(o.Bytes, bytes, count);
    o.Count = count;
    o.Valid = 1;  // last, so a signal never sees a half-filled slot
    return i;
  }
  return -1;
}

void ClearCrashOutput(int slot) {
  if (slot >= 0 && slot < kCrashSlots) CrashOutputs[slot].Valid = 0;
}

int SetCrashTermios(int fd, const termios& modes) {
  for (int i = 0; i < kCrashSlots; ++i) {
    TCrashTermios& t = CrashModes[i];
    if (t.Valid) continue;
    t.Fd = fd;
    t.Modes = modes;
    t.Valid = 1;
    return i;
  }
  return -1;
}

void ClearCrashTermios(int slot) {
  if (slot >= 0 && slot < kCrashSlots) CrashModes[slot].Valid = 0;
}

void ResetExitState() {
  Chain.clear();
  TerminationSignal = 0;
  BreakRequests = 0;
  for (TCrashOutput& o : CrashOutputs) o.Valid = 0;
  for (TCrashTermios& t : CrashModes) t.Valid = 0;
}

}  // namespace host

#pragma once

#include <cstddef>
#include <functional>

struct termios;

namespace host {

// The extender's exit-handler chain: handlers run in reverse order of registration, each once,
// on the normal end (RunExitChain, from EndMachine) and on an abnormal end.
void AddExitHandler(std::function<void()> handler);
void RunExitChain();

// The abnormal-end path, callable from an interrupt handler: runs the exit chain and ends the
// process with Code.
[[noreturn]] void AbnormalEnd(int code);

// SIGTERM and SIGHUP ask for an abnormal end at the next interrupt point (exit code 128 + the
// signal); SIGINT becomes a pending Ctrl+Break for the keyboard to take. SIGSEGV, SIGBUS,
// SIGABRT, SIGFPE, SIGILL, SIGTRAP and SIGQUIT write the registered crash output to fd 1,
// restore the registered terminal modes and re-raise: nothing else runs in a crashing process.
// Every other signal whose default action ends the process (PIPE, USR1, USR2, ALRM, XFSZ, XCPU,
// VTALRM, PROF, IO, SYS, PWR, STKFLT, the real-time ones) does the same unless it was ignored.
// Those handlers run on a stack of their own, so that a stack overflow still restores.
void InstallSignalHandlers();
void RemoveSignalHandlers();

// For a test driver, whose engine loops pass no interrupt point and which reads no keyboard:
// from now on SIGTERM, SIGHUP and SIGINT end the process at once, blocked in a system call or
// not, restoring what a crash restores and dying of the signal. Call after StartMachine.
void EndOnRequestSignals();

// The end SIGTERM or SIGHUP asks for (Sig names which), asked from inside: at the next
// interrupt point the exit chain runs and the process exits with 128 + Sig.
void RequestTermination(int sig);

// Called at every interrupt point.
void ActOnTerminationRequest();
// Takes one pending Ctrl+Break (from SIGINT); false when none is pending.
bool TakeBreakRequest();
void RequestBreak();

// Async-signal-safe restore data for crashes, copied into fixed storage now. A slot holds up
// to kCrashOutputMax bytes; a termios slot restores one descriptor. -1 when all slots are used.
constexpr size_t kCrashOutputMax = 256;
int SetCrashOutput(const void* bytes, size_t count);
void ClearCrashOutput(int slot);
int SetCrashTermios(int fd, const termios& modes);
void ClearCrashTermios(int slot);

// Clears the chain, the requests and the crash slots.
void ResetExitState();

}  // namespace host

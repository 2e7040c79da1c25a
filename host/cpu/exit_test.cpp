#include "host/cpu/exit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "host/machine.h"

namespace host {
namespace {

class HostExit : public ::testing::Test {
 protected:
  void SetUp() override { BuildMachine(TMachine{}); }
  void TearDown() override { RemoveSignalHandlers(); }
};

TEST_F(HostExit, ChainRunsInReverseOrderOnce) {
  std::string order;
  AddExitHandler([&] { order += 'a'; });
  AddExitHandler([&] { order += 'b'; });
  AddExitHandler([&] {
    order += 'c';
    RunExitChain();  // a handler that ends again does not run the rest twice
  });
  EXPECT_EQ(EndMachine(3), 3);
  EXPECT_EQ(order, "cba");
  RunExitChain();
  EXPECT_EQ(order, "cba");
}

TEST_F(HostExit, AbnormalEndRunsTheChainAndExitsWithTheCode) {
  EXPECT_EXIT(
      {
        AddExitHandler([] { std::fputs("first\n", stderr); });
        AddExitHandler([] { std::fputs("second\n", stderr); });
        AbnormalEnd(7);
      },
      ::testing::ExitedWithCode(7), "second\nfirst\n$");
}

TEST_F(HostExit, InterruptSignalBecomesABreakRequest) {
  InstallSignalHandlers();
  EXPECT_FALSE(TakeBreakRequest());
  raise(SIGINT);
  raise(SIGINT);
  EXPECT_TRUE(TakeBreakRequest());
  EXPECT_TRUE(TakeBreakRequest());
  EXPECT_FALSE(TakeBreakRequest());
}

// The death test reads fd 2; the crash output goes to fd 1.
void ArmCrashOutput() {
  dup2(2, 1);
  const char restore[] = "\x1b[?1049lrestored\n";
  SetCrashOutput(restore, sizeof restore - 1);
  InstallSignalHandlers();
}

TEST_F(HostExit, CrashWritesTheRestoreBytesAndDiesOfTheSignal) {
  for (const int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGQUIT}) {
    EXPECT_EXIT(
        {
          ArmCrashOutput();
          raise(sig);
        },
        ::testing::KilledBySignal(sig), "restored")
        << strsignal(sig);
  }
}

TEST_F(HostExit, EverySignalThatEndsTheProcessWritesTheRestoreBytesFirst) {
  for (const int sig :
       {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGRTMIN, SIGRTMAX}) {
    EXPECT_EXIT(
        {
          ArmCrashOutput();
          raise(sig);
        },
        ::testing::KilledBySignal(sig), "restored")
        << strsignal(sig);
  }
}

// Ignored by whoever started the program (nohup, a shell's background job): still ignored.
TEST_F(HostExit, AnIgnoredEndingSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGUSR1, SIG_IGN);
        ArmCrashOutput();
        raise(SIGUSR1);
        RemoveSignalHandlers();
        raise(SIGUSR1);
        std::fputs("still running\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^still running\n$");
}

// Deep enough to run out of any stack: a frame that the compiler cannot fold away, and a limit
// it cannot see through.
volatile int NoDepthLimit = -1;
int Recurse(int depth) {
  if (depth == NoDepthLimit) return 0;
  volatile char frame[4096];
  frame[depth % sizeof frame] = char(depth);
  return Recurse(depth + 1) + frame[0];
}

TEST_F(HostExit, StackOverflowStillWritesTheRestoreBytes) {
  EXPECT_EXIT(
      {
        ArmCrashOutput();
        Recurse(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "restored");
}

TEST_F(HostExit, CrashRestoresTheTerminalModes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios cooked;
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  ASSERT_TRUE(cooked.c_lflag & ICANON);

  EXPECT_EXIT(
      {
        SetCrashTermios(slave, cooked);
        termios raw = cooked;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        InstallSignalHandlers();
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  close(slave);
  close(master);
}

// A driver's request signals do not wait for an interrupt point that may never come: each ends
// the process at once, of the signal, after the crash output.
TEST_F(HostExit, RequestSignalsEndADriverAtOnce) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          ArmCrashOutput();
          EndOnRequestSignals();
          raise(sig);
          _exit(0);
        },
        ::testing::KilledBySignal(sig), "restored")
        << strsignal(sig);
  }
}

}  // namespace
}  // namespace host

#pragma once

// Test support for runs of the built executable: salvage started on a fresh pseudo-terminal,
// with what reached the terminal, how the run ended and whether the terminal's modes were kept.

#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {

constexpr uid_t kNobody = 65534;

struct TRun {
  bool Exited = false;
  int Status = -1;     // the exit status when Exited
  int Signal = 0;      // the signal that killed it, when one did
  std::string Output;  // what reached the terminal
  bool ModesKept = false;
};

// How a run is made: as the user nobody; Keys typed every 200 ms once the program has written
// to the terminal (a program that has started waits for them to end); Signal sent once, 300 ms
// after the start.
struct TRunWay {
  bool AsNobody = false;
  std::string Keys;
  int Signal = 0;
};

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

inline std::string SalvagePath() {
  const char* build = std::getenv("SALVAGE_BUILD_DIR");
  const std::string path = build ? std::string(build) + "/salvage" : std::string();
  return !path.empty() && access(path.c_str(), X_OK) == 0 ? path : std::string();
}

inline TRun RunSalvage(const std::string& salvage, const std::vector<std::string>& options, const TRunWay& way = {}) {
  TRun run;
  winsize ws = {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return run;
  termios before = {};
  tcgetattr(slave, &before);
  std::vector<std::string> words = {salvage};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    // The test's signal dispositions and mask are not the program's.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nobody may not reach the test's own folder either.
    if (way.AsNobody && (chdir("/") != 0 || setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // A guard against a run that hangs, not a measurement.
  for (int waited = 0; child > 0 && waited < 60000; waited += 20) {
    if (!way.Keys.empty() && !run.Output.empty() && waited % 200 == 0 &&
        write(master, way.Keys.data(), way.Keys.size()) != ssize_t(way.Keys.size())) {
      break;
    }
    if (way.Signal != 0 && waited == 300) kill(child, way.Signal);
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) run.Output.append(buffer, size_t(n));
      continue;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      run.Exited = WIFEXITED(status);
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      break;
    }
  }
  if (!run.Exited && run.Signal == 0 && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  for (pollfd p = {master, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.Output.append(buffer, size_t(n));
  }
  termios after = {};
  run.ModesKept = tcgetattr(slave, &after) == 0 && SameModes(before, after);
  close(master);
  close(slave);
  return run;
}

// One line, on a terminal left as it was, and exit status 2.
inline void ExpectRefusedStart(const TRun& run, const std::string& message) {
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Output, "salvage: " + message + "\r\n");
  EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << "the terminal was written to";
  EXPECT_TRUE(run.ModesKept) << "the terminal's modes changed";
}

}  // namespace host

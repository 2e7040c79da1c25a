// The executable started with a --disk= it cannot use: one line on a terminal it never
// touched, and a failing exit status. Runs build/salvage on a pseudo-terminal.

#include <dirent.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

constexpr uid_t kNobody = 65534;

struct TRun {
  bool Exited = false;
  int Status = -1;
  std::string Output;  // what reached the terminal
  bool ModesKept = false;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string SalvagePath() {
  const char* build = std::getenv("SALVAGE_BUILD_DIR");
  const std::string path = build ? std::string(build) + "/salvage" : std::string();
  return !path.empty() && access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Runs salvage with Options on a fresh pseudo-terminal, as the user nobody when AsNobody. Keys,
// when given, are typed every 200 ms once the program has written to the terminal (a program
// that has started waits for them to end).
TRun RunSalvage(const std::string& salvage, const std::vector<std::string>& options, bool asNobody = false,
                const std::string& keys = {}) {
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
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // A guard against a run that hangs, not a measurement.
  for (int waited = 0; child > 0 && waited < 60000; waited += 20) {
    if (!keys.empty() && !run.Output.empty() && waited % 200 == 0 &&
        write(master, keys.data(), keys.size()) != ssize_t(keys.size())) {
      break;
    }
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
      break;
    }
  }
  if (!run.Exited && child > 0) {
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

class HostDiskStart : public TStoreFolder {
 protected:
  void SetUp() override {
    TStoreFolder::SetUp();
    Salvage = SalvagePath();
    if (Salvage.empty()) GTEST_SKIP() << "no salvage executable in SALVAGE_BUILD_DIR";
  }

  // One line, on a terminal left as it was, and exit status 2.
  void ExpectRefused(const TRun& run, const std::string& message) {
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output, "salvage: " + message + "\r\n");
    EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << "the terminal was written to";
    EXPECT_TRUE(run.ModesKept) << "the terminal's modes changed";
  }

  std::string Salvage;
};

TEST_F(HostDiskStart, ADiskThatCannotBeUsedStopsTheStartInOneLine) {
  const std::string empty = MakeImage("empty.img", {});
  const std::string good = MakeImage("good.img", PatternBytes(4096));
  struct {
    std::vector<std::string> Options;
    std::string Message;
  } kCases[] = {
      {{"--disk=" + PathOf("none.img")}, "cannot open disk \"" + PathOf("none.img") + "\": No such file or directory"},
      {{"--disk=" + Root}, "disk \"" + Root + "\" is a folder, not an image file or a block device"},
      {{"--disk=" + empty}, "disk image \"" + empty + "\" is empty"},
      {{"--disk=" + good, "--disk=" + empty}, "disk image \"" + empty + "\" is empty"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Options.back());
    ExpectRefused(RunSalvage(Salvage, c.Options), c.Message);
  }
}

// A block device node that only root may open (a loop or disk device, 0600 or 0660 root).
std::string DeviceNobodyMayOpen() {
  DIR* dev = opendir("/dev");
  if (!dev) return {};
  std::string found;
  while (dirent* entry = readdir(dev)) {
    const std::string path = std::string("/dev/") + entry->d_name;
    struct stat st = {};
    if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && (st.st_mode & 0006) == 0 && st.st_uid != kNobody &&
        st.st_gid != kNobody) {
      found = path;
      break;
    }
  }
  closedir(dev);
  return found;
}

TEST_F(HostDiskStart, ADeviceTheUserMayNotOpenStopsTheStartInOneLine) {
  const std::string device = DeviceNobodyMayOpen();
  if (device.empty()) GTEST_SKIP() << "no block device that only root may open";
  // As root every device opens; the run then is the user nobody's.
  const bool asNobody = geteuid() == 0;
  if (!asNobody && access(device.c_str(), R_OK) == 0) GTEST_SKIP() << device << " opens for this user";
  ExpectRefused(RunSalvage(Salvage, {"--disk=" + device}, asNobody),
                "cannot open disk \"" + device + "\": Permission denied");
}

// The other side: with a disk it can use, the start goes on and takes the terminal (until
// Alt+X ends the program).
TEST_F(HostDiskStart, AUsableDiskLetsTheStartGoOn) {
  const TRun run = RunSalvage(Salvage, {"--disk=" + MakeImage("good.img", PatternBytes(4096))}, false, "\x1bx");
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace host

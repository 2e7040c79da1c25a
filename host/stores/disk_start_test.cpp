// The executable started with a --disk= it cannot use: one line on a terminal it never
// touched, and a failing exit status. Runs build/salvage on a pseudo-terminal.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "host/start_testing.h"
#include "host/stores/stores_testing.h"

namespace host {
namespace {

class HostDiskStart : public TStoreFolder {
 protected:
  void SetUp() override {
    TStoreFolder::SetUp();
    Salvage = SalvagePath();
    if (Salvage.empty()) GTEST_SKIP() << "no salvage executable in SALVAGE_BUILD_DIR";
  }

  void ExpectRefused(const TRun& run, const std::string& message) { ExpectRefusedStart(run, message); }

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

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  return std::filesystem::copy_file(from, to, error) && !error;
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

// Whether every folder above Path lets other users through and Path lets them run it.
bool OthersMayRun(const std::string& path) {
  struct stat st = {};
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
    if (stat(path.substr(0, slash).c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

TEST_F(HostDiskStart, ADeviceTheUserMayNotOpenStopsTheStartInOneLine) {
  const std::string device = DeviceNobodyMayOpen();
  if (device.empty()) GTEST_SKIP() << "no block device that only root may open";
  // As root every device opens; the run then is the user nobody's.
  const bool asNobody = geteuid() == 0;
  if (!asNobody && access(device.c_str(), R_OK) == 0) GTEST_SKIP() << device << " opens for this user";
  std::string salvage = Salvage;
  if (asNobody && !OthersMayRun(salvage)) {
    // A checkout in a folder that others cannot enter (a 0700 home, a mktemp -d folder): a copy
    // in this test's own folder, opened to others, is what nobody runs.
    salvage = PathOf("salvage");
    if (chmod(Root.c_str(), 0755) != 0 || !CopyFile(Salvage, salvage) || chmod(salvage.c_str(), 0755) != 0 ||
        !OthersMayRun(salvage))
      GTEST_SKIP() << "no copy of the executable that the user nobody may run (" << Root << " is not reachable)";
  }
  ExpectRefused(RunSalvage(salvage, {"--disk=" + device}, {.AsNobody = asNobody}),
                "cannot open disk \"" + device + "\": Permission denied");
}

// The other side: with a disk it can use, the start goes on and takes the terminal (until
// Alt+X ends the program).
TEST_F(HostDiskStart, AUsableDiskLetsTheStartGoOn) {
  const TRun run = RunSalvage(Salvage, {"--disk=" + MakeImage("good.img", PatternBytes(4096))}, {.Keys = "\x1bx"});
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace host

// The start-up and shut-down sequence, watched through services that record their calls.
#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config.h"
#include "app/main_window.h"

namespace {

// Stands in for the real services: each call adds a word to Calls, so comparing the whole list
// catches a missing, extra or misplaced step.
class TRecordingServices : public TStartupServices {
 public:
  std::vector<std::string> Calls;
  bool WindowFails = false;
  // Never dereferenced by the sequence: it only hands it back to the services.
  TMainWindow* Window = reinterpret_cast<TMainWindow*>(&Calls);

  void InitUnits() override { Calls.push_back("units"); }
  void ReadConfiguration() override {
    Calls.push_back("configuration");
    // The mode is set inside this step, as a configuration file would do it, so a sequence that
    // read the mode earlier would miss it.
    cfgStartupMode = ConfiguredMode;
  }
  void TakeCaptions() override { Calls.push_back("captions"); }
  void SwitchHeap() override { Calls.push_back("heap"); }
  void StartVideo() override { Calls.push_back("video"); }
  void InitDesktop() override { Calls.push_back("desktop"); }
  void StartInput() override { Calls.push_back("input"); }
  TMainWindow* NewMainWindow() override {
    Calls.push_back("window");
    return WindowFails ? nullptr : Window;
  }
  void InstallMainWindow(TMainWindow& Main) override {
    // Compares addresses, so a different window shows up as another word and fails the comparison.
    Calls.push_back(&Main == Window ? "install" : "install another");
  }
  void OpenStartupDevice(TMainWindow&) override { Calls.push_back("open"); }
  void RunEventLoop() override { Calls.push_back("loop"); }
  void ClearIdleHook() override { Calls.push_back("unhook"); }
  void StopInput() override { Calls.push_back("stop input"); }
  void FreeFont() override { Calls.push_back("free font"); }
  void StopVideo() override { Calls.push_back("stop video"); }

  // By default no start-up device is configured, so no "open" is expected.
  int32_t ConfiguredMode = -1;
};

using TCalls = std::vector<std::string>;

// Ends with "window" because the attempt is recorded even when it yields nullptr.
const TCalls StartUp = {"units", "configuration", "captions", "heap", "video", "desktop", "input", "window"};
const TCalls ShutDown = {"unhook", "stop input", "free font", "stop video"};

// Flattens the parts in order: StartUp, two calls and ShutDown give 8 + 2 + 4 = 14 entries.
TCalls Join(std::initializer_list<TCalls> Parts) {
  TCalls All;
  for (const TCalls& Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

class ProgramTest : public ::testing::Test {
 protected:
  // The recording services write the global cfgStartupMode, which must not leak into the next
  // test.
  void TearDown() override { ResetConfiguration(); }
};

TEST_F(ProgramTest, StartsRunsAndShutsDownInOrder) {
  TRecordingServices Services;
  EXPECT_EQ(RunProgram(Services), 0);
  EXPECT_EQ(Services.Calls, Join({StartUp, {"install", "loop"}, ShutDown}));
}

// The start-up device is opened once the window stands and before the first event.
TEST_F(ProgramTest, ConfiguredDeviceOpensBeforeTheLoop) {
  // Mode 0 matters as much as 1: it shows that only -1 suppresses the opening, not zero.
  for (int32_t Mode : {0, 1}) {
    // New services for each mode, so that Calls starts empty.
    TRecordingServices Services;
    Services.ConfiguredMode = Mode;
    RunProgram(Services);
    EXPECT_EQ(Services.Calls, Join({StartUp, {"install", "open", "loop"}, ShutDown})) << "mode " << Mode;
  }
}

TEST_F(ProgramTest, NoMainWindowGoesStraightToShutDown) {
  TRecordingServices Services;
  Services.WindowFails = true;
  // A device is configured on purpose: the missing "open" then comes from the missing window, not
  // from the mode.
  Services.ConfiguredMode = 1;
  RunProgram(Services);
  EXPECT_EQ(Services.Calls, Join({StartUp, ShutDown}));
}

}  // namespace

// Test support for the file and folder dialogs: the desktop on a text screen over a virtual PC
// whose drives C: and D: are a temporary host folder tree of the test's own, and events fed
// one at a time while a dialog waits, with checks between them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "host/machine_description.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_testing.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "ui/controls_testing.h"
#include "ui/dir_list.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/view_testing.h"

namespace file_dialog_testing {

using dostest::Oem;

// A step of a run: a check made while the program waits, or an event given to it.
struct TStep {
  std::function<void()> Check;
  bool HasEvent = false;
  TEventRecord Event{};
};

inline std::deque<TStep>& PendingSteps() {
  static std::deque<TStep> Steps;
  return Steps;
}

// The steps are taken whenever the program waits with nothing queued: the checks up to the
// next event, then that event. A wait after the last one fails the test.
inline void Feed(std::vector<TStep> Steps) {
  PendingSteps().assign(Steps.begin(), Steps.end());
  IdleHook = [] {
    while (!PendingSteps().empty()) {
      TStep Step = PendingSteps().front();
      PendingSteps().pop_front();
      if (Step.Check) Step.Check();
      if (Step.HasEvent) {
        QueueEvent(Step.Event);
        return;
      }
    }
    view_testing::FailWhenIdle();
  };
}

inline TStep Press(TKeyCode Code, uint8_t Char = 0) {
  TStep Step;
  Step.HasEvent = true;
  Step.Event = controls_testing::Key(Code, Char);
  return Step;
}

inline TStep Then(std::function<void()> Check) {
  TStep Step;
  Step.Check = std::move(Check);
  return Step;
}

// Code page 866 text typed into the focused input: each character on a key that no control
// answers by itself.
inline std::vector<TStep> Typed(const std::string& Text) {
  std::vector<TStep> Steps;
  for (char Char : Text) Steps.push_back(Press(MakeKeyCode(0x02, 0), uint8_t(Char)));
  return Steps;
}

// Steps joined in order.
inline std::vector<TStep> Steps(std::initializer_list<std::vector<TStep>> Parts) {
  std::vector<TStep> All;
  for (const auto& Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

constexpr TKeyCode kcY = MakeKeyCode(0x15, 0);

// The items of a folder list as it shows them.
inline std::vector<std::string> ListTexts(TDirListBox& List) {
  std::vector<std::string> Shown;
  for (int32_t I = 0; I < List.ItemCount; ++I) {
    char Text[MaxItemText + 1];
    uint32_t Colour = 0;
    List.GetText(Text, I, List.ColumnWidth - 2, Colour);
    Shown.push_back(Text);
  }
  return Shown;
}

// The desktop with C: and D: on the test's own host folders (English texts).
class FolderTreeTest : public view_testing::DesktopTest {
 protected:
  std::filesystem::path Root;

  virtual bool LongNames() const { return true; }

  void SetUp() override {
    DesktopTest::SetUp();
    char Folder[] = "/tmp/salvage-filedlg-XXXXXX";
    ASSERT_NE(mkdtemp(Folder), nullptr);
    Root = Folder;
    std::filesystem::create_directories(Root / "c");
    std::filesystem::create_directories(Root / "d");
    host::TDosDescription Dos;
    Dos.LongNames = LongNames();
    Dos.Drives.push_back({'C', (Root / "c").string()});
    Dos.Drives.push_back({'D', (Root / "d").string()});
    host::InstallDos(Dos);
    dostest::ResetDosLayer();
    LongNamesAvailable = LongNames() ? 1 : 0;
    Messages = MessagesEnglish;
    ButtonCaptions = nullptr;
    FileDialogTexts = nullptr;
  }
  void TearDown() override {
    Messages = MessagesRussian;
    PendingSteps().clear();
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
    DesktopTest::TearDown();
  }

  // Relative host paths (UTF-8, '/' between names) below the folder of drive C:.
  std::filesystem::path HostPath(const std::string& Relative) const { return Root / "c" / Relative; }
  void MakeFolder(const std::string& Relative) const { std::filesystem::create_directories(HostPath(Relative)); }
  // The folder dialog's tree: DIR with B and SUB, SUB with x and y.
  void MakeFolderTree() const {
    MakeFolder("DIR/SUB/x");
    MakeFolder("DIR/SUB/y");
    MakeFolder("DIR/B");
  }
  void MakeFile(const std::string& Relative, const std::string& Bytes = "") const {
    std::filesystem::create_directories(HostPath(Relative).parent_path());
    std::ofstream Out(HostPath(Relative), std::ios::binary);
    Out << Bytes;
  }

  // The file a DOS path opens, read through DOS; "<none>" when it does not open.
  static std::string ReadThroughDos(const std::string& Path) {
    const uint16_t Handle = OpenExistingFile(Path.c_str(), omRead);
    if (Handle == kNoDosHandle) return "<none>";
    char Buffer[256];
    uint32_t Got = 0;
    ReadFileHandle(Handle, Buffer, sizeof Buffer, Got);
    CloseFileHandle(Handle);
    return std::string(Buffer, Got);
  }

  // The whole screen, rows joined by '\n', as code page 866 bytes.
  std::string ScreenText() const {
    std::string Text;
    for (int32_t Row = 0; Row < 25; ++Row) Text += RowText(Row) + "\n";
    return Text;
  }
  bool Shows(const std::string& Text) const { return ScreenText().find(Text) != std::string::npos; }
};

}  // namespace file_dialog_testing

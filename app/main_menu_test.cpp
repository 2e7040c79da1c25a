// The main menu at work in the main window, through the program's event loop: a shortcut key or
// a choice in a box runs its item's command, a disabled item runs nothing either way, and the
// bar's menus and their submenus open.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/main_commands.h"
#include "app/main_window_testing.h"
#include "platform/input/keys.h"
#include "ui/controls_testing.h"
#include "ui/desktop.h"
#include "ui/menu.h"

namespace {

using main_window_testing::MainWindowTest;
using main_window_testing::TOpened;

constexpr uint8_t scA = 0x1E, scD = 0x20, scE = 0x12, scH = 0x23, scI = 0x17, scN = 0x31, scO = 0x18, scP = 0x19,
                  scT = 0x14, scU = 0x16;
constexpr TKeyCode Alt(uint8_t Scan) { return MakeKeyCode(Scan, ksAlt); }
constexpr TKeyCode Ctrl(uint8_t Scan) { return MakeKeyCode(Scan, ksCtrl); }
constexpr TKeyCode Plain(uint8_t Scan) { return MakeKeyCode(Scan, 0); }

// A step of a run: a check made while the loop waits, or a key given to it.
struct TStep {
  std::function<void()> Check;
  TKeyCode Key = 0;
  uint8_t Char = 0;
};
TStep Press(TKeyCode Key, uint8_t Char = 0) { return {nullptr, Key, Char}; }
TStep Then(std::function<void()> Check) { return {std::move(Check), 0, 0}; }

std::deque<TStep> PendingSteps;

// Whenever the loop waits with nothing queued: the checks up to the next key, then that key.
// A wait after the last one fails the test.
void TakeSteps() {
  while (!PendingSteps.empty()) {
    TStep Step = PendingSteps.front();
    PendingSteps.pop_front();
    if (Step.Check) Step.Check();
    if (Step.Key != 0) {
      QueueEvent(controls_testing::Key(Step.Key, Step.Char));
      return;
    }
  }
  view_testing::FailWhenIdle();
}

class MainMenuTest : public MainWindowTest {
 protected:
  void TearDown() override {
    PendingSteps.clear();
    MainWindowTest::TearDown();
  }

  // The program's loop over Script, then Alt+X, which must end it.
  void Run(std::vector<TStep> Script) {
    Script.push_back(Press(kcAltX));
    PendingSteps.assign(Script.begin(), Script.end());
    IdleHook = TakeSteps;
    EXPECT_EQ(RunEventLoop(), cmdExit);
    EXPECT_TRUE(PendingSteps.empty()) << "steps left over";
  }
  bool Shows(const std::string& Text) const { return ScreenText().find(Text) != std::string::npos; }
  std::string ScreenText() const {
    std::string Text;
    for (int32_t Row = 0; Row < ScreenHeight; ++Row) Text += RowText(Row) + "\n";
    return Text;
  }
  TStep ExpectShown(const std::string& Text) const {
    return Then([this, Text] { EXPECT_TRUE(Shows(Text)) << "not on the screen: " << Text << "\n" << ScreenText(); });
  }
  // The fake disk gets sectors to show, so that Physical Sectors has something to ask about.
  TStep GiveDiskSectors() {
    return Then([this] { FakeDisk->Geometry.TotalSectors = 100; });
  }
  // Nothing modal is running: the loop waits in the main window.
  TStep ExpectNothingOpen() const {
    return Then([this] { EXPECT_EQ(Desktop.Current, Main) << "something opened:\n" << ScreenText(); });
  }
};

// Each case: what is open, then keys with checks between them.
struct TMenuCase {
  const char* Name;
  TOpened Opened;
  std::function<std::vector<TStep>()> Script;
};

TEST_F(MainMenuTest, KeysAndChoicesRunTheirCommandsAndDisabledItemsNothing) {
  const TMenuCase Cases[] = {
      {"Alt+X exits", {}, [] { return std::vector<TStep>{}; }},
      {"Ctrl+O opens the image dialog",
       {},
       [this] {
         return std::vector<TStep>{Press(Ctrl(scO)), ExpectShown("Open drive image"), Press(kcEsc),
                                   ExpectNothingOpen()};
       }},
      {"Ctrl+F2 closes the current editor",
       {psPresent, false, false, true},
       [this] {
         return std::vector<TStep>{Press(Ctrl(scF2)), Then([this] { EXPECT_EQ(Main->EditorWindow, nullptr); })};
       }},
      {"Ctrl+F1 closes the current files window",
       {psPresent, true, true, false},
       [this] {
         return std::vector<TStep>{Then([this] { ASSERT_TRUE(Main->IsCurrentPane(Main->FilesWindow)); }),
                                   Press(Ctrl(scF1)), Then([this] { EXPECT_EQ(Main->FilesWindow, nullptr); })};
       }},
      {"Alt+P asks for physical sectors",
       {psPresent},
       [this] {
         return std::vector<TStep>{GiveDiskSectors(), Press(Alt(scP)), ExpectShown("Open sectors"), Press(kcEsc),
                                   ExpectNothingOpen()};
       }},
      {"Editor > Physical Sectors asks for them",
       {psPresent},
       [this] {
         return std::vector<TStep>{GiveDiskSectors(),
                                   Press(Alt(scE)),
                                   ExpectShown("Physical Sectors..."),
                                   Press(Plain(scP), 'p'),
                                   ExpectShown("Open sectors"),
                                   Press(kcEsc),
                                   ExpectNothingOpen()};
       }},
      {"Alt+C asks for a cluster of the volume",
       {psPresent, true},
       [this] {
         return std::vector<TStep>{Press(Alt(scC)), ExpectShown("Goto Cluster"), Press(kcEsc), ExpectNothingOpen()};
       }},
      // Open > Drive dimmed: its key runs nothing.
      {"Alt+D, disabled, runs nothing",
       {},
       [this] {
         return std::vector<TStep>{Then([this] {
                                     EnableMenuCommandRange(Main->Menu, cmdOpenDrive, cmdOpenDrive, false);
                                     ASSERT_FALSE(Enabled(cmdOpenDrive));
                                   }),
                                   Press(Alt(scD)), ExpectNothingOpen()};
       }},
      // A dimmed item whose command would open a dialog: neither its key nor its choice does.
      {"Alt+P, dimmed, runs nothing",
       {psPresent},
       [this] {
         return std::vector<TStep>{GiveDiskSectors(), Then([this] {
                                     EnableMenuCommandRange(Main->Menu, cmdPhysicalSectors, cmdPhysicalSectors, false);
                                   }),
                                   Press(Alt(scP)), ExpectNothingOpen()};
       }},
      {"Editor > Physical Sectors, dimmed, runs nothing",
       {psPresent},
       [this] {
         return std::vector<TStep>{
             GiveDiskSectors(),
             Then([this] { EnableMenuCommandRange(Main->Menu, cmdPhysicalSectors, cmdPhysicalSectors, false); }),
             Press(Alt(scE)),
             ExpectShown("Physical Sectors..."),
             Press(Plain(scP), 'p'),
             Then([this] { EXPECT_FALSE(Shows("Open sectors")) << ScreenText(); }),
             Press(kcEsc),
             Press(kcEsc),
             ExpectNothingOpen()};
       }},
  };
  for (const TMenuCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Stop();
    Start(80, 25);
    Open(Case.Opened);
    Run(Case.Script());
  }
}

// Alt and a letter of the bar opens that menu; the submenus of Tools open from their items.
TEST_F(MainMenuTest, TheBarsMenusAndTheSubmenusOpen) {
  struct TCase {
    std::vector<TKeyCode> Keys;
    const char* Shown;  // an item of the box that opened
  };
  const TCase Cases[] = {
      {{Alt(scO)}, "Scan for NTFS..."},
      {{Alt(scI)}, "Divide Vertical/Horizontal"},
      {{Alt(scT)}, "Write to Disk Sectors..."},
      {{Alt(scE)}, "Clusters Map"},
      {{Alt(scH)}, "About..."},
      {{Alt(scT), Plain(scN)}, "Repair folder INDX-records..."},
      {{Alt(scT), kcUp, kcUp, kcEnter}, "Update files allocation information"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Shown);
    std::vector<TStep> Script;
    for (TKeyCode Key : Case.Keys) Script.push_back(Press(Key));
    Script.push_back(ExpectShown(Case.Shown));
    // Esc leaves every box the keys opened, and the menu.
    for (size_t I = 0; I < Case.Keys.size() + 1; ++I) Script.push_back(Press(kcEsc));
    Script.push_back(ExpectNothingOpen());
    Run(Script);
  }
}

// A key is its item's only with the item's own shifts.
TEST_F(MainMenuTest, KeysWithOtherShiftsGiveNothing) {
  for (TKeyCode Key : {Plain(scD), Ctrl(scD), Ctrl(0x03), Alt(scU), Plain(scA)}) {
    EXPECT_EQ(FindMenuCommandByKey(Main->MainMenu, Key), 0u) << std::hex << Key;
  }
}

}  // namespace

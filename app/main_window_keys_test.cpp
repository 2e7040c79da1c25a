// The main window's keys: Esc back to the files window or one step back in the history,
// Ctrl+Tab between the panes.
#include <gtest/gtest.h>

#include "app/main_window_testing.h"
#include "platform/input/keys.h"

namespace {

using main_window_testing::MainWindowTest;

class KeysTest : public MainWindowTest {
 protected:
  // The high byte of the key code goes in as the scan code and the low byte as the shift state,
  // the reverse of MakeKeyCode(scTab, ksCtrl).
  void Press(TKeyCode Key) {
    TEventRecord Event = view_testing::KeyEvent(uint8_t(Key >> 8));
    Event.Key.ShiftState = uint8_t(Key);
    Main->HandleEvent(Event);
    EXPECT_EQ(Event.Kind, 0u) << "the key is used up";
  }
  void OpenBoth() { Open({psPresent, true, true, true}); }
  void RememberHistory() {
    ResetObjectRef(Main->HistoryRef, FakeDisk).ViewKind = vkHex;
    // Esc tests this count, not the reference, so both must be set for a step back.
    Main->HistoryCount = 1;
  }
};

TEST_F(KeysTest, EscReturnsToTheFilesWindowTheEditorWasOpenedFrom) {
  OpenBoth();
  RememberHistory();
  // With the flag clear and the editor current, Esc takes its first branch and never reaches the
  // history.
  Main->PrevEditorWasCurrent = false;
  Press(kcEsc);
  EXPECT_TRUE(Main->IsCurrentPane(Main->FilesWindow));
  EXPECT_EQ(Main->HistoryCount, 1) << "the history waits for an Esc in the editor";
}

TEST_F(KeysTest, EscGoesOneStepBackAndNoFurther) {
  OpenBoth();
  RememberHistory();
  // The flag skips that branch although a files window is open, so Esc reaches the history.
  Main->PrevEditorWasCurrent = true;
  Press(kcEsc);
  EXPECT_EQ(Main->HistoryCount, 0);
  EXPECT_FALSE(ObjectHasData(Main->HistoryRef));
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
  // The count is now 0, so neither branch runs, yet the key is still used up.
  Press(kcEsc);
  EXPECT_EQ(Main->HistoryCount, 0);
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
}

TEST_F(KeysTest, EscWithoutHistoryOrFilesWindowChangesNothing) {
  OpenFakeDisk(psPresent);
  AddEditorPane();
  Press(kcEsc);
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
}

TEST_F(KeysTest, CtrlTabTakesTheOtherPane) {
  OpenBoth();
  Press(MakeKeyCode(scTab, ksCtrl));
  EXPECT_TRUE(Main->IsCurrentPane(Main->FilesWindow));
  Press(MakeKeyCode(scTab, ksCtrl));
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
}

}  // namespace

// The layout of the main window: menu row, status row with the memory indicator, and the two
// panes with the divider, stacked and side by side, at several screen sizes.
#include <gtest/gtest.h>

#include "app/main_window_testing.h"
#include "platform/input/keys.h"

namespace {

using main_window_testing::MainWindowTest;

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// Screens below 80 x 25 and above 132 columns are not offered: the video start-up falls back
// to 80 x 25 then.
struct TSizeCase {
  uint16_t Columns, Rows;
  int32_t StackedSplit;  // the editor's first row
  int32_t SideSplit;     // the editor's first column
};

const TSizeCase Sizes[] = {
    {80, 25, 13, 40}, {132, 43, 22, 66}, {81, 26, 13, 41}, {101, 37, 19, 51}, {131, 60, 30, 66},
};

class PanesTest : public MainWindowTest {
 protected:
  // Editor first or files first: the layout must not depend on the route.
  void OpenBoth(bool EditorFirst) {
    if (EditorFirst) AddEditorPane();
    AddFilesPane();
    if (!EditorFirst) AddEditorPane();
  }
  void ExpectStacked(int32_t Split) {
    const int32_t Bottom = ScreenHeight - 1;
    EXPECT_TRUE(Main->FilesWindow->GetBounds().Equals(Rect(0, 1, ScreenWidth, Split - 1)));
    EXPECT_TRUE(Main->Divider->GetBounds().Equals(Rect(0, Split - 1, ScreenWidth, Split)));
    EXPECT_TRUE(Main->EditorWindow->GetBounds().Equals(Rect(0, Split, ScreenWidth, Bottom)));
  }
  void ExpectSideBySide(int32_t Split) {
    const int32_t Bottom = ScreenHeight - 1;
    EXPECT_TRUE(Main->FilesWindow->GetBounds().Equals(Rect(0, 1, Split - 1, Bottom)));
    EXPECT_TRUE(Main->Divider->GetBounds().Equals(Rect(Split - 1, 1, Split, Bottom)));
    EXPECT_TRUE(Main->EditorWindow->GetBounds().Equals(Rect(Split, 1, ScreenWidth, Bottom)));
  }
};

TEST_F(PanesTest, MenuRowStatusRowAndIndicator) {
  for (const TSizeCase& Size : Sizes) {
    SCOPED_TRACE(std::to_string(Size.Columns) + "x" + std::to_string(Size.Rows));
    Stop();
    Start(Size.Columns, Size.Rows);
    EXPECT_TRUE(Main->GetBounds().Equals(Rect(0, 0, Size.Columns, Size.Rows)));
    EXPECT_TRUE(Main->PaneArea().Equals(Rect(0, 1, Size.Columns, Size.Rows - 1)));
    EXPECT_TRUE(Main->StatusLine->GetBounds().Equals(Rect(0, Size.Rows - 1, Size.Columns, Size.Rows)));
    const TCellPoint At = Main->MemIndicator->LocalToGlobal({0, 0});
    EXPECT_EQ(At.X, Size.Columns - 10);
    EXPECT_EQ(At.Y, Size.Rows - 1);
    EXPECT_EQ(Main->MemIndicator->Size.X, 10);
  }
}

TEST_F(PanesTest, TwoPanesShareTheAreaStackedAndSideBySide) {
  for (const TSizeCase& Size : Sizes) {
    for (bool EditorFirst : {true, false}) {
      SCOPED_TRACE(std::to_string(Size.Columns) + "x" + std::to_string(Size.Rows) +
                   (EditorFirst ? ", editor first" : ", files first"));
      Stop();
      Start(Size.Columns, Size.Rows);
      OpenFakeDisk(psPresent);
      OpenBoth(EditorFirst);
      ASSERT_EQ(Main->Divider->Owner, Main);
      ExpectStacked(Size.StackedSplit);
      Main->ToggleSplit();
      ExpectSideBySide(Size.SideSplit);
      Main->ToggleSplit();
      ExpectStacked(Size.StackedSplit);
    }
  }
}

TEST_F(PanesTest, OnePaneFillsTheAreaAndTheDividerGoes) {
  OpenFakeDisk(psPresent);
  OpenBoth(true);
  Main->SetFilesPane(nullptr);
  delete Files;
  Files = nullptr;
  EXPECT_EQ(Main->Divider->Owner, nullptr);
  EXPECT_TRUE(Main->EditorWindow->GetBounds().Equals(Main->PaneArea()));
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
  AddFilesPane();
  Main->CloseEditor();
  EXPECT_EQ(Main->EditorWindow, nullptr);
  EXPECT_EQ(Main->Divider->Owner, nullptr);
  EXPECT_TRUE(Main->FilesWindow->GetBounds().Equals(Main->PaneArea()));
}

// A new editor beside a current files window stays behind it; a replaced current editor hands
// the selection to its successor.
TEST_F(PanesTest, NewEditorIsSelectedOnlyWhenItReplacesTheCurrentPane) {
  OpenFakeDisk(psPresent);
  AddFilesPane();
  ASSERT_TRUE(Main->IsCurrentPane(Main->FilesWindow));
  AddEditorPane();
  EXPECT_TRUE(Main->IsCurrentPane(Main->FilesWindow));
  Main->EditorWindow->Select();
  TWindow* Old = Main->EditorWindow;
  AddEditorPane();
  delete Old;
  EXPECT_TRUE(Main->IsCurrentPane(Main->EditorWindow));
  ExpectStacked(13);
}

TEST_F(PanesTest, CtrlArrowsMoveTheBorderAndKeepOneCellForEachPane) {
  OpenFakeDisk(psPresent);
  OpenBoth(true);
  auto Press = [&](TKeyCode Key, int Times) {
    for (int I = 0; I < Times; ++I) {
      TEventRecord Event = view_testing::KeyEvent(uint8_t(Key >> 8));
      Event.Key.ShiftState = uint8_t(Key);
      Main->HandleEvent(Event);
    }
  };
  Press(kcCtrlUp, 1);
  ExpectStacked(12);
  Press(kcCtrlLeft, 3);  // the wrong axis while stacked
  ExpectStacked(12);
  Press(kcCtrlUp, 30);
  ExpectStacked(3);  // files row 1, divider row 2
  Press(kcCtrlDown, 30);
  ExpectStacked(23);  // the editor keeps row 23
  Main->ToggleSplit();
  Press(kcCtrlRight, 1);
  ExpectSideBySide(41);
  Press(kcCtrlLeft, 100);
  ExpectSideBySide(2);
}

}  // namespace

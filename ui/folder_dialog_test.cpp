/*
 * Runs the folder dialog on a small folder tree with scripted keys and checks the result and the
 * caller's text afterwards. Run queues the whole script before it opens the dialog, because
 * FolderDialog returns only when the dialog has ended; checks on the open dialog are therefore
 * steps in the script too. The layout test alone builds the dialog without running it.
 */
#include "ui/folder_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_folders.h"
#include "ui/button.h"
#include "ui/file_dialog_testing.h"
#include "ui/folder_tree.h"

namespace {

using file_dialog_testing::Feed;
using file_dialog_testing::Press;
using file_dialog_testing::Steps;
using file_dialog_testing::Then;
using file_dialog_testing::TStep;
using view_testing::Rect;

class FolderDialogTest : public file_dialog_testing::FolderTreeTest {
 protected:
  void SetUp() override {
    FolderTreeTest::SetUp();
    MakeFolderTree();
  }

  // The dialog run from Start; Path is what the caller's text holds afterwards.
  bool Run(const std::string& Start, std::vector<TStep> Script, const char* Prompt = nullptr) {
    // The steps must be waiting before the dialog opens, since nothing after the call below runs
    // while it is open.
    Feed(std::move(Script));
    char Text[PathBufferSize] = {};
    std::strcpy(Text, Start.c_str());
    const bool Ended = FolderDialog(nullptr, Text, 0, "Folder", Prompt);
    // Steps left over mean that the dialog ended earlier than the script expected.
    EXPECT_TRUE(file_dialog_testing::PendingSteps().empty()) << "steps left over";
    Path = Text;
    return Ended;
  }
  // Gives nullptr when the desktop's current view is not a folder dialog, so the steps test it
  // before they use it.
  static TFolderDialog* Running() { return dynamic_cast<TFolderDialog*>(Desktop.Current); }
  static TStep ExpectPath(const std::string& Expected, int32_t DeepOffset) {
    // Captured by value: the step runs later, when the arguments of ExpectPath may be gone.
    return Then([Expected, DeepOffset] {
      ASSERT_NE(Running(), nullptr);
      EXPECT_EQ(std::string(Running()->Tree->Path), Expected);
      EXPECT_EQ(Running()->Tree->DeepOffset, DeepOffset);
    });
  }

  std::string Path;
};

TEST_F(FolderDialogTest, Layout) {
  TFolderDialog* Dialog = NewObject<TFolderDialog>("Folder", "Where to:");
  ASSERT_NE(Dialog, nullptr);
  EXPECT_TRUE(Dialog->GetBounds().Equals(Rect(0, 0, 48, 16)));
  EXPECT_TRUE(Dialog->Tree->GetBounds().Equals(Rect(3, 3, 45, 13)));
  EXPECT_NE(Dialog->Tree->VBar, nullptr);
  EXPECT_EQ(Dialog->Current, Dialog->Tree);
  std::vector<TButton*> Buttons;
  // Going from the highest index down yields the buttons in the order Init inserted them, OK
  // before Cancel.
  for (int32_t I = Dialog->ChildCount - 1; I >= 0; --I) {
    if (auto* Button = dynamic_cast<TButton*>(Dialog->Children[I])) Buttons.push_back(Button);
  }
  ASSERT_EQ(Buttons.size(), 2u);
  EXPECT_TRUE(Buttons[0]->GetBounds().Equals(Rect(20, 14, 31, 16)));
  EXPECT_EQ(Buttons[0]->Command, cmdOk);
  EXPECT_STREQ(Buttons[0]->Text, "&Ok");
  EXPECT_TRUE(Buttons[1]->GetBounds().Equals(Rect(34, 14, 45, 16)));
  EXPECT_EQ(Buttons[1]->Command, cmdCancel);
  EXPECT_EQ(Dialog->DataSize(), int32_t(sizeof(char*)));
  // This dialog was never run, so RunAndDisposeDialog does not dispose of it and the test has to.
  delete Dialog;
}

TEST_F(FolderDialogTest, CtrlEnterOnASubfolderGivesItsPath) {
  EXPECT_TRUE(Run("C:\\DIR\\SUB",
                  {ExpectPath("C:\\DIR\\SUB\\", 7), Then([this] { EXPECT_TRUE(Shows("Where to:")); }),
                   Press(kcEnter),  // toggles SUB; the dialog goes on
                   Then([] {
                     ASSERT_NE(Running(), nullptr);
                     EXPECT_NE(Running()->Tree->Children, nullptr);
                   }),
                   Press(kcDown), Press(kcCtrlEnter)},
                  "Where to:"));
  EXPECT_EQ(Path, "C:\\DIR\\SUB\\x\\");
}

TEST_F(FolderDialogTest, WhatOkGives) {
  struct TCase {
    const char* Name;
    std::vector<TStep> Keys;
    std::string Path;
  };
  const TCase Cases[] = {
      {"the deepest component", {Press(kcTab), Press(kcEnter)}, "C:\\DIR\\SUB\\"},
      {"an ancestor", {Press(kcUp), Press(kcCtrlEnter)}, "C:\\DIR\\"},
      {"a drive", {Press(kcHome), Press(kcDown), Press(kcCtrlEnter)}, "C:\\"},
      {"Drives", {Press(kcHome), Press(kcTab), Press(kcEnter)}, ""},
      {"a drive of the list",
       {Press(kcHome), Press(kcEnter), Press(kcDown), Press(kcDown), Press(kcCtrlEnter)},
       "D:\\"},
  };
  // Each run starts with SUB focused, row 3 below Drives, C: and DIR. In the last case Enter on
  // Drives empties the path and lists the drives, so two steps down reach D:.
  for (const TCase& Case : Cases) {
    EXPECT_TRUE(Run("C:\\DIR\\SUB\\", Case.Keys)) << Case.Name;
    EXPECT_EQ(Path, Case.Path) << Case.Name;
  }
  // Moving the focus alone must not change the caller's text; only OK does.
  EXPECT_FALSE(Run("C:\\DIR\\SUB\\", {Press(kcUp), Press(kcEsc)}));
  EXPECT_EQ(Path, "C:\\DIR\\SUB\\");
}

TEST_F(FolderDialogTest, AnEmptyStartIsTheCurrentFolder) {
  // The current folder goes into the tree's path only, so after Esc the caller's text is still
  // empty.
  EXPECT_FALSE(Run("", {ExpectPath("C:\\", 0), Press(kcEsc)}));
  EXPECT_EQ(Path, "");
  ASSERT_TRUE(ChangeFolder("C:\\DIR\\SUB"));
  EXPECT_TRUE(Run("", {ExpectPath("C:\\DIR\\SUB\\", 7), Press(kcCtrlEnter)}));
  EXPECT_EQ(Path, "C:\\DIR\\SUB\\");
}

// A subfolder whose path with its backslash would need 260 characters: OK on it is refused
// and the caller's text keeps its start folder.
TEST_F(FolderDialogTest, OkOnASubfolderWhosePathWouldNotFitIsRefused) {
  const std::string A(120, 'a'), B(120, 'b');
  MakeFolder(A + "/" + B + "/" + std::string(14, 't'));
  // Deep has 3 + 121 + 121 = 245 characters; 14 more and a backslash make 260, one above the
  // longest path that fits.
  const std::string Deep = "C:\\" + A + "\\" + B + "\\";
  // Enter lists the subfolder, Down focuses it and Ctrl+Enter is refused. The second Enter closes
  // the message, after which the folder dialog must still be there for Esc.
  EXPECT_FALSE(Run(Deep, {Press(kcEnter), Press(kcDown), Press(kcCtrlEnter),
                          Then([this] { EXPECT_TRUE(Shows("Too long file path")) << ScreenText(); }), Press(kcEnter),
                          Then([] { EXPECT_NE(Running(), nullptr); }), Press(kcEsc)}));
  EXPECT_EQ(Path, Deep);
}

}  // namespace

/*
 * Plays scripted keys through the file dialog and the confirmation box, then checks the returned
 * path. The script must be fed before the call, since ChooseFileConfirmed returns only when both
 * boxes are done.
 */
#include "ui/choose_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/file_dialog_testing.h"
#include "ui/value_input.h"

namespace {

using file_dialog_testing::Feed;
using file_dialog_testing::Press;
using file_dialog_testing::Steps;
using file_dialog_testing::Then;
using file_dialog_testing::TStep;
using file_dialog_testing::Typed;

class ChooseFileTest : public file_dialog_testing::FolderTreeTest {
 protected:
  void SetUp() override {
    FolderTreeTest::SetUp();
    MakeFile("DIR/a.img");
  }
  bool Run(std::vector<TStep> Script) {
    Feed(std::move(Script));
    std::strcpy(Path, "C:\\DIR\\");
    // The preset is a folder without a file name, so a changed Path can be told from an untouched
    // one.
    const bool Chosen = ChooseFileConfirmed(nullptr, "Write to", "Write the sectors to", Path, "all\0*.*\0", 0);
    EXPECT_TRUE(file_dialog_testing::PendingSteps().empty()) << "steps left over";
    return Chosen;
  }
  // Gives nullptr when the desktop's current view is not a file dialog, for example while the
  // confirmation box is up.
  static TFileDialog* Running() { return dynamic_cast<TFileDialog*>(Desktop.Current); }

  char Path[PathBufferSize] = {};
};

TEST_F(ChooseFileTest, ConfirmedWithOk) {
  EXPECT_TRUE(Run(Steps({Typed("a.img"),
                         {Press(kcEnter), Then([this] {
                            // The first Enter has closed the file dialog; the second one answers
                            // OK.
                            EXPECT_EQ(Running(), nullptr);
                            EXPECT_TRUE(Shows("Write the sectors to")) << ScreenText();
                            EXPECT_TRUE(Shows("\"C:\\DIR\\a.img\"")) << ScreenText();
                          }),
                          Press(kcEnter)}})));
  EXPECT_STREQ(Path, "C:\\DIR\\a.img");
}

TEST_F(ChooseFileTest, CancelAtTheConfirmationGoesBackToTheFileDialog) {
  EXPECT_FALSE(Run(Steps({Typed("a.img"),
                          {Press(kcEnter), Press(kcEsc), Then([] {
                             ASSERT_NE(Running(), nullptr);
                             EXPECT_STREQ(Running()->Folder, "C:\\DIR\\");
                             EXPECT_STREQ(Running()->NameInput->Text, "a.img");
                           }),
                           Press(kcEsc)}})));
  EXPECT_STREQ(Path, "C:\\DIR\\");
}

}  // namespace

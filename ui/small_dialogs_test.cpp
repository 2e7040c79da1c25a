/*
 * Tests the value dialog both unrun, for its layout, and run from keys queued beforehand, then the
 * three results of ConfirmBreak. The fixture switches to English messages, because button and
 * question texts are compared literally, and starts with an empty event queue. Where a box must be
 * observed while it waits, an idle hook reads its children and then queues the answer.
 */
#include "ui/small_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/controls_testing.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/static_text.h"
#include "ui/value_input.h"

namespace {

using controls_testing::Feed;
using controls_testing::Key;
using view_testing::Rect;

// Carries no character; the case that presses it passes 'y' separately.
constexpr TKeyCode kcY = MakeKeyCode(0x15, 0);

class SmallDialogsTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Messages = MessagesEnglish;
    EventQueueCount = 0;
  }
  // The dialog and the progress window go before the desktop is torn down, and the message table
  // is put back for later tests.
  void TearDown() override {
    delete Dialog;
    ShowProgress(nullptr, nullptr);
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }

  // Set only by the layout test, which never runs its dialog and so leaves it for TearDown;
  // elsewhere it stays null and the delete does nothing.
  TDialog* Dialog = nullptr;
};

TEST_F(SmallDialogsTest, InputValueLayout) {
  Dialog = BuildInputValueDialog("Go to sector", "Sector number:", "%lu", 0, 4);
  ASSERT_NE(Dialog, nullptr);
  EXPECT_EQ(Dialog->Size.X, 60);
  EXPECT_EQ(Dialog->Size.Y, 7);
  EXPECT_STREQ(Dialog->Title, "Go to sector");
  std::vector<TView*> Views;
  // The first child inserted has the highest index, so walking down gives the order of insertion:
  // prompt, input, OK, Cancel.
  for (int32_t I = Dialog->ChildCount - 1; I >= 0; --I) Views.push_back(Dialog->Children[I]);
  ASSERT_EQ(Views.size(), 4u);
  EXPECT_NE(dynamic_cast<TStaticText*>(Views[0]), nullptr);
  EXPECT_TRUE(Views[0]->GetBounds().Equals(Rect(3, 2, 57, 3)));
  EXPECT_NE(dynamic_cast<TValueInput*>(Views[1]), nullptr);
  EXPECT_TRUE(Views[1]->GetBounds().Equals(Rect(3, 3, 57, 4)));
  auto* Ok = dynamic_cast<TButton*>(Views[2]);
  auto* Cancel = dynamic_cast<TButton*>(Views[3]);
  ASSERT_NE(Ok, nullptr);
  ASSERT_NE(Cancel, nullptr);
  // Two rows below the input on row 3, and two rows high, so the buttons reach the dialog's bottom
  // edge at 7.
  EXPECT_TRUE(Ok->GetBounds().Equals(Rect(34, 5, 45, 7)));
  EXPECT_STREQ(Ok->Text, "&Ok");
  EXPECT_EQ(Ok->Command, cmdOk);
  EXPECT_EQ(Ok->ButtonFlags & bfDefault, bfDefault);
  EXPECT_TRUE(Cancel->GetBounds().Equals(Rect(47, 5, 58, 7)));
  EXPECT_STREQ(Cancel->Text, "&Cancel");
  EXPECT_EQ(Cancel->Command, cmdCancel);
  EXPECT_EQ(Dialog->Current, Views[1]);  // the input holds the focus
}

TEST_F(SmallDialogsTest, InputValueAnswers) {
  struct TCase {
    const char* Name;
    std::vector<TEventRecord> Keys;
    bool Result;
    uint32_t Value;
  };
  // Typing starts in front of the old value, so '1' turns 42 into 142. Tab goes from the input to
  // OK and then to Cancel, hence two of them before Enter.
  const TCase Cases[] = {
      {"a digit typed before the value, OK", {Key(MakeKeyCode(0x02, 0), '1'), Key(kcEnter)}, true, 142},
      // The first Esc takes the edit back, the second one cancels.
      {"Esc, Esc", {Key(MakeKeyCode(0x02, 0), '1'), Key(kcEsc), Key(kcEsc)}, false, 42},
      // "x42" does not give a number: OK is refused and the dialog stays until Esc.
      {"a refused value", {Key(MakeKeyCode(0x2D, 0), 'x'), Key(kcEnter), Key(kcEsc)}, false, 42},
      {"Cancel by Tab, Tab, Enter", {Key(kcTab), Key(kcTab), Key(kcEnter)}, false, 42},
  };
  for (const TCase& Case : Cases) {
    // Starts afresh for each case, so an unchanged 42 proves that a cancelled dialog stored
    // nothing.
    uint32_t Value = 42;
    Feed(Case.Keys);
    EXPECT_EQ(InputValueDialog("Go to", "Sector:", "%lu", 0, 4, &Value), Case.Result) << Case.Name;
    EXPECT_EQ(Value, Case.Value) << Case.Name;
    // The dialog must have left the desktop, whichever way it was ended.
    EXPECT_EQ(Desktop.ChildCount, 0) << Case.Name;
  }
}

// Without a break the function returns before it touches the progress, so the window has to
// survive.
TEST_F(SmallDialogsTest, ConfirmBreakWithNothingPendingAsksNothing) {
  ShowProgressNow("Working", nullptr);
  EXPECT_EQ(ConfirmBreak(nullptr), 0);
  EXPECT_TRUE(ProgressWindowOpen);
  EXPECT_EQ(Desktop.ChildCount, 1);  // the progress window alone
}

TEST_F(SmallDialogsTest, ConfirmBreakAfterEsc) {
  struct TCase {
    const char* Name;
    const char* Question;
    TEventRecord Answer;
    int Result;
  };
  const TCase Cases[] = {
      {"Enter: No is the default", nullptr, Key(kcEnter), 0},
      {"Esc", nullptr, Key(kcEsc), 0},
      {"y", nullptr, Key(kcY, 'y'), 1},
      {"a question of the caller's", "Stop copying?", Key(kcEnter), 0},
  };
  for (const TCase& Case : Cases) {
    ShowProgressNow("Working", nullptr);
    // The pending Esc is what makes the poll report a break; the question's own answer is queued
    // later, once the box is waiting.
    QueueEvent(Key(kcEsc));
    std::string Asked;
    // The box is on screen while it waits: note what it asks and which button has the focus.
    static std::string* Seen;
    // The hook captures nothing and reaches the string and the answer through statics, which
    // therefore have to be set again for each case.
    Seen = &Asked;
    static TEventRecord Answer;
    Answer = Case.Answer;
    IdleHook = [] {
      TView* Box = Desktop.Current;
      // Walks in order of insertion, so the text comes before the focused button; with no current
      // view the index starts at -1 and the loop is skipped.
      for (int32_t I = Box != nullptr ? Box->ChildCount - 1 : -1; I >= 0; --I) {
        if (auto* Text = dynamic_cast<TStaticText*>(Box->Children[I])) *Seen += Text->Text;
        if (auto* Button = dynamic_cast<TButton*>(Box->Children[I]); Button != nullptr && Box->Current == Button) {
          *Seen += std::string(" [") + Button->Text + "]";
        }
      }
      QueueEvent(Answer);
      // One answer must close the box: if it goes idle again, the test fails instead of waiting
      // forever.
      IdleHook = view_testing::FailWhenIdle;
    };
    EXPECT_EQ(ConfirmBreak(Case.Question), Case.Result) << Case.Name;
    const std::string Question = Case.Question != nullptr ? Case.Question : "Break process?";
    EXPECT_EQ(Asked, Question + " [&No]") << Case.Name;
    // Checked for the No answers too, because the progress ends before the question is asked.
    EXPECT_FALSE(ProgressActive) << Case.Name;
    EXPECT_FALSE(ProgressWindowOpen) << Case.Name;
    EXPECT_EQ(Desktop.ChildCount, 0) << Case.Name;
  }
}

TEST_F(SmallDialogsTest, ConfirmBreakAfterTheEndOfAModalRun) {
  ShowProgressNow("Working", nullptr);
  QueueEvent(view_testing::CommandEvent(cmdCancel, 0, ekEndModal));
  EXPECT_EQ(ConfirmBreak(nullptr), -1);
  // ConfirmBreak returns -1 before its own ShowProgress call, so the progress was already ended by
  // CheckUserBreak.
  EXPECT_FALSE(ProgressActive);
  // The end-of-run event must be used up, or it would still be waiting for the next modal run.
  for (int I = 0; I < EventQueueCount; ++I) EXPECT_NE(EventQueue[I].Kind, ekEndModal) << I;
}

}  // namespace

/*
 * Checks the message box from its width arithmetic through the built layout to the answer a modal
 * run returns. The layout tests build a dialog without running it and read its children in
 * insertion order; the answer tests queue their keys first, because MessageBox and
 * ChoiceMessageBox return only once the box has been answered. The fixture sets the English
 * captions before a box is built and owns the one dialog under test. It also keeps that dialog's
 * text, since a built box points at the text and does not copy it.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/controls_testing.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

namespace {

using controls_testing::Feed;
using controls_testing::Key;

// The first argument is the key's scan code, the second its shift state; the typed character is
// passed to Key separately.
constexpr TKeyCode kcY = MakeKeyCode(0x15, 0);
constexpr TKeyCode kcN = MakeKeyCode(0x31, 0);
constexpr TKeyCode kcO = MakeKeyCode(0x18, 0);
constexpr TKeyCode kcC = MakeKeyCode(0x2E, 0);

// The children of a built box in insertion order (the back of the z-order first).
std::vector<TView*> Inserted(TDialog& Dialog) {
  std::vector<TView*> Views;
  // Index 0 is the front view, so counting down from the last index gives the order of insertion.
  for (int32_t I = Dialog.ChildCount - 1; I >= 0; --I) Views.push_back(Dialog.Children[I]);
  return Views;
}

// Keeps insertion order, which the row tests rely on to pair buttons with their expected entries.
// The pointers belong to the dialog and die with it at the next Build.
std::vector<TButton*> Buttons(TDialog& Dialog) {
  std::vector<TButton*> Found;
  for (TView* View : Inserted(Dialog)) {
    if (auto* Button = dynamic_cast<TButton*>(View)) Found.push_back(Button);
  }
  return Found;
}

class MessageBoxTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // Captions are compared with English texts below, so this has to stand before any box is
    // built.
    ButtonCaptions = MessagesEnglish[27];
  }
  void TearDown() override {
    // A dialog from Build is never run, so nothing else disposes of it; deleting nullptr is
    // harmless for tests that built none.
    delete Dialog;
    ButtonCaptions = nullptr;
    DesktopTest::TearDown();
  }
  TDialog* Build(const std::string& Text, uint16_t Flags) {
    // The old dialog goes before Kept is overwritten, because its text view still points into
    // Kept.
    delete Dialog;
    Kept = Text;
    Dialog = BuildMessageBox(Kept.c_str(), Flags);
    return Dialog;
  }

  std::string Kept;
  // Owned by the fixture: a test may assign it directly, as the choice box layout does, and
  // TearDown deletes it.
  TDialog* Dialog = nullptr;
};

// Traced for 27: up to 28, + 6 is 34, which is 50 or less, so 6 more gives 40, just the least
// width. For 45: up to 46, + 6 is 52, and nothing is added.
TEST(MessageBoxWidth, FromTheWidestLine) {
  struct TCase {
    int32_t Widest, Width;
  };
  const TCase Cases[] = {
      {0, 40},  {10, 40}, {27, 40},  // small texts keep the least width
      {34, 46},                      // 40 is 50 or less: 6 more
      {44, 56},                      // 50: still 6 more
      {45, 52}, {46, 52},            // 52: no more, and odd widths go up to even
      {66, 72},                      // the widest wrapped line
  };
  for (const TCase& Case : Cases) EXPECT_EQ(MessageBoxWidth(Case.Widest), Case.Width) << Case.Widest;
}

// The text area is as wide as the widest line rounded up to even, and centred: "three" is 5
// columns, so 6, and (40 - 6) / 2 = 17. It begins at row 2 and ends one row above the bottom of
// the box. Three lines need 3 + 5 = 8 rows, while the cases of one or two lines all come out at 7.
TEST_F(MessageBoxTest, SizeAndTextPlaceFromTheText) {
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Width, Height;
    TCellRect TextBounds;
  };
  const TCase Cases[] = {
      {"10 columns, one line", "0123456789", 40, 7, view_testing::Rect(15, 2, 25, 6)},
      {"three lines", "one\rtwo\rthree", 40, 8, view_testing::Rect(17, 2, 23, 7)},
      {"a line of 67 without a blank wraps at 66", std::string(67, 'x'), 72, 7, view_testing::Rect(3, 2, 69, 6)},
      {"a long line breaks at a blank", std::string(40, 'a') + " " + std::string(40, 'b'), 52, 7,
       view_testing::Rect(6, 2, 46, 6)},
      {"44 columns", std::string(44, 'w'), 56, 7, view_testing::Rect(6, 2, 50, 6)},
  };
  for (const TCase& Case : Cases) {
    ASSERT_NE(Build(Case.Text, mbOk), nullptr) << Case.Name;
    EXPECT_EQ(Dialog->Size.X, Case.Width) << Case.Name;
    EXPECT_EQ(Dialog->Size.Y, Case.Height) << Case.Name;
    // The text is inserted before the buttons, so it is the first view here.
    auto* Text = dynamic_cast<TStaticText*>(Inserted(*Dialog).front());
    ASSERT_NE(Text, nullptr) << Case.Name;
    EXPECT_TRUE(Text->GetBounds().Equals(Case.TextBounds))
        << Case.Name << ": " << Text->Origin.X << "," << Text->Origin.Y << " " << Text->Size.X << "x" << Text->Size.Y;
  }
}

// Buttons are 11 wide with a blank between, so each starts 12 after the one before. A row of two
// takes 23 columns and starts at 9 in a box of 40, a row of three takes 35 and starts at 3: the
// odd spare column goes to the left side.
TEST_F(MessageBoxTest, ButtonRows) {
  struct TButtonAt {
    std::string Caption;
    uint16_t Command;
    bool Default;
    int32_t Left;
  };
  struct TCase {
    const char* Name;
    uint16_t Flags;
    std::vector<TButtonAt> Row;
    // Kept apart from Default because the two can differ: with Yes, No, Cancel and mbDefaultNo the
    // default is No while the focus stays on Cancel.
    uint16_t Focused;
  };
  const TCase Cases[] = {
      {"no flags: OK", 0, {{"&Ok", cmdOk, true, 15}}, cmdOk},
      {"mbError alone: OK", mbError, {{"&Ok", cmdOk, true, 15}}, cmdOk},
      {"OK, Cancel", mbOkCancel, {{"&Ok", cmdOk, true, 9}, {"&Cancel", cmdCancel, false, 21}}, cmdOk},
      {"OK, Cancel, Cancel default",
       mbOkCancel | mbDefaultNo,
       {{"&Ok", cmdOk, false, 9}, {"&Cancel", cmdCancel, true, 21}},
       cmdCancel},
      {"Yes, No", mbYesNo, {{"&Yes", cmdYes, true, 9}, {"&No", cmdNo, false, 21}}, cmdYes},
      {"Yes, No, No default", mbYesNo | mbDefaultNo, {{"&Yes", cmdYes, false, 9}, {"&No", cmdNo, true, 21}}, cmdNo},
      {"Yes, No, Cancel: the second Cancel caption",
       mbYesNo | mbCancel,
       {{"&Yes", cmdYes, true, 3}, {"&No", cmdNo, false, 15}, {"&Cancel", cmdCancel, false, 27}},
       cmdYes},
      {"Yes, No, Cancel, No default: Cancel keeps the focus",
       mbYesNo | mbCancel | mbDefaultNo,
       {{"&Yes", cmdYes, false, 3}, {"&No", cmdNo, true, 15}, {"&Cancel", cmdCancel, false, 27}},
       cmdCancel},
  };
  for (const TCase& Case : Cases) {
    ASSERT_NE(Build("Question", Case.Flags), nullptr) << Case.Name;
    const std::vector<TButton*> Row = Buttons(*Dialog);
    // Must stop the test on a mismatch, as the loop indexes both rows by the same I.
    ASSERT_EQ(Row.size(), Case.Row.size()) << Case.Name;
    for (size_t I = 0; I < Row.size(); ++I) {
      EXPECT_EQ(Row[I]->Text, Case.Row[I].Caption) << Case.Name << " " << I;
      EXPECT_EQ(Row[I]->Command, Case.Row[I].Command) << Case.Name << " " << I;
      EXPECT_EQ((Row[I]->ButtonFlags & bfDefault) != 0, Case.Row[I].Default) << Case.Name << " " << I;
      EXPECT_EQ(Row[I]->Origin.X, Case.Row[I].Left) << Case.Name << " " << I;
      EXPECT_EQ(Row[I]->Origin.Y, 5) << Case.Name;
      EXPECT_EQ(Row[I]->Size.X, 11) << Case.Name;
      EXPECT_EQ(Row[I]->Size.Y, 2) << Case.Name;
    }
    auto* Current = dynamic_cast<TButton*>(Dialog->Current);
    ASSERT_NE(Current, nullptr) << Case.Name;
    EXPECT_EQ(Current->Command, Case.Focused) << Case.Name;
  }
}

// The answer keys: Enter presses the focused (default-looking) button, Esc cancels, Tab moves
// to the next button, a button's letter presses it.
TEST_F(MessageBoxTest, AnswerKeys) {
  struct TCase {
    const char* Name;
    uint16_t Flags;
    std::vector<TEventRecord> Keys;
    uint32_t Result;
  };
  // Esc answers cmdCancel even where the box has no Cancel button. Each letter case picks flags
  // that make another button the default, so its result can come only from the letter.
  const TCase Cases[] = {
      {"Enter on OK", mbOk, {Key(kcEnter)}, cmdOk},
      {"Esc with OK alone", mbError, {Key(kcEsc)}, cmdCancel},
      {"Enter on Yes", mbYesNo, {Key(kcEnter)}, cmdYes},
      {"Tab, Enter: No", mbYesNo, {Key(kcTab), Key(kcEnter)}, cmdNo},
      {"Enter with No the default", mbYesNo | mbDefaultNo, {Key(kcEnter)}, cmdNo},
      {"Esc with Yes and No", mbYesNo, {Key(kcEsc)}, cmdCancel},
      {"Enter with Cancel the default", mbOkCancel | mbDefaultNo, {Key(kcEnter)}, cmdCancel},
      {"y", mbYesNo | mbDefaultNo, {Key(kcY, 'y')}, cmdYes},
      {"n", mbYesNo, {Key(kcN, 'n')}, cmdNo},
      {"o", mbOkCancel | mbDefaultNo, {Key(kcO, 'o')}, cmdOk},
      {"c", mbOkCancel, {Key(kcC, 'c')}, cmdCancel},
  };
  for (const TCase& Case : Cases) {
    Feed(Case.Keys);
    EXPECT_EQ(MessageBox(nullptr, "Question", nullptr, Case.Flags), Case.Result) << Case.Name;
  }
}

TEST_F(MessageBoxTest, BoxIsCentredWhileItRuns) {
  // The box's top-left cell on the screen is where the blank of its top row begins.
  Feed({Key(kcEnter)});
  // MessageBox hands out no pointer to its dialog and disposes of it before returning, so the
  // position has to be read during the run, through the desktop's current view.
  IdleHook = [] {
    // 40 x 7 on 80 x 25: (80 + 1 - 40) / 2 = 20, (25 + 1 - 7) / 2 = 9.
    TView* Box = Desktop.Current;
    EXPECT_EQ(Box->Origin.X, 20);
    EXPECT_EQ(Box->Origin.Y, 9);
    TEventRecord Enter = Key(kcEnter);
    // Answers the box from inside the run, so that MessageBox can return.
    QueueEvent(Enter);
  };
  EXPECT_EQ(MessageBox(nullptr, "0123456789", nullptr, mbOk), cmdOk);
}

// A control that cannot be made: nothing is shown and the answer is Cancel.
TEST_F(MessageBoxTest, BoxMissingAControlIsNotShown) {
  // Lets the first and then the second heap request fail, so that building breaks off at different
  // points.
  for (const int32_t Failing : {1, 2}) {
    TCountingBlockHeap Heap;
    TBlockHeapScope Scope(Heap);
    Heap.FailRequest(Failing, true);
    // WrittenCount below counts from this mark; 0 means that not even part of a box reached the
    // screen.
    MarkMemory();
    EXPECT_EQ(MessageBox(nullptr, "Question", nullptr, mbYesNo), cmdCancel) << Failing;
    // Starts at 1 so that an index of 0 stored by mistake would show.
    uint32_t Choice = 1;
    EXPECT_EQ(ChoiceMessageBox(nullptr, "Pick", nullptr, "&A\0&B\0", 3, &Choice), cmdCancel) << Failing;
    EXPECT_EQ(Choice, 1u);
    EXPECT_EQ(WrittenCount(), 0) << Failing;
  }
}

TEST(PrepareMessageText, FormatsOrCopiesAndCuts) {
  // Room for 1023 characters, the NUL at index 1023 and the guard at index 1024.
  char Buffer[MessageTextMax + 2];
  Buffer[MessageTextMax + 1] = 'G';  // a guard behind the text's room
  const std::string Long(1200, 'z');
  PrepareMessageText(Buffer, Long.c_str(), nullptr);
  EXPECT_EQ(std::string(Buffer), std::string(1023, 'z'));
  EXPECT_EQ(Buffer[MessageTextMax + 1], 'G');

  TFormatArgs Args;
  Args.AddText(Long.c_str());
  PrepareMessageText(Buffer, "<%S>", &Args);
  // The "<" takes one of the 1023 places, so 1022 of the z's fit and the closing ">" is cut.
  EXPECT_EQ(std::string(Buffer), "<" + std::string(1022, 'z'));
  EXPECT_EQ(Buffer[MessageTextMax + 1], 'G');

  // A fresh list, otherwise the long text would still be the first argument.
  Args = TFormatArgs();
  Args.AddLong(42);
  PrepareMessageText(Buffer, "%lu%%", &Args);
  EXPECT_STREQ(Buffer, "42%");
  PrepareMessageText(Buffer, "%lu%%", nullptr);  // no arguments: the text as it stands
  EXPECT_STREQ(Buffer, "%lu%%");
}

// --- The choice box ---

class ChoiceBoxTest : public MessageBoxTest {};

TEST_F(ChoiceBoxTest, Layout) {
  Kept = "Choose one";
  Dialog = BuildChoiceMessageBox(Kept.c_str(), "&First\0&Second\0&Third one\0", 7);
  ASSERT_NE(Dialog, nullptr);
  // Text 10 wide, items up to 9 + 4: widest 14 (even); one text line and three items.
  EXPECT_EQ(Dialog->Size.X, 40);
  EXPECT_EQ(Dialog->Size.Y, 1 + 3 + 5);
  const std::vector<TView*> Views = Inserted(*Dialog);
  ASSERT_EQ(Views.size(), 4u);
  // Text and group share the left edge (40 - 14) / 2 = 13, and the group starts on the row where
  // the text ends.
  EXPECT_TRUE(Views[0]->GetBounds().Equals(view_testing::Rect(13, 2, 27, 3)));
  EXPECT_NE(dynamic_cast<TChoiceGroup*>(Views[1]), nullptr);
  EXPECT_TRUE(Views[1]->GetBounds().Equals(view_testing::Rect(13, 3, 27, 6)));
  // Cancel left of OK: (0 + 40 - 23) / 2 = 8.
  const std::vector<TButton*> Row = Buttons(*Dialog);
  ASSERT_EQ(Row.size(), 2u);
  EXPECT_EQ(Row[0]->Command, cmdCancel);
  EXPECT_EQ(Row[0]->Origin.X, 8);
  EXPECT_EQ(Row[0]->ButtonFlags & bfDefault, 0);
  EXPECT_EQ(Row[1]->Command, cmdOk);
  EXPECT_EQ(Row[1]->Origin.X, 20);
  EXPECT_EQ(Row[1]->ButtonFlags & bfDefault, bfDefault);
  // OK has the focus at the start although Cancel was inserted before it; the Shift+Tab steps in
  // the next test count from here.
  EXPECT_EQ(Dialog->Current, Row[1]);
  EXPECT_EQ(Row[1]->Origin.Y, Dialog->Size.Y - 2);
}

TEST_F(ChoiceBoxTest, AnswersAndTheIndex) {
  const char* Choices = "&Zero\0&One\0&Two\0";
  struct TCase {
    const char* Name;
    uint32_t Mask;
    std::vector<TEventRecord> Keys;
    uint32_t Result;
    uint32_t Index;  // from 0 on entry
  };
  // Going back from OK, the first Shift+Tab reaches Cancel and the second the group. Mask 5 has
  // bits 0 and 2 set, so Down moves from item 0 straight to 2; Esc then drops that move and the
  // caller keeps 0.
  const TCase Cases[] = {
      {"Down skips the disabled item", 5, {Key(kcShiftTab), Key(kcShiftTab), Key(kcDown), Key(kcEnter)}, cmdOk, 2},
      {"Cancel leaves the index", 5, {Key(kcShiftTab), Key(kcShiftTab), Key(kcDown), Key(kcEsc)}, cmdCancel, 0},
      // The disabled group is passed over: two steps back from OK come round to OK again.
      {"mask 0: OK with the index as it was", 0, {Key(kcShiftTab), Key(kcShiftTab), Key(kcEnter)}, cmdOk, 0},
  };
  for (const TCase& Case : Cases) {
    uint32_t Index = 0;
    Feed(Case.Keys);
    EXPECT_EQ(ChoiceMessageBox(nullptr, "Pick", nullptr, Choices, Case.Mask, &Index), Case.Result) << Case.Name;
    EXPECT_EQ(Index, Case.Index) << Case.Name;
  }
}

}  // namespace

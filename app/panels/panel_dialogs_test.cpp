/*
 * Tests the dialogs that ask for recovery options, a name and a recovery destination. The record
 * tests check how options become the byte record that a dialog edits, and how they come back. The
 * layout and screen tests build a dialog and look at its controls or at the drawn text. The
 * remaining tests mostly queue key events first and then call the function that runs the dialog,
 * comparing its result, the caller's data and the emptied desktop. The fixture sets the language
 * and clears the event queue, both of which are global.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/panels/name_dialog.h"
#include "app/panels/recovery_dest.h"
#include "app/panels/recovery_options.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/controls_testing.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/static_text.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

using controls_testing::Feed;
using controls_testing::Key;
using view_testing::Rect;

// The codes name the keys alone; the letter that gets typed is the second argument of Key.
constexpr TKeyCode kcA = MakeKeyCode(0x1E, 0);
constexpr TKeyCode kcB = MakeKeyCode(0x30, 0);

// Copies the bytes out because the record is a plain byte array with no promise of alignment for a
// 32-bit read.
uint32_t Word(const uint8_t* Record, int32_t At) {
  uint32_t Value;
  std::memcpy(&Value, Record + At, sizeof Value);
  return Value;
}

// The same for the addresses the record holds.
template <typename T>
T* Pointer(const uint8_t* Record, int32_t At) {
  T* Value;
  std::memcpy(&Value, Record + At, sizeof Value);
  return Value;
}

// Offers the mask and all choice rows, so a test that wants less lowers MaskAvailable and
// EnabledItems afterwards. Mask has to fit FileMask with its closing zero.
TRecoveryOptions MakeOptions(const char* Mask, bool Filtering, bool Folders, int32_t Bits) {
  TRecoveryOptions Options{};
  std::strcpy(Options.FileMask, Mask);
  Options.MaskFilter = Filtering ? Options.FileMask : nullptr;
  Options.ProcessFolders = Folders;
  Options.OptionBits = Bits;
  Options.MaskAvailable = true;
  Options.EnabledItems = ChoiceRowsMask(RecoveryChoiceCount);
  return Options;
}

// Children in insertion order (the back of the z-order first).
std::vector<TView*> ControlsOf(TDialog& Dialog) {
  // The tests address controls by their place in this list, so the order in which a builder
  // inserts them is part of what they check.
  std::vector<TView*> Views;
  for (int32_t I = Dialog.ChildCount - 1; I >= 0; --I) Views.push_back(Dialog.Children[I]);
  return Views;
}

TEST(RecoveryRecordTest, OptionsGoToTheRecordAndComeBack) {
  struct TCase {
    bool Filtering;
    bool Folders;
    int32_t Bits;
    uint32_t Box;
    uint32_t Checks;
  };
  // In the checks, 0x01 stands for the folders option, then come in use 0x02, system 0x04, deleted
  // 0x08 and found 0x10. Folders with in use and deleted thus make 0x0B.
  const TCase Cases[] = {
      {false, false, 0, 0, 0},
      {true, true, roInUse | roDeleted, 1, 0x01 | 0x02 | 0x08},
      {false, true, roSystem | roFound, 0, 0x01 | 0x04 | 0x10},
      // Bits that are no filter of the iterators do not reach a check box.
      {true, false, roFound | 0x01 | 0x20 | 0x100, 1, 0x10},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Checks);
    TRecoveryOptions Options = MakeOptions("*.doc", Case.Filtering, Case.Folders, Case.Bits);
    uint8_t Record[RecoveryRecordSize];
    LoadRecoveryRecord(Options, Record);
    EXPECT_EQ(Word(Record, RecoveryRecordMaskBox), Case.Box);
    // The record holds the address of the mask, not a copy of its text, and below that of the
    // options too. Both must outlive the record.
    EXPECT_EQ(Pointer<char>(Record, RecoveryRecordMaskText), Options.FileMask);
    EXPECT_EQ(Word(Record, RecoveryRecordChecks), Case.Checks);
    EXPECT_EQ(Pointer<TRecoveryOptions>(Record, RecoveryRecordOptions), &Options);
    StoreRecoveryRecord(Record, Options);
    EXPECT_EQ(Options.MaskFilter, Case.Filtering ? Options.FileMask : nullptr);
    EXPECT_EQ(Options.ProcessFolders, Case.Folders);
    // Bits outside roFilterBits are gone after the round trip, even though the options came in
    // with them.
    EXPECT_EQ(Options.OptionBits, Case.Bits & roFilterBits);
  }
}

TEST(RecoveryRecordTest, AnAcceptedRecordSetsTheFiltersFromItsChecksAlone) {
  // Starts with filters that the record written below does not have, so any bit merged instead of
  // replaced would show.
  TRecoveryOptions Options = MakeOptions("*.*", true, true, roInUse | roSystem | 0x40);
  uint8_t Record[RecoveryRecordSize];
  LoadRecoveryRecord(Options, Record);
  // 0x20 belongs to no filter and must be ignored. Without 0x01 the folders option goes off, and a
  // box of 0 clears MaskFilter.
  const uint32_t Box = 0, Checks = 0x08 | 0x10 | 0x20;
  std::memcpy(Record + RecoveryRecordMaskBox, &Box, 4);
  std::memcpy(Record + RecoveryRecordChecks, &Checks, 4);
  StoreRecoveryRecord(Record, Options);
  EXPECT_EQ(Options.MaskFilter, nullptr);
  EXPECT_FALSE(Options.ProcessFolders);
  EXPECT_EQ(Options.OptionBits, roDeleted | roFound);
}

class PanelDialogsTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // The expected texts are English, so the messages are switched before a dialog is built.
    Messages = MessagesEnglish;
    // Keys left over from an earlier test would otherwise drive the next dialog.
    EventQueueCount = 0;
  }
  void TearDown() override {
    // Comes before the base class takes the desktop down. A test that deletes the dialog itself
    // has to set the pointer to null.
    delete Dialog;
    Messages = MessagesRussian;
    DesktopTest::TearDown();
  }

  // Owned by the fixture, so a test that stops at a failed ASSERT still frees it.
  TDialog* Dialog = nullptr;
};

TEST_F(PanelDialogsTest, RecoveryOptionsLayout) {
  Dialog = BuildRecoveryOptionsDialog(Msg(281));
  ASSERT_NE(Dialog, nullptr);
  EXPECT_EQ(Dialog->Size.X, 54);
  EXPECT_EQ(Dialog->Size.Y, 12);
  const std::vector<TView*> Views = ControlsOf(*Dialog);
  // Mask box, mask input, choices, Cancel, Next. The casts below rely on this order.
  ASSERT_EQ(Views.size(), 5u);
  auto* MaskBox = dynamic_cast<TChoiceGroup*>(Views[0]);
  auto* Mask = dynamic_cast<TValueInput*>(Views[1]);
  auto* Choices = dynamic_cast<TChoiceGroup*>(Views[2]);
  auto* Cancel = dynamic_cast<TButton*>(Views[3]);
  auto* Next = dynamic_cast<TButton*>(Views[4]);
  // A control of another type makes its cast null, so this also checks the types before the
  // pointers are used.
  ASSERT_TRUE(MaskBox && Mask && Choices && Cancel && Next);
  EXPECT_EQ(MaskBox->Kind, cgCheckBoxes);
  EXPECT_EQ(MaskBox->Size.Y, 1);
  EXPECT_EQ(Mask->Origin.X, 7);
  EXPECT_EQ(Mask->Origin.Y, MaskBox->Origin.Y + 1);
  EXPECT_EQ(Mask->MaxLen, FileMaskMax);
  EXPECT_EQ(Choices->Size.Y, RecoveryChoiceCount);
  EXPECT_EQ(Choices->Origin.X, 3);
  EXPECT_EQ(Cancel->Command, cmdCancel);
  EXPECT_EQ(Next->Command, cmdOk);
  EXPECT_STREQ(Next->Text, "&Next >");
  EXPECT_EQ(Next->ButtonFlags & bfDefault, bfDefault);
  // The button ends three columns before the right edge, 54 - 3 = 51, matching the left margin of
  // the choices.
  EXPECT_EQ(Next->GetBounds().B.X, 51);
  EXPECT_LT(Cancel->GetBounds().B.X, Next->Origin.X);
  // The controls' data ends where the options pointer begins, so the dialog does not transfer that
  // pointer itself.
  EXPECT_EQ(Dialog->RecordSize(), RecoveryRecordOptions);
}

// The mask choice and the items the volume offers come from the options; the mask input
// follows the mask box.
TEST_F(PanelDialogsTest, RecoveryOptionsEnableWhatTheOptionsOffer) {
  struct TCase {
    bool MaskAvailable;
    bool Filtering;
    uint32_t EnabledItems;
  };
  // The masks have one bit for a choice row: 0x1F enables all five, 0x1B leaves out the third
  // (system files), and 0x03 keeps the first two.
  const TCase Cases[] = {{false, false, 0x1B}, {true, false, 0x1F}, {true, true, 0x03}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.EnabledItems);
    TRecoveryOptions Options = MakeOptions("*.txt", Case.Filtering, false, 0);
    Options.MaskAvailable = Case.MaskAvailable;
    Options.EnabledItems = Case.EnabledItems;
    uint8_t Record[RecoveryRecordSize];
    LoadRecoveryRecord(Options, Record);
    Dialog = BuildRecoveryOptionsDialog("t");
    ASSERT_NE(Dialog, nullptr);
    // The enabled states checked below depend on the options, which reach the dialog with this
    // record.
    Dialog->SetDataRecord(Record);
    const std::vector<TView*> Views = ControlsOf(*Dialog);
    auto* MaskBox = static_cast<TChoiceGroup*>(Views[0]);
    auto* Choices = static_cast<TChoiceGroup*>(Views[2]);
    EXPECT_EQ(MaskBox->HasState(vsDisabled), !Case.MaskAvailable);
    EXPECT_EQ(Views[1]->HasState(vsDisabled), !Case.Filtering);
    EXPECT_EQ(Choices->EnableMask, Case.EnabledItems);
    // With the mask box disabled, the focus must have landed on some other control that can take
    // it.
    EXPECT_TRUE(Dialog->Current != nullptr && Dialog->Current->CanBeSelected());
    if (Case.MaskAvailable) {
      TEventRecord Changed{};
      Changed.Kind = ekCommand;
      Changed.Message = {cmdChoiceChanged, uintptr_t(MaskBox)};
      // Press flips the box. The queue is then emptied and the change message handed over
      // directly, so the dialog sees it exactly once.
      MaskBox->Press(0);
      EventQueueCount = 0;
      Dialog->HandleEvent(Changed);
      // The box now has the opposite state, so the input is disabled just where filtering was on
      // before.
      EXPECT_EQ(Views[1]->HasState(vsDisabled), Case.Filtering);
    }
    delete Dialog;
    // Keeps TearDown from deleting the same dialog again if a later turn stops early.
    Dialog = nullptr;
  }
}

TEST_F(PanelDialogsTest, RecoveryOptionsOnScreen) {
  TRecoveryOptions Options = MakeOptions("*.txt", true, true, roDeleted);
  uint8_t Record[RecoveryRecordSize];
  LoadRecoveryRecord(Options, Record);
  Dialog = BuildRecoveryOptionsDialog(Msg(281));
  ASSERT_NE(Dialog, nullptr);
  Dialog->SetDataRecord(Record);
  Desktop.Insert(Dialog);
  Desktop.RedrawAll();
  // RowText is read after the flush, once the drawing has gone out to the screen.
  FlushScreen();
  int32_t Top = -1;
  // The row with the title is the top of the dialog, and the rows below are counted from it.
  for (int32_t Row = 0; Row < 25 && Top < 0; ++Row)
    if (RowText(Row).find("Recovery to file/folder") != std::string::npos) Top = Row;
  ASSERT_GE(Top, 0);
  const int32_t Left = Dialog->Origin.X;
  // \xFB is the check mark in the DOS code page. The mask line starts with four blanks because its
  // input begins at column 7, four to the right of the boxes.
  const std::string Lines[] = {"[\xFB] Process files by mask only:",
                               "    *.txt",
                               "[\xFB] Process folders",
                               "[ ] Process normal files and folders",
                               "[ ] Process NTFS system files and folders",
                               "[\xFB] Process deleted files and folders",
                               "[ ] Process found files and folders"};
  for (int32_t I = 0; I < 7; ++I) {
    const int32_t Col = Left + 3;
    // The mask box is two rows below the title, the input at three and the five choices at four to
    // eight, which leaves row nine for the buttons.
    EXPECT_EQ(RowText(Top + 2 + I, Col, Col + int32_t(Lines[I].size())), Lines[I]) << I;
  }
  EXPECT_NE(RowText(Top + 9).find("Next >"), std::string::npos);
  EXPECT_NE(RowText(Top + 9).find("Cancel"), std::string::npos);
  // Takes the dialog off the desktop before TearDown deletes it.
  Desktop.Delete(Dialog);
}

TEST_F(PanelDialogsTest, RecoveryOptionsDrivenByKeys) {
  struct TCase {
    const char* Name;
    std::vector<TEventRecord> Keys;
    bool Result;
    const char* Mask;
    bool Filtering;
    bool Folders;
    int32_t Bits;
  };
  // In the second case Space checks the folders row, and three Downs lead past in use and system
  // to deleted. In use was on from the start and stays on. The Esc case checks the mask box first,
  // so there is a change to throw away.
  const TCase Cases[] = {
      // Space checks the mask box, Tab goes to the mask, "ab" is typed in front, Enter.
      {"mask by keys",
       {Key(kcSpace, ' '), Key(kcTab), Key(kcA, 'a'), Key(kcB, 'b'), Key(kcEnter)},
       true,
       "ab*.txt",
       true,
       false,
       roInUse},
      // Past the mask box (the mask input is disabled) to the items: folders and deleted.
      {"items by keys",
       {Key(kcTab), Key(kcSpace, ' '), Key(kcDown), Key(kcDown), Key(kcDown), Key(kcSpace, ' '), Key(kcEnter)},
       true,
       "*.txt",
       false,
       true,
       roInUse | roDeleted},
      {"Esc keeps the options", {Key(kcSpace, ' '), Key(kcEsc)}, false, "*.txt", false, false, roInUse},
  };
  for (const TCase& Case : Cases) {
    TRecoveryOptions Options = MakeOptions("*.txt", false, false, roInUse);
    // The keys have to wait in the queue beforehand, as the call below does not return until the
    // dialog is closed.
    Feed(Case.Keys);
    EXPECT_EQ(AskRecoveryOptions("Recovery", Options), Case.Result) << Case.Name;
    EXPECT_STREQ(Options.FileMask, Case.Mask) << Case.Name;
    EXPECT_EQ(Options.MaskFilter, Case.Filtering ? Options.FileMask : nullptr) << Case.Name;
    EXPECT_EQ(Options.ProcessFolders, Case.Folders) << Case.Name;
    EXPECT_EQ(Options.OptionBits, Case.Bits) << Case.Name;
    // The dialog must be off the desktop again, whether it was accepted or cancelled.
    EXPECT_EQ(Desktop.ChildCount, 0) << Case.Name;
  }
}

TEST_F(PanelDialogsTest, NameDialogLayout) {
  Dialog = BuildNameDialog("Copy in", "Name of the file:", "(in the current folder)");
  ASSERT_NE(Dialog, nullptr);
  EXPECT_EQ(Dialog->Size.X, 73);
  EXPECT_EQ(Dialog->Size.Y, 9);
  const std::vector<TView*> Views = ControlsOf(*Dialog);
  ASSERT_EQ(Views.size(), 5u);
  // The prompt has two rows, 2 and 3; the input follows in row 4 and the note in row 5.
  EXPECT_TRUE(Views[0]->GetBounds().Equals(Rect(3, 2, 70, 4)));
  auto* Input = dynamic_cast<TValueInput*>(Views[1]);
  ASSERT_NE(Input, nullptr);
  EXPECT_TRUE(Input->GetBounds().Equals(Rect(3, 4, 70, 5)));
  EXPECT_EQ(Input->MaxLen, AskedNameMax);
  EXPECT_TRUE(Views[2]->GetBounds().Equals(Rect(3, 5, 70, 6)));
  auto* Ok = dynamic_cast<TButton*>(Views[3]);
  auto* Cancel = dynamic_cast<TButton*>(Views[4]);
  ASSERT_TRUE(Ok && Cancel);
  // Both buttons are 11 columns wide with 4 between them. Together they take 26 of the 73 columns,
  // with 24 left of them and 23 right.
  EXPECT_TRUE(Ok->GetBounds().Equals(Rect(24, 7, 35, 9)));
  EXPECT_EQ(Ok->ButtonFlags & bfDefault, bfDefault);
  EXPECT_TRUE(Cancel->GetBounds().Equals(Rect(39, 7, 50, 9)));
  EXPECT_EQ(Cancel->Command, cmdCancel);
  // The input has the focus at once, so a name can be typed without a Tab.
  EXPECT_EQ(Dialog->Current, Input);
}

TEST_F(PanelDialogsTest, NameDialogAnswers) {
  struct TCase {
    const char* Name;
    const char* Start;
    std::vector<TEventRecord> Keys;
    bool Result;
    const char* Final;
  };
  // An empty name counts as no answer even with Ok, though the emptied text does reach the
  // caller's buffer. In the last case two Tabs pass Ok and stop on Cancel, where Enter presses
  // that button and not the default one.
  const TCase Cases[] = {
      {"a name typed, Ok", "", {Key(kcA, 'a'), Key(kcB, 'b'), Key(kcEnter)}, true, "ab"},
      {"the given name, Ok", "new", {Key(kcEnter)}, true, "new"},
      {"emptied, Ok", "x", {Key(kcEnd), Key(kcBackspace), Key(kcEnter)}, false, ""},
      {"empty, Ok", "", {Key(kcEnter)}, false, ""},
      {"Cancel", "keep", {Key(kcTab), Key(kcTab), Key(kcEnter)}, false, "keep"},
  };
  for (const TCase& Case : Cases) {
    // One byte more than the longest name, for the closing zero.
    char Name[AskedNameMax + 1];
    std::strcpy(Name, Case.Start);
    Feed(Case.Keys);
    EXPECT_EQ(AskNameDialog("New folder", "Folder name:", nullptr, Name), Case.Result) << Case.Name;
    EXPECT_STREQ(Name, Case.Final) << Case.Name;
    EXPECT_EQ(Desktop.ChildCount, 0) << Case.Name;
  }
}

// A stand-in for the recovery's destination dialog with the same record: the path and the
// short-names check box.
TDialog* BuildTestDestDialog() {
  TDialog* Dest = NewObject<TDialog>(TCellRect{{0, 0}, {64, 9}}, "Destination");
  if (Dest == nullptr) return nullptr;
  // The value is the size of a pointer, as the record holds the address of the path. The limit of
  // 259 characters leaves room for the closing zero in the callers' 260 bytes.
  InsertValueInput(Dest, TCellRect{{3, 3}, {61, 4}}, uint8_t(sizeof(char*)), 259, "%S");
  InsertChoiceGroup(Dest, TCellRect{{3, 5}, {55, 6}}, true, Msg(285));
  InsertButton(Dest, TCellRect{{26, 7}, {37, 9}}, Msg(226), uint16_t(cmdOk), true);
  // Puts the focus on the path: the first case below types into it with no Tab before.
  Dest->FocusNext(false);
  return Dest;
}

TEST_F(PanelDialogsTest, RecoveryDestEditsThePathAndTheShortNamesFlag) {
  struct TCase {
    const char* Name;
    bool ShortNames;
    std::vector<TEventRecord> Keys;
    bool Result;
    const char* Path;
    bool FinalShortNames;
  };
  // The typed letter goes in front of the path, since the cursor starts at its beginning. The Esc
  // case toggles the box first and still expects the old flag.
  const TCase Cases[] = {
      {"typed and checked",
       false,
       {Key(kcA, 'a'), Key(kcTab), Key(kcSpace, ' '), Key(kcEnter)},
       true,
       "aC:\\OUT\\",
       true},
      {"unchecked", true, {Key(kcTab), Key(kcSpace, ' '), Key(kcEnter)}, true, "C:\\OUT\\", false},
      {"kept", true, {Key(kcEnter)}, true, "C:\\OUT\\", true},
      {"Esc", false, {Key(kcTab), Key(kcSpace, ' '), Key(kcEsc)}, false, "C:\\OUT\\", false},
  };
  for (const TCase& Case : Cases) {
    char Path[260] = "C:\\OUT\\";
    bool ShortNames = Case.ShortNames;
    Feed(Case.Keys);
    // The dialog is handed over with the call; the test keeps no pointer to it and does not delete
    // it.
    EXPECT_EQ(RunRecoveryDestDialog(BuildTestDestDialog(), Path, ShortNames), Case.Result) << Case.Name;
    EXPECT_STREQ(Path, Case.Path) << Case.Name;
    EXPECT_EQ(ShortNames, Case.FinalShortNames) << Case.Name;
    EXPECT_EQ(Desktop.ChildCount, 0) << Case.Name;
  }
}

TEST_F(PanelDialogsTest, RecoveryDestDialogKeepsTheStandInsRecord) {
  // The recovery's own dialog takes the keys the stand-in above takes, with the same results;
  // the prompt comes before the path and the check box.
  struct TCase {
    const char* Name;
    std::vector<TEventRecord> Keys;
    bool Result;
    const char* Path;
    bool FinalShortNames;
  };
  const TCase Cases[] = {
      {"typed and checked", {Key(kcA, 'a'), Key(kcTab), Key(kcSpace, ' '), Key(kcEnter)}, true, "aC:\\OUT\\", true},
      {"kept", {Key(kcEnter)}, true, "C:\\OUT\\", false},
      {"Esc", {Key(kcTab), Key(kcSpace, ' '), Key(kcEsc)}, false, "C:\\OUT\\", false},
  };
  for (const TCase& Case : Cases) {
    char Path[260] = "C:\\OUT\\";
    // Starts unchecked in all three cases, so a single Space followed by Enter gives true.
    bool ShortNames = false;
    Feed(Case.Keys);
    // Here the function builds its dialog itself from the title and the prompt, and the same keys
    // must reach the same controls although the prompt was inserted first.
    EXPECT_EQ(AskRecoveryDest("Recovery", "Save to", Path, ShortNames), Case.Result) << Case.Name;
    EXPECT_STREQ(Path, Case.Path) << Case.Name;
    EXPECT_EQ(ShortNames, Case.FinalShortNames) << Case.Name;
    EXPECT_EQ(Desktop.ChildCount, 0) << Case.Name;
  }
}

}  // namespace

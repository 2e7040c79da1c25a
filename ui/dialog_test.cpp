/*
 * Tests how a dialog gathers its controls' values into one record and how it ends. Most tests
 * build a dialog, feed it keys or commands through the idle hook and let RunDialog run until an
 * end command comes, then compare the result and the record's bytes. Stubs with shares of chosen
 * size stand in for controls where only the layout counts. The fixture keeps ownership of the
 * dialog, because RunDialog leaves its disposal to the caller.
 */
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/combo_box.h"
#include "ui/controls_testing.h"
#include "ui/dialog_build.h"
#include "ui/hex_bytes_input.h"
#include "ui/list_box.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "ui/value_input.h"

namespace {

using controls_testing::Feed;
using controls_testing::Key;
using view_testing::Rect;

// A control with a share of a given size: it stores its tag into every byte of its share
// and records what it was loaded with.
class TShareStub : public TView {
 public:
  // The share's size; 0 keeps the stub out of the record altogether.
  int32_t Bytes = 0;
  uint8_t Tag = 0;
  // Stays empty until SetData is called, which lets a test prove that nothing was loaded.
  std::vector<uint8_t> Loaded;

  bool Init(int32_t ShareSize, uint8_t ShareTag) {
    if (!TView::Init(Rect(0, 0, 1, 1))) return false;
    Bytes = ShareSize;
    Tag = ShareTag;
    return true;
  }
  int32_t DataSize() override { return Bytes; }
  // Fills exactly Bytes bytes, so a wrong offset shows up as one tag overwriting another.
  void GetData(void* Record) override { std::memset(Record, Tag, size_t(Bytes)); }
  void SetData(const void* Record) override {
    // The bytes are copied, so they can be compared after the record has changed.
    const auto* From = static_cast<const uint8_t*>(Record);
    Loaded.assign(From, From + Bytes);
  }
};

class DialogTest : public view_testing::DesktopTest {
 protected:
  // The dialog goes before the desktop is torn down. Tests that have deleted it themselves set the
  // pointer to nullptr, which makes this delete harmless.
  void TearDown() override {
    delete Dialog;
    DesktopTest::TearDown();
  }
  // Overwrites the pointer without freeing an earlier dialog, so a test that calls it in a loop
  // has to delete the dialog first.
  TDialog* Make(int32_t Width = 40, int32_t Height = 12) {
    Dialog = NewObject<TDialog>(Rect(0, 0, Width, Height), "Test");
    return Dialog;
  }
  // Needs a dialog from Make. The cast is valid because InsertControl returns the stub itself or
  // nullptr.
  TShareStub* Stub(int32_t Size, uint8_t Tag) {
    return static_cast<TShareStub*>(Dialog->InsertControl(NewObject<TShareStub>(Size, Tag)));
  }

  TDialog* Dialog = nullptr;
};

TEST_F(DialogTest, InitMakesACentredMovableClosableWindowWithTitleRowAndShadow) {
  Make(30, 9);
  EXPECT_EQ(Dialog->Options, voTitleRow | voShadow);
  EXPECT_EQ(Dialog->WindowFlags, woMovable | woClosable);
  EXPECT_EQ(Dialog->DragMode & dmKinds, dmMove);
  EXPECT_EQ(Dialog->SelectOptions & (soCentreX | soCentreY), soCentreX | soCentreY);
  // The event must be fed before RunDialog, which does not return until the dialog ends. Esc is
  // turned into a queued cmdCancel, and that command ends the dialog.
  Feed({Key(kcEsc)});
  EXPECT_EQ(RunDialog(Dialog, nullptr), cmdCancel);
  // Centred on the 80 x 25 screen while it ran: (0 + 80 + 1 - 30) / 2, (0 + 25 + 1 - 9) / 2.
  EXPECT_EQ(Dialog->Origin.X, 25);
  // Integer division drops the halves: 51 / 2 gives 25 and 17 / 2 gives 8.
  EXPECT_EQ(Dialog->Origin.Y, 8);
  // A nullptr dialog returns at once, without needing an event.
  EXPECT_EQ(RunDialog(nullptr, nullptr), cmdCancel);
}

// The shares follow one another in insertion order, whatever the z-order says.
TEST_F(DialogTest, RecordIsTheSharesInInsertionOrder) {
  // The stub of size 0 takes no room: A1h fills offsets 0 to 3, B2h offsets 4 and 5, C3h a
  // pointer's width from 6, and D4h the last byte.
  Make();
  Stub(4, 0xA1);
  Stub(0, 0xEE);
  Stub(2, 0xB2);
  Stub(int32_t(sizeof(void*)), 0xC3);
  Stub(1, 0xD4);
  const int32_t Size = 4 + 2 + int32_t(sizeof(void*)) + 1;
  ASSERT_EQ(Dialog->RecordSize(), Size);
  // One byte more than the record, with a filler that no stub uses as its tag.
  std::vector<uint8_t> Record(size_t(Size) + 1, 0x55);
  Dialog->GetData(Record.data());
  std::vector<uint8_t> Expected;
  Expected.insert(Expected.end(), 4, 0xA1);
  Expected.insert(Expected.end(), 2, 0xB2);
  Expected.insert(Expected.end(), sizeof(void*), 0xC3);
  Expected.insert(Expected.end(), 1, 0xD4);
  Expected.push_back(0x55);  // nothing written behind the record
  EXPECT_EQ(Record, Expected);

  // Each byte holds its own offset, so what a stub was loaded with tells where its share began.
  for (int32_t I = 0; I < Size; ++I) Record[size_t(I)] = uint8_t(I);
  Dialog->SetData(Record.data());
  // Child 0 is the one inserted last, so it gets the final byte of the record. The first stub
  // inserted is child 4 and gets offsets 0 to 3.
  EXPECT_EQ(static_cast<TShareStub*>(Dialog->ChildAt(0))->Loaded, (std::vector<uint8_t>{uint8_t(Size - 1)}));
  EXPECT_EQ(static_cast<TShareStub*>(Dialog->ChildAt(2))->Loaded, (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(static_cast<TShareStub*>(Dialog->ChildAt(4))->Loaded, (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST_F(DialogTest, ShareSizePerControlType) {
  Make(60, 20);
  struct TCase {
    const char* Name;
    TView* Control;
    int32_t Share;
  };
  // Made directly and inserted in the table below with InsertControl, which takes ownership of it.
  auto* List = NewObject<TListBox>(Rect(30, 1, 50, 8), 0, hbVertical);
  // The initializers run from top to bottom, so building the table also inserts the controls in
  // this order.
  const TCase Cases[] = {
      {"button", InsertButton(Dialog, Rect(1, 15, 11, 17), "&OK", uint16_t(cmdOk), true), 0},
      {"static text", InsertStaticText(Dialog, Rect(1, 1, 20, 2), "Text"), 0},
      {"scroll bar", InsertScrollBar(Dialog, Rect(1, 10, 20, 11), sbHorizontal | sbSelectable), 0},
      {"choice group", InsertChoiceGroup(Dialog, Rect(1, 2, 20, 4), true, "&A\0&B\0"), 4},
      {"combo box", InsertComboBox(Dialog, Rect(1, 5, 20, 6), "x\0y\0"), 4},
      {"value input of 2 bytes", InsertValueInput(Dialog, Rect(1, 7, 10, 8), 2, 0, "%hu"), 2},
      {"value input of 8 bytes", InsertValueInput(Dialog, Rect(1, 8, 10, 9), 8, 0, "%Iu"), 8},
      {"hex bytes input: count, pointer", InsertHexBytesInput(Dialog, Rect(1, 9, 20, 10), 8),
       int32_t(4 + sizeof(void*))},
      {"list box: pointer, index", Dialog->InsertControl(List), int32_t(sizeof(void*) + 4)},
  };
  // The sum is 26 bytes plus two pointers, which makes 42 where a pointer takes 8 bytes.
  int32_t Total = 0;
  for (const TCase& Case : Cases) {
    ASSERT_NE(Case.Control, nullptr) << Case.Name;
    EXPECT_EQ(Case.Control->DataSize(), Case.Share) << Case.Name;
    Total += Case.Share;
  }
  EXPECT_EQ(Dialog->RecordSize(), Total);
  EXPECT_FALSE(Dialog->ControlMissing);
}

// Two groups and a 2-byte input: a 10-byte record, the groups at 0 and 4, the input at 8.
TEST_F(DialogTest, TwoGroupsAndAWordInputMakeTenBytes) {
  // The check boxes hold a bit per item, the radio buttons the index of the chosen item.
  Make();
  TChoiceGroup* Checks = InsertChoiceGroup(Dialog, Rect(2, 2, 20, 5), true, "&One\0&Two\0&Three\0");
  TChoiceGroup* Radios = InsertChoiceGroup(Dialog, Rect(22, 2, 38, 5), false, "&Left\0&Right\0&Up\0");
  TValueInput* Input = InsertValueInput(Dialog, Rect(2, 6, 10, 7), 2, 0, "%hu");
  ASSERT_EQ(Dialog->RecordSize(), 10);
  // The low byte comes first: 39h + 30h * 256 = 57 + 12288 = 12345.
  const uint8_t Loaded[10] = {5, 0, 0, 0, 2, 0, 0, 0, 0x39, 0x30};  // 5, 2, 12345
  Dialog->SetData(Loaded);
  EXPECT_EQ(Checks->Value, 5u);
  EXPECT_EQ(Radios->Value, 2u);
  EXPECT_STREQ(Input->Text, "12345");
  // Value 5 has bits 0 and 2 set; pressing item 1 adds bit 1 and makes it 7. The radio group just
  // moves from item 2 to item 0.
  Checks->Press(1);
  Radios->Press(0);
  // The text is written straight into the input's buffer, so TextLen has to be set to match.
  std::strcpy(Input->Text, "258");
  Input->TextLen = 3;
  uint8_t Record[11];
  std::memset(Record, 0xEE, sizeof Record);
  Dialog->GetData(Record);
  // 258 is 0102h, stored as 02h, 01h. The last byte is the filler, which shows that GetData stops
  // after 10 bytes.
  const uint8_t Expected[11] = {7, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0xEE};
  EXPECT_EQ(std::memcmp(Record, Expected, sizeof Record), 0);
}

// A value input that refuses OK: the dialog stays open, and a Cancel after it leaves the
// caller's record exactly as it was, though another control was changed and read meanwhile.
TEST_F(DialogTest, RefusedOkThenCancelLeavesTheRecordAsLoaded) {
  Make();
  InsertChoiceGroup(Dialog, Rect(2, 2, 20, 4), false, "&Left\0&Right\0");
  InsertValueInput(Dialog, Rect(2, 5, 14, 6), 4, 0, "%lu");
  InsertButton(Dialog, Rect(2, 8, 12, 10), "&OK", uint16_t(cmdOk), true);
  InsertButton(Dialog, Rect(14, 8, 26, 10), "&Cancel", uint16_t(cmdCancel), false);
  // The fed keys rely on this start: Down has to reach the group, and Tab then has to lead to the
  // input.
  Dialog->FocusNext(false);  // the group
  uint8_t Record[8] = {0, 0, 0, 0, 42, 0, 0, 0};
  const std::vector<uint8_t> Before(Record, Record + 8);
  // Down chooses the second radio button; "a" makes the input's text "a42"; Enter presses
  // OK, which is refused; Esc cancels.
  Feed({Key(kcDown), Key(kcTab), Key(0x1E00, 'a'), Key(kcEnter), Key(kcEsc)});
  // On Enter the group's new value 1 is read only into EndModal's copy, which is dropped when
  // Valid refuses. Had OK been accepted, the result would be cmdOk and Esc would never be fetched.
  EXPECT_EQ(RunDialog(Dialog, Record), cmdCancel);
  EXPECT_EQ(std::vector<uint8_t>(Record, Record + 8), Before);
}

TEST_F(DialogTest, AcceptedOkStoresTheValues) {
  Make();
  InsertChoiceGroup(Dialog, Rect(2, 2, 20, 4), false, "&Left\0&Right\0");
  InsertValueInput(Dialog, Rect(2, 5, 14, 6), 4, 0, "%lu");
  InsertButton(Dialog, Rect(2, 8, 12, 10), "&OK", uint16_t(cmdOk), true);
  Dialog->FocusNext(false);
  uint8_t Record[8] = {0, 0, 0, 0, 42, 0, 0, 0};
  // The typed digit lands in front of the loaded text, so "42" becomes "242", which still fits the
  // record's lowest value byte.
  Feed({Key(kcDown), Key(kcTab), Key(0x0300, '2'), Key(kcEnter)});
  EXPECT_EQ(RunDialog(Dialog, Record), cmdOk);
  // The 1 is the index of the second radio button, chosen by Down.
  const uint8_t Expected[8] = {1, 0, 0, 0, 242, 0, 0, 0};  // "2" typed before "42"
  EXPECT_EQ(std::memcmp(Record, Expected, 8), 0);
}

// Pasted text stays in the focused input: its line ends and Tab are dropped, its letters press
// no hot letter, and only a line end typed afterwards presses the default button.
TEST_F(DialogTest, APasteStaysInItsInputAndPressesNoButton) {
  Make();
  // Loaded from a zeroed record, the input starts with the text "0".
  TValueInput* Input = InsertValueInput(Dialog, Rect(2, 5, 30, 6), 4, 0, "%lu");
  InsertButton(Dialog, Rect(2, 8, 12, 10), "&OK", uint16_t(cmdOk), true);
  // The hot letter is a digit on purpose: the pasted 9 is valid input and would also press Cancel
  // if it were taken for a hot letter.
  InsertButton(Dialog, Rect(14, 8, 26, 10), "&9 Cancel", uint16_t(cmdCancel), false);
  Input->Select();
  // The same key event as a typed one apart from the flag, so only the flag can account for a
  // difference in handling.
  auto Pasted = [](TKeyCode Code, uint8_t Char) {
    TEventRecord Event = Key(Code, Char);
    Event.Key.Flags = kfPasted;
    return Event;
  };
  uint8_t Record[4] = {};
  // Only 4, 9 and 2 reach the text, in front of the 0. A pasted Enter that pressed OK would have
  // ended the dialog early with 40 in the record.
  Feed({Pasted(0x0500, '4'), Pasted(kcEnter, '\r'), Pasted(kcCtrlEnter, '\r'), Pasted(0x0A00, '9'), Pasted(kcTab, '\t'),
        Pasted(0x0300, '2'), Key(kcEnter)});
  EXPECT_EQ(RunDialog(Dialog, Record), cmdOk);
  uint32_t Value = 0;
  std::memcpy(&Value, Record, sizeof Value);
  EXPECT_EQ(Value, 4920u);  // typed in front of the 0 it was loaded with
}

// Controls that could not be made or inserted: the dialog is not run and no share is read.
TEST_F(DialogTest, MissingControlKeepsTheDialogFromRunning) {
  struct TCase {
    const char* Name;
    int32_t Failure;  // 0: the control cannot be made, 1: it cannot be inserted
  };
  // Both failures have to end alike: a nullptr result and a dialog marked incomplete.
  for (const TCase& Case : {TCase{"not made", 0}, TCase{"not inserted", 1}}) {
    Make();
    TShareStub* First = Stub(4, 1);
    TView* Missing = nullptr;
    {
      TCountingBlockHeap Heap;
      // The counting heap serves block requests only within this scope, so the stub added after it
      // is inserted normally.
      TBlockHeapScope Scope(Heap);
      if (Case.Failure == 0) {
        Heap.FailRequest(1);  // the input's text block
        Missing = InsertValueInput(Dialog, Rect(2, 2, 10, 3), 4, 0, "%lu");
      } else {
        // Fills the child array, so that the next insertion has to grow it.
        for (int I = 0; I < 7; ++I) Stub(0, 0);
        // Set after the seven fillers, so that none of their insertions is the one refused. With
        // the first stub they make eight children.
        Heap.FailRequest(1);
        Missing = InsertHexBytesInput(Dialog, Rect(2, 2, 10, 3), 4);
      }
    }
    // A later control is still inserted, but the mark set by the missing one stays.
    TShareStub* Last = Stub(4, 2);
    EXPECT_EQ(Missing, nullptr) << Case.Name;
    EXPECT_TRUE(Dialog->ControlMissing) << Case.Name;
    uint8_t Record[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // RunDialog returns before SetDataRecord and ExecModal, which is why neither stub is loaded
    // and the dialog has no owner.
    EXPECT_EQ(RunDialog(Dialog, Record), cmdCancel) << Case.Name;
    EXPECT_TRUE(First->Loaded.empty()) << Case.Name;
    EXPECT_TRUE(Last->Loaded.empty()) << Case.Name;
    EXPECT_EQ(Dialog->Owner, nullptr) << Case.Name;
    // Make would otherwise lose this dialog when the next case overwrites the pointer.
    delete Dialog;
    Dialog = nullptr;
  }
}

TEST_F(DialogTest, CommandsAndKeys) {
  struct TCase {
    const char* Name;
    std::vector<TEventRecord> Events;
    uint32_t Result;
  };
  // cmdClose is changed to cmdCancel before the window's own handling sees it, so a close is
  // reported as a cancel.
  TEventRecord Close = view_testing::CommandEvent(cmdClose);
  TEventRecord Yes = view_testing::CommandEvent(cmdYes);
  TEventRecord No = view_testing::CommandEvent(cmdNo);
  const TCase Cases[] = {
      {"cmdClose cancels", {Close}, cmdCancel},
      {"Esc queues cmdCancel", {Key(kcEsc)}, cmdCancel},
      {"cmdYes ends", {Yes}, cmdYes},
      {"cmdNo ends", {No}, cmdNo},
      {"Enter presses the default button", {Key(kcEnter)}, cmdOk},
  };
  for (const TCase& Case : Cases) {
    // A new dialog per case, so that no state from an earlier run carries over.
    Make();
    InsertButton(Dialog, Rect(2, 8, 12, 10), "&OK", uint16_t(cmdOk), true);
    // The OK button matters only to the Enter case: Enter queues cmdPressDefault and the button
    // answers it with cmdOk.
    Feed(Case.Events);
    EXPECT_EQ(RunDialog(Dialog, nullptr), Case.Result) << Case.Name;
    delete Dialog;
    Dialog = nullptr;
  }
}

TEST_F(DialogTest, EnterWithADisabledDefaultButtonKeepsTheDialogOpen) {
  Make();
  TButton* Ok = InsertButton(Dialog, Rect(2, 8, 12, 10), "&OK", uint16_t(cmdOk), true);
  // Sets just the state bit, which is enough for the button to ignore cmdPressDefault.
  TDialog::EnableControlQuiet(Ok, false);
  EXPECT_TRUE(Ok->HasState(vsDisabled));
  // Esc is fetched only if Enter left the dialog open; a button that answered would give cmdOk
  // instead.
  Feed({Key(kcEnter), Key(kcEsc)});
  EXPECT_EQ(RunDialog(Dialog, nullptr), cmdCancel);
}

TEST_F(DialogTest, ControlRoutines) {
  Make();
  TButton* Button = InsertButton(Dialog, Rect(2, 8, 12, 10), "&OK", uint16_t(cmdOk), true);
  TStaticText* Text = InsertStaticText(Dialog, Rect(2, 2, 30, 4), "Long first text");
  // The dialog is never run here; the routines are static and work on the controls alone.
  EXPECT_TRUE(TDialog::SetButtonCommand(Button, 0x77));
  EXPECT_EQ(Button->Command, 0x77);
  EXPECT_FALSE(TDialog::SetButtonCommand(nullptr, 0x77));
  EXPECT_TRUE(TDialog::SetButtonText(Button, "&Go"));
  EXPECT_STREQ(Button->Text, "&Go");
  // The text has an owner, so this takes the path that repaints the dialog's area beneath it. Only
  // the pointer is stored, so the new text must outlive the control's use of it.
  EXPECT_TRUE(TDialog::SetStaticText(Text, "Short"));
  EXPECT_STREQ(Text->Text, "Short");
  EXPECT_FALSE(TDialog::SetStaticText(nullptr, "x"));
  TDialog::EnableControl(Button, false);
  EXPECT_TRUE(Button->HasState(vsDisabled));
  // These have no result to check: it is enough that they return without touching a control.
  TDialog::EnableControl(nullptr, false);
  TDialog::EnableControlQuiet(nullptr, false);
}

}  // namespace

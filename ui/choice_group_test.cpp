/*
 * Drives a choice group inside a test form by handing events straight to HandleEvent, then checks
 * Value, Focused, the event queue and the screen cells. The fixture's AddGroup builds a group with
 * the template and mark that suit its kind, and Send reports whether an event was used up. The
 * cases cover the limit of the 32-bit mask, walking over disabled items, pressing by key, letter
 * and mouse, and drawing.
 */
#include "ui/choice_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/keys.h"
#include "platform/input/mouse.h"
#include "ui/controls_testing.h"

namespace {

using controls_testing::Entry;
using controls_testing::Key;
using controls_testing::QueuedCommands;
using view_testing::MouseEvent;
using view_testing::Rect;

// Each item ends with a zero, and the literal's own closing zero adds the empty string that ends
// the list.
const char* const FourItems = "&Alpha\0&Beta\0&Gamma\0&Delta\0";

class ChoiceGroupTest : public controls_testing::ControlTest {
 protected:
  TChoiceGroup* AddGroup(uint8_t Kind, const char* Items, int32_t Rows, int32_t Y = 2) {
    const bool Check = Kind == cgCheckBoxes;
    return Add(NewObject<TChoiceGroup>(Rect(4, Y, 30, Y + Rows), Kind, Items,
                                       Check ? CheckBoxTemplate : RadioButtonTemplate,
                                       Check ? CheckBoxMark : RadioButtonMark));
  }
  // Event is a copy, so a test can send the same record again after it was handled; a handled
  // event is known by its Kind having become ekNone.
  bool Send(TChoiceGroup* Group, TEventRecord Event) {
    Group->HandleEvent(Event);
    return Event.Kind == ekNone;
  }
};

TEST(ChoiceRowsMask, NoShiftBeyondTheMask) {
  EXPECT_EQ(ChoiceRowsMask(0), 0u);
  EXPECT_EQ(ChoiceRowsMask(4), 0xFu);
  // 31 is the largest count that still goes through the shift: 0x80000000 - 1.
  EXPECT_EQ(ChoiceRowsMask(31), 0x7FFFFFFFu);
  EXPECT_EQ(ChoiceRowsMask(32), 0xFFFFFFFFu);
  EXPECT_EQ(ChoiceRowsMask(40), 0xFFFFFFFFu);
}

// A group taller than 31 rows: every row the mask can hold is enabled, and the rows beyond
// bit 31 can neither be reached nor pressed.
TEST_F(ChoiceGroupTest, GroupTallerThanTheMask) {
  std::string Items;
  for (int I = 0; I < 40; ++I) Items += "Item" + std::to_string(I) + '\0';
  Items += '\0';
  TChoiceGroup* Group =
      Add(NewObject<TChoiceGroup>(Rect(0, 0, 20, 40), cgCheckBoxes, Items.c_str(), CheckBoxTemplate, CheckBoxMark));
  EXPECT_EQ(Group->EnableMask, 0xFFFFFFFFu);
  EXPECT_TRUE(Group->ItemEnabled(31));
  EXPECT_FALSE(Group->ItemEnabled(32));
  Group->Focused = 31;
  // Rows 32 to 39 have items but no mask bit, so the walk from 31 passes all eight and wraps to 0.
  EXPECT_TRUE(Send(Group, Key(kcDown)));
  EXPECT_EQ(Group->Focused, 0);
  Group->Press(35);
  EXPECT_EQ(Group->Value, 0u);
  // Neither the move through check boxes nor the refused press may queue a command.
  EXPECT_EQ(EventQueueCount, 0);
}

TEST_F(ChoiceGroupTest, UpAndDownSkipDisabledItemsAndWrap) {
  struct TCase {
    const char* Name;
    int32_t From;
    TKeyCode Key;
    int32_t To;
    bool Handled;
  };
  const TCase Cases[] = {
      {"Down over the disabled items", 0, kcDown, 3, true},
      {"Down from the last wraps to 0", 3, kcDown, 0, true},
      {"Up from 0 wraps to the last", 0, kcUp, 3, true},
      {"Up over the disabled items", 3, kcUp, 0, true},
  };
  TChoiceGroup* Group = AddGroup(cgRadioButtons, FourItems, 4);
  // 0x9 is binary 1001: items 0 and 3 stay enabled.
  Group->SetEnableMask(0x9);  // items 1 and 2 disabled
  for (const TCase& Case : Cases) {
    Group->Focused = Case.From;
    EXPECT_EQ(Send(Group, Key(Case.Key)), Case.Handled) << Case.Name;
    EXPECT_EQ(Group->Focused, Case.To) << Case.Name;
    // Moving through radio buttons chooses them.
    EXPECT_EQ(Group->Value, uint32_t(Case.To)) << Case.Name;
  }
  // With one enabled item the walk comes back to it: nothing happens, the key goes on.
  Group->SetEnableMask(0x1);
  // Down tries rows 1, 2 and 3, wraps to 0 and meets the focused row, so StepFocus returns false
  // and the key stays unhandled.
  Group->Focused = 0;
  EXPECT_FALSE(Send(Group, Key(kcDown)));
}

TEST_F(ChoiceGroupTest, PressQueuesChoiceChangedEveryTime) {
  TChoiceGroup* Group = AddGroup(cgRadioButtons, FourItems, 4);
  Group->Press(2);
  Group->Press(2);  // the chosen one again
  EXPECT_EQ(Group->Value, 2u);
  EXPECT_EQ(QueuedCommands(),
            (std::vector<uint32_t>{Entry(ekCommand, cmdChoiceChanged), Entry(ekCommand, cmdChoiceChanged)}));
  // The message carries the group's address, by which an owner can tell which group changed.
  EXPECT_EQ(EventQueue[0].Message.Info, uintptr_t(Group));
}

TEST_F(ChoiceGroupTest, CheckBoxesKeepABitSet) {
  TChoiceGroup* Group = AddGroup(cgCheckBoxes, FourItems, 4);
  EXPECT_TRUE(Send(Group, Key(kcSpace, ' ')));  // item 0 is focused at first
  Group->Focused = 2;
  // Moving through check boxes does not check them.
  EXPECT_TRUE(Send(Group, Key(kcUp)));
  EXPECT_EQ(Group->Value, 1u);
  // Pressing toggles one bit: 1 ^ 4 = 5 here, and the later press of item 0 gives 5 ^ 1 = 4.
  Group->Press(2);
  uint32_t Share = 0;
  ASSERT_EQ(Group->DataSize(), 4);
  Group->GetData(&Share);
  EXPECT_EQ(Share, 5u);
  Group->Press(0);
  EXPECT_EQ(Group->Value, 4u);
}

TEST_F(ChoiceGroupTest, HotLettersPressWithoutMovingTheFocus) {
  TChoiceGroup* Group = AddGroup(cgCheckBoxes, FourItems, 4);
  TEventRecord Late = Key(0x2200, 'g');  // G
  Late.Kind = ekKeyLate;
  EXPECT_TRUE(Send(Group, Late));
  // Gamma is item 2, so its bit is 4. Beta, item 1, later adds 2 and makes 6.
  EXPECT_EQ(Group->Value, 4u);
  EXPECT_EQ(Group->Focused, 0);
  TEventRecord Preview = Key(0x3000, 'b');  // B without Alt: left to the focused control
  Preview.Kind = ekKeyPreview;
  EXPECT_FALSE(Send(Group, Preview));
  Preview.Key.ShiftState = ksAlt;
  EXPECT_TRUE(Send(Group, Preview));
  EXPECT_EQ(Group->Value, 6u);
  // A disabled item's letter does nothing.
  Group->SetEnableMask(0xD);
  // Mask 0xD is binary 1101, which disables item 1. The search for B then finds no enabled item
  // and leaves the key unhandled.
  Group->Value = 0;
  EXPECT_FALSE(Send(Group, Preview));
}

TEST_F(ChoiceGroupTest, MousePressesTheRowReleasedOn) {
  TChoiceGroup* Group = AddGroup(cgRadioButtons, FourItems, 4, 2);
  auto Click = [&](int32_t Row, int32_t ReleaseRow) {
    // The release is queued before the press is sent, because HandleEvent waits for it inside the
    // press and returns only afterwards.
    QueueEvent(MouseEvent(ekMouseUp, 8, 2 + ReleaseRow));
    MouseButtons = 1;
    const bool Handled = Send(Group, MouseEvent(ekMouseDown, 8, 2 + Row));
    MouseButtons = 0;
    return Handled;
  };
  EXPECT_TRUE(Click(2, 2));
  EXPECT_EQ(Group->Value, 2u);
  EXPECT_EQ(Group->Focused, 2);
  // The press moves the focus to row 3; the release on row 1 does not match it, so Value keeps the
  // 2 from the first click.
  EXPECT_TRUE(Click(3, 1));  // focused on the press, released elsewhere: not chosen
  EXPECT_EQ(Group->Focused, 3);
  EXPECT_EQ(Group->Value, 2u);
}

TEST_F(ChoiceGroupTest, ZeroMaskDisablesTheWholeGroup) {
  // A second selectable view, so that the form has another place for the focus when the group is
  // disabled.
  auto* Before = view_testing::TProbeView::MakeSelectable(Rect(40, 1, 45, 2));
  Add(Before);
  TChoiceGroup* Group = AddGroup(cgCheckBoxes, FourItems, 4);
  Form->SetCurrent(Group);
  Group->SetEnableMask(0);
  EXPECT_TRUE(Group->HasState(vsDisabled));
  EXPECT_FALSE(Group->HasState(vsFocused));
  EXPECT_FALSE(Group->CanBeSelected());
  // A disabled group returns before it looks at the event, so Space is not used up.
  EXPECT_FALSE(Send(Group, Key(kcSpace, ' ')));
  for (int32_t Row = 2; Row < 6; ++Row) {
    EXPECT_EQ(AttrAt(4, Row), 0x78) << Row;
    // Column 10 lies in the item text, which starts at column 8, so both the template and the text
    // are checked.
    EXPECT_EQ(AttrAt(10, Row), 0x78) << Row;
  }
  Group->SetEnableMask(0xF);
  EXPECT_FALSE(Group->HasState(vsDisabled));
}

TEST_F(ChoiceGroupTest, DrawsTemplatesMarksAndTheCursor) {
  TChoiceGroup* Checks = AddGroup(cgCheckBoxes, "&One\0T&wo\0", 3, 2);
  TChoiceGroup* Radios = AddGroup(cgRadioButtons, "&Left\0&Right\0", 2, 6);
  Checks->SetEnableMask(0x1);
  // The same 1 means different things: bit 0 for the check boxes, so item 0 is checked, and index
  // 1 for the radio buttons, so the second item is chosen.
  uint32_t Value = 1;
  Checks->SetData(&Value);
  Radios->SetData(&Value);
  Form->SetCurrent(Radios);
  EXPECT_EQ(RowText(2, 4, 12), "[\xFB] One ");
  EXPECT_EQ(RowText(3, 4, 12), "[ ] Two ");
  EXPECT_EQ(RowText(6, 4, 12), "( ) Left");
  EXPECT_EQ(RowText(7, 4, 13), "(\x07) Right");
  EXPECT_EQ(AttrAt(4, 2), 0x70);
  EXPECT_EQ(AttrAt(8, 2), 0x74);  // the hot letter
  EXPECT_EQ(AttrAt(9, 2), 0x70);
  EXPECT_EQ(AttrAt(4, 3), 0x78);  // item 1 is disabled
  EXPECT_EQ(AttrAt(9, 3), 0x78);
  // Row 4 has no item: the form's own cells stay.
  EXPECT_EQ(RowText(4, 4, 12), "        ");
  // The radio group is focused on its chosen item: the cursor sits on its mark.
  EXPECT_EQ(Radios->Focused, 1);
  // The row is in the high byte and the column in the low one: row 7, column 4 + 1, the template's
  // second character.
  EXPECT_EQ(TextCursorPos, 7 << 8 | 5);
}

}  // namespace

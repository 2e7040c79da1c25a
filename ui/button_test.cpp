#include "ui/button.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "ui/controls_testing.h"
#include "ui/dispatch.h"

namespace {

using controls_testing::Entry;
using controls_testing::Key;
using controls_testing::QueuedCommands;
using view_testing::MouseEvent;
using view_testing::Rect;

constexpr uint16_t cmdTest = 0x1234;

class ButtonTest : public controls_testing::ControlTest {
 protected:
  TButton* AddButton(const TCellRect& Bounds, const char* Text, uint8_t Flags = 0, uint16_t Command = cmdTest) {
    return Add(NewObject<TButton>(Bounds, Text, Command, Flags));
  }
  // A press at (X, Y) with the tracking loop's events queued behind it.
  bool Click(TButton* Button, int32_t X, int32_t Y, std::vector<TEventRecord> Tracking) {
    for (const TEventRecord& Event : Tracking) QueueEvent(Event);
    MouseButtons = 1;
    TEventRecord Press = MouseEvent(ekMouseDown, X, Y);
    Button->HandleEvent(Press);
    MouseButtons = 0;
    return Press.Kind == ekNone;
  }
  bool Send(TButton* Button, TEventRecord Event) {
    Button->HandleEvent(Event);
    return Event.Kind == ekNone;
  }
};

TEST_F(ButtonTest, MousePressesOnlyWhenReleasedOverTheFace) {
  TButton* Button = AddButton(Rect(10, 5, 20, 7), "&OK");  // face 10..18 x 5
  EXPECT_TRUE(Click(Button, 12, 5, {MouseEvent(ekMouseUp, 13, 5)}));
  EXPECT_EQ(QueuedCommands(), std::vector<uint32_t>{Entry(ekCommand, cmdTest)});
  EXPECT_EQ(EventQueue[0].Message.Info, uintptr_t(Button));
  EXPECT_FALSE(Button->Pressed);
  EventQueueCount = 0;

  // Moved off and released there: nothing, though the press was taken.
  EXPECT_TRUE(Click(Button, 12, 5, {MouseEvent(ekMouseMove, 30, 5), MouseEvent(ekMouseUp, 30, 5)}));
  EXPECT_EQ(EventQueueCount, 0);
  // The shadow column and the bottom row are not the face.
  EXPECT_FALSE(Click(Button, 19, 5, {}));
  EXPECT_FALSE(Click(Button, 12, 6, {}));
  EXPECT_EQ(EventQueueCount, 0);
}

TEST_F(ButtonTest, DisabledButtonIgnoresMouseAndKeys) {
  TButton* Button = AddButton(Rect(10, 5, 20, 6), "&OK");
  Button->SetEnabled(false);
  EXPECT_FALSE(Click(Button, 12, 5, {MouseEvent(ekMouseUp, 12, 5)}));
  EXPECT_FALSE(Send(Button, Key(0x3900, ' ')));
  TEventRecord Late = Key(0x1800, 'o');
  Late.Kind = ekKeyLate;
  EXPECT_FALSE(Send(Button, Late));
  EXPECT_EQ(EventQueueCount, 1);  // only the queued release, never a command
  EXPECT_EQ(EventQueue[0].Kind, ekMouseUp);
  EXPECT_EQ(AttrAt(12, 5), ButtonDisabledAttr);
}

// Space draws the button pressed, waits for the key to go up, then presses.
TEST_F(ButtonTest, SpacePressesOnlyAfterTheRelease) {
  static TButton* Watched;
  static std::vector<uint32_t> SeenWhileWaiting;
  static bool PressedWhileWaiting;
  Watched = AddButton(Rect(10, 5, 20, 6), "&OK");
  SeenWhileWaiting.clear();
  PressedWhileWaiting = false;
  IdleHook = [] {
    // Nothing has been sent yet: the release is still to come.
    SeenWhileWaiting = QueuedCommands();
    PressedWhileWaiting = Watched->Pressed;
    TEventRecord Up = Key(0x3900);
    Up.Kind = ekKeyUp;
    QueueEvent(Up);
  };
  EXPECT_TRUE(Send(Watched, Key(0x3900, ' ')));
  IdleHook = view_testing::FailWhenIdle;
  EXPECT_TRUE(PressedWhileWaiting);
  EXPECT_TRUE(SeenWhileWaiting.empty());
  EXPECT_EQ(QueuedCommands(), std::vector<uint32_t>{Entry(ekCommand, cmdTest)});
  EXPECT_FALSE(Watched->Pressed);
  // Shift+Space is not the button's key.
  EventQueueCount = 0;
  EXPECT_FALSE(Send(Watched, Key(0x3903, ' ')));
}

TEST_F(ButtonTest, HotLetterAsLateKeyOrWithAltBeforeTheFocusedControl) {
  struct TCase {
    const char* Name;
    uint32_t Kind;
    uint8_t Shift;
    bool Russian;
    bool Presses;
  };
  const TCase Cases[] = {
      {"late key, no Alt", ekKeyLate, 0, false, true},
      {"late key with Ctrl", ekKeyLate, ksCtrl, false, true},
      {"preview without Alt", ekKeyPreview, 0, false, false},
      {"preview with Alt", ekKeyPreview, ksAlt, false, true},
      // The letter is matched by its key, so the Latin letter works in the Russian layout.
      {"late key, Russian layout", ekKeyLate, 0, true, true},
  };
  TButton* Button = AddButton(Rect(10, 5, 20, 6), "&OK");
  for (const TCase& Case : Cases) {
    KeyHeldState = Case.Russian ? khRussianLayout : 0;
    TEventRecord Event = Key(MakeKeyCode(0x18, Case.Shift), KeyChar(0x18));
    Event.Kind = Case.Kind;
    EXPECT_EQ(Send(Button, Event), Case.Presses) << Case.Name;
    EXPECT_EQ(EventQueueCount, Case.Presses ? 1 : 0) << Case.Name;
    EventQueueCount = 0;
  }
  KeyHeldState = 0;
  TEventRecord Other = Key(0x1900, 'p');
  Other.Kind = ekKeyLate;
  EXPECT_FALSE(Send(Button, Other));
}

TEST_F(ButtonTest, CyrillicHotLetterSitsOnItsKey) {
  // "&Да" in code page 866: Д is on the L key in the Russian layout.
  TButton* Button = AddButton(Rect(10, 5, 20, 6), "&\x84\xA0");
  const uint8_t Scan = ScanCodeForChar(0x84);
  ASSERT_EQ(Scan, 0x26);
  KeyHeldState = khRussianLayout;
  TEventRecord Event = Key(MakeKeyCode(Scan, 0), KeyChar(Scan));
  Event.Kind = ekKeyLate;
  EXPECT_TRUE(Send(Button, Event));
  KeyHeldState = 0;
  EXPECT_EQ(QueuedCommands(), std::vector<uint32_t>{Entry(ekCommand, cmdTest)});
}

TEST_F(ButtonTest, DeliverFlagSendsTheCommandAtOnce) {
  TButton* Button = AddButton(Rect(10, 5, 20, 6), "&Go", bfDeliver);
  Button->Press();
  EXPECT_EQ(EventQueueCount, 0);
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{Entry(ekCommand, cmdTest)});
}

// OK (default) and Cancel, then a control that is not a button: the look follows the focus,
// and only the button with the look answers cmdPressDefault.
TEST_F(ButtonTest, DefaultLookFollowsTheFocus) {
  auto* Other = view_testing::TProbeView::MakeSelectable(Rect(1, 1, 5, 2));
  Add(Other);
  TButton* Ok = AddButton(Rect(10, 5, 20, 6), "&OK", bfDefault, uint16_t(cmdOk));
  TButton* Cancel = AddButton(Rect(22, 5, 32, 6), "&Cancel", 0, uint16_t(cmdCancel));
  Form->SetCurrent(Ok);
  EXPECT_TRUE(Ok->IsDefaultLook);
  EXPECT_FALSE(Cancel->IsDefaultLook);

  Form->SetCurrent(Cancel);
  EXPECT_TRUE(Cancel->IsDefaultLook);
  EXPECT_FALSE(Ok->IsDefaultLook);
  Form->Handled.clear();
  EventQueueCount = 0;
  DeliverMessage(Form, ekNotify, cmdPressDefault, 0);
  EXPECT_EQ(QueuedCommands(), std::vector<uint32_t>{Entry(ekCommand, cmdCancel)});

  Form->SetCurrent(Other);
  EXPECT_FALSE(Cancel->IsDefaultLook);
  EXPECT_TRUE(Ok->IsDefaultLook);
  EventQueueCount = 0;
  DeliverMessage(Form, ekNotify, cmdPressDefault, 0);
  EXPECT_EQ(QueuedCommands(), std::vector<uint32_t>{Entry(ekCommand, cmdOk)});

  // A disabled default button does not answer: nothing presses.
  Ok->SetEnabled(false);
  EventQueueCount = 0;
  EXPECT_EQ(DeliverMessage(Form, ekNotify, cmdPressDefault, 0), 0u);
  EXPECT_EQ(EventQueueCount, 0);
}

TEST_F(ButtonTest, DrawingAndCursor) {
  TButton* Button = AddButton(Rect(10, 5, 20, 6), "&OK");
  Form->SetCurrent(Button);
  Button->Redraw();
  // Raised one-row face 10..18, caption "OK" centred: (10 + 19 - 2) / 2 = 13.
  EXPECT_EQ(RowText(5, 10, 20), "   OK     ");
  EXPECT_EQ(AttrAt(13, 5), ButtonHotAttr);
  EXPECT_EQ(AttrAt(14, 5), ButtonAttr);
  EXPECT_EQ(AttrAt(10, 5), ButtonAttr);
  EXPECT_EQ(TextCursorPos, 5 << 8 | 13);
  EXPECT_TRUE(TextCursorShown);
}

}  // namespace

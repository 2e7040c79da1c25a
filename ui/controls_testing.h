// Test support for the dialog controls: key events by key code, what is waiting in the event
// queue, and a form on the desktop that records what its controls tell it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/events.h"
#include "ui/view_testing.h"

namespace controls_testing {

// A key down; the shift bits come from the key code's low byte.
inline TEventRecord Key(TKeyCode Code, uint8_t Char = 0) {
  TEventRecord Event = view_testing::KeyEvent(uint8_t(Code >> 8), Char);
  Event.Key.ShiftState = uint8_t(Code);
  return Event;
}

// Kind << 16 | Command of each queued event, oldest first.
inline std::vector<uint32_t> QueuedCommands() {
  std::vector<uint32_t> Commands;
  for (int I = 0; I < EventQueueCount; ++I)
    Commands.push_back(EventQueue[I].Kind << 16 | EventQueue[I].Message.Command);
  return Commands;
}

inline uint32_t Entry(uint32_t Kind, uint32_t Command) { return Kind << 16 | Command; }

// Events fed one at a time whenever the program waits with nothing queued, as a user would
// give them (the queue holds only 10); a wait after the last one fails the test.
inline std::vector<TEventRecord>& FedEvents() {
  static std::vector<TEventRecord> Events;
  return Events;
}
inline void Feed(std::vector<TEventRecord> Events) {
  FedEvents() = std::move(Events);
  IdleHook = [] {
    if (FedEvents().empty()) {
      view_testing::FailWhenIdle();
      return;
    }
    QueueEvent(FedEvents().front());
    FedEvents().erase(FedEvents().begin());
  };
}

// The desktop with a form over the whole screen for the controls under test.
class ControlTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    Form = view_testing::TProbeView::MakeSelectable(view_testing::Rect(0, 0, 80, 25), ' ', 0x70);
    Form->EventMask = ekCommand | ekNotify;
    Desktop.Insert(Form);
    EventQueueCount = 0;
  }
  // Inserts the control into the form; it is focused when it can be.
  template <typename T>
  T* Add(T* Control) {
    EXPECT_NE(Control, nullptr);
    if (Control != nullptr && Form->Insert(Control) == nullptr) {
      delete Control;
      return nullptr;
    }
    Form->Handled.clear();
    EventQueueCount = 0;
    return Control;
  }
  // The commands delivered to the form at once.
  std::vector<uint32_t> Delivered() const { return Form->Handled; }

  view_testing::TProbeView* Form = nullptr;
};

}  // namespace controls_testing

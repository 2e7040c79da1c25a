// Test support for menus and windows: a bar of three menus with a submenu three levels deep, hot keys,
// a disabled and a checked item, and a choice run.
#pragma once

#include <functional>
#include <vector>

#include "host/cpu/clock.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "ui/menu.h"
#include "ui/view_testing.h"
#include "ui/window.h"

namespace menu_testing {

// Commands of the sample bar.
constexpr uint32_t cmOpen = 0x81;
constexpr uint32_t cmSave = 0x82;
constexpr uint32_t cmExit = 0x83;
constexpr uint32_t cmCopy = 0x84;  // disabled
constexpr uint32_t cmPaste = 0x85;
constexpr uint32_t cmFirst = 0x90;
constexpr uint32_t cmSecond = 0x91;
constexpr uint32_t cmDeepest = 0x92;
constexpr uint32_t cmHex = 0x8C;  // checked; first of the choice run 8Ch..8Eh
constexpr uint32_t cmText = 0x8D;
constexpr uint32_t cmBoth = 0x8E;
constexpr uint32_t cmWrap = 0x8F;  // after the run's separator

//  File: Open F3, Save F2, ---, Recent > (First, Second, More > (Deepest)), Exit Alt+X
//  Edit: Copy (disabled), Paste
//  View: Hex (checked), Text, Both, ---, Wrap
inline TMenu* MakeSampleBar() {
  TMenu* More = CreateMenu(CreateMenuItem("&Deepest", nullptr, 0, cmDeepest, 0, nullptr));
  TMenu* Recent = CreateMenu(
      CreateMenuItem("&First", nullptr, 0, cmFirst, 0,
                     CreateMenuItem("&Second", nullptr, 0, cmSecond, 0, CreateSubmenuItem("&More", 0, More, nullptr))));
  TMenu* File = CreateMenu(CreateMenuItem(
      "&Open", "F3", kcF3, cmOpen, 11,
      CreateMenuItem("&Save", "F2", kcF2, cmSave, 12,
                     CreateMenuSeparator(CreateSubmenuItem(
                         "&Recent", 13, Recent, CreateMenuItem("E&xit", "Alt+X", kcAltX, cmExit, 14, nullptr))))));
  TMenu* Edit = CreateMenu(
      CreateMenuItem("&Copy", "Ctrl+C", kcCtrlC, cmCopy, 0, CreateMenuItem("&Paste", nullptr, 0, cmPaste, 0, nullptr)));
  TMenu* View = CreateMenu(CreateMenuItem(
      "&Hex", nullptr, 0, cmHex, 0,
      CreateMenuItem("&Text", nullptr, 0, cmText, 0,
                     CreateMenuItem("&Both", nullptr, 0, cmBoth, 0,
                                    CreateMenuSeparator(CreateMenuItem("&Wrap", nullptr, 0, cmWrap, 0, nullptr))))));
  TMenu* Bar = CreateMenu(CreateSubmenuItem(
      "&File", 1, File, CreateSubmenuItem("&Edit", 2, Edit, CreateSubmenuItem("&View", 3, View, nullptr))));
  if (Bar == nullptr) return nullptr;
  EnableMenuCommand(Edit, cmCopy, false);
  CheckMenuCommandTop(View, cmHex, true);
  return Bar;
}

// A window with the sample bar.
class TBarWindow : public TWindow {
 public:
  TMenu* InitMenuBar() override { return MakeSampleBar(); }
};

// The item of Menu at Index (separators count), or nullptr.
inline TMenuItem* ItemAt(const TMenu* Menu, int Index) {
  TMenuItem* Item = Menu != nullptr ? Menu->Items : nullptr;
  for (; Item != nullptr && Index > 0; --Index) Item = Item->Next;
  return Item;
}

inline TMenu* SubmenuAt(const TMenu* Menu, int Index) {
  TMenuItem* Item = ItemAt(Menu, Index);
  return Item != nullptr ? Item->Submenu : nullptr;
}

// --- Scripted input ---
// The menu run and the window's drags fetch their own events. A script feeds them one step
// whenever a waiting fetch finds nothing: an event to queue, ticks to let pass, or a check of
// the screen at that point. A script that runs dry fails the test and ends the run.

struct TStep {
  TEventRecord Event{};
  uint32_t Ticks = 0;
  std::function<void()> Check;
};

inline std::vector<TStep> Script;
inline size_t ScriptNext = 0;

inline void FeedScript() {
  if (ScriptNext >= Script.size()) {
    view_testing::FailWhenIdle();
    return;
  }
  const TStep& Step = Script[ScriptNext++];
  if (Step.Check) {
    Step.Check();
  } else if (Step.Ticks != 0) {
    host::AdvanceTicks(Step.Ticks);
  } else {
    QueueEvent(Step.Event);
  }
}

inline void RunScript(std::vector<TStep> Steps) {
  Script = std::move(Steps);
  ScriptNext = 0;
  IdleHook = FeedScript;
}

inline bool ScriptDone() { return ScriptNext == Script.size(); }

inline TStep Key(TKeyCode Code, uint8_t Char = 0) {
  TStep Step;
  Step.Event = view_testing::KeyEvent(uint8_t(Code >> 8), Char);
  Step.Event.Key.ShiftState = uint8_t(Code);
  return Step;
}

inline TStep KeyRelease(TKeyCode Code) {
  TStep Step = Key(Code);
  Step.Event.Kind = ekKeyUp;
  return Step;
}

inline TStep Mouse(uint32_t Kind, int32_t X, int32_t Y) {
  TStep Step;
  Step.Event = view_testing::MouseEvent(Kind, X, Y);
  return Step;
}

inline TStep Ticks(uint32_t Count) {
  TStep Step;
  Step.Ticks = Count;
  return Step;
}

inline TStep Check(std::function<void()> Body) {
  TStep Step;
  Step.Check = std::move(Body);
  return Step;
}

inline TStep Queued(uint32_t Kind, uint32_t Command = 0) {
  TStep Step;
  Step.Event.Kind = Kind;
  Step.Event.Message = {Command, 0};
  return Step;
}

}  // namespace menu_testing

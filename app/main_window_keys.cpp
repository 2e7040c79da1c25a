// The main window's event handler: the window's own handling first, then its keys and its
// commands.
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "platform/input/keys.h"
#include "ui/menu.h"

namespace {

constexpr TKeyCode kcCtrlTab = MakeKeyCode(scTab, ksCtrl);

}  // namespace

void TMainWindow::HandleEvent(TEventRecord& Event) {
  TWindow::HandleEvent(Event);
  if (Event.Kind == ekKeyDown) {
    if (HandleKey(Event)) MarkHandled(Event);
  } else if (Event.Kind == ekCommand || Event.Kind == ekNotify) {
    if (HandleCommand(Event)) MarkHandled(Event);
  }
}

bool TMainWindow::HandleKey(TEventRecord& Event) {
  switch (Event.KeyCode()) {
    case kcEsc:
      if (!PrevEditorWasCurrent && FilesWindow != nullptr && !IsCurrentPane(FilesWindow)) {
        FilesWindow->Select();
      } else if (HistoryCount != 0 && IsCurrentPane(EditorWindow)) {
        // The history becomes the pending reference: one step back, and no further.
        FreeObjectRef(PendingRef);
        PendingRef = HistoryRef;
        HistoryRef = TObjectRef();
        HistoryCount = 0;
        ShowObject(*this, TShowMode::VolumeStep);
        // Going back is not a step forward: the object left now is not offered again, so a
        // second Esc stays where the first one went.
        DropHistory();
      }
      return true;
    case kcCtrlTab: FocusNext(false); return true;
    case kcF10: {
      TMenuItem* Item = FindMenuDefault(Menu);
      RunMenuBarFrom(Item != nullptr ? Item : (Menu != nullptr ? Menu->Items : nullptr));
      return true;
    }
    case kcCtrlUp:
    case kcCtrlDown:
      if (!SideBySide()) MovePaneBorder(Event.KeyCode() == kcCtrlUp ? -1 : 1);
      return true;
    case kcCtrlLeft:
    case kcCtrlRight:
      if (SideBySide()) MovePaneBorder(Event.KeyCode() == kcCtrlLeft ? -1 : 1);
      return true;
    default: return false;
  }
}

// Windows and events: the frame parts under the mouse, focus and move keys, the window
// commands, and the menu bar that takes the keys and clicks nobody else used.
#include "platform/input/keys.h"
#include "ui/dispatch.h"
#include "ui/menu.h"
#include "ui/menu_run.h"
#include "ui/window.h"

namespace {

// The resize mode of each frame part 1 to 8: the edges opposite the part stay.
constexpr uint8_t FramePartModes[8] = {0xC2, 0x62, 0x32, 0x92, 0xD2, 0xE2, 0x72, 0xB2};

// Both codes must count, since the press and the release of the same key can arrive with different
// ones. DispatchEvent asks about the press, RunMenuOnAltRelease about the release.
bool IsAltKey(TKeyCode Key) { return Key == kcAlt || Key == kcAltAlone; }

}  // namespace

// Limits must be in the owner's coordinates, the same as the window's bounds. Event is handed on
// because it decides how the drag is steered: after a mouse press by the mouse, after cmdMove or
// cmdResize by the keys.
void TWindow::DragWindow(const TEventRecord& Event, uint8_t Mode) {
  TCellRect Limits = GetExtent();
  if (Owner != nullptr) Owner->GetClientRect(Limits);
  TCellPoint Min, Max;
  GetSizeLimits(Min, Max);
  DragView(Event, Mode, Limits, Min, Max);
}

void TWindow::HandleWindowMouse(TEventRecord& Event) {
  if (Event.Mouse.Buttons != 1) return;
  const int32_t Part = PartAt(GlobalToLocal({Event.Mouse.X, Event.Mouse.Y}));
  switch (Part) {
    // Queued instead of called, so the window changes after this press has been routed. Info names
    // this window, which lets OwnsWindowCommand turn the command down in another one.
    case wpMinimize: QueueMessage(this, ekCommand, cmdMinimize, reinterpret_cast<uintptr_t>(this)); break;
    case wpMaximize: QueueMessage(this, ekCommand, cmdZoom, reinterpret_cast<uintptr_t>(this)); break;
    case wpClose: QueueMessage(this, ekCommand, cmdClose, reinterpret_cast<uintptr_t>(this)); break;
    case wpTitle:
      if (Event.Mouse.Double != 0) {
        QueueMessage(this, ekCommand, cmdZoom, reinterpret_cast<uintptr_t>(this));
      } else if (Align == laNone) {
        DragWindow(Event, dmMove);
      } else {
        // Returns before MarkHandled, so a press on the title of an aligned window stays free for
        // others.
        return;
      }
      break;
    default:
      // Covers the inside (0) and wpMenuBar. The press must stay unhandled here, or DispatchEvent
      // would not get to run the menu for it.
      if (Part < wpTopLeft || Part > wpRight) return;
      DragWindow(Event, FramePartModes[Part - wpTopLeft]);
      break;
  }
  MarkHandled(Event);
}

bool TWindow::HandleWindowKey(TEventRecord& Event) {
  // A paste never leaves its field.
  if (Event.Pasted()) return false;
  const TKeyCode Key = Event.KeyCode();
  // The result tells whether the focus moved. With one control it does not, and the key goes on to
  // the menu bar.
  if (Key == kcTab || Key == kcRight || Key == kcDown) return FocusNextValid(false);
  if (Key == kcShiftTab || Key == kcUp || Key == kcLeft) return FocusNextValid(true);
  int32_t DX = 0, DY = 0;
  switch (Key) {
    case kcCtrlUp: DY = -1; break;
    case kcCtrlDown: DY = 1; break;
    case kcCtrlLeft: DX = -1; break;
    case kcCtrlRight: DX = 1; break;
    default: return false;
  }
  if (Align != laNone || (DragMode & dmMove) == 0) return false;
  TCellRect Bounds = GetBounds();
  Bounds.Move(DX, DY);
  Relocate(Bounds);
  return true;
}

// Info 0 addresses whichever window the command reaches; otherwise it is the window's address.
bool TWindow::OwnsWindowCommand(const TEventRecord& Event) const {
  return Event.Message.Info == 0 || Event.Message.Info == reinterpret_cast<uintptr_t>(this);
}

bool TWindow::HandleWindowCommand(TEventRecord& Event) {
  const uint32_t Command = Event.Message.Command;
  if (Command == cmdClose) {
    // Closing takes two steps: EndModal ends the window first, and Close runs when ekEndModal
    // comes back with this window as its target.
    EndModal(cmdClose);
    return true;
  }
  if (Command == cmdRedrawMenuItem) {
    TCellRect Bar, Item;
    GetPartRect(wpMenuBar, Bar);
    GetMenuItemRect(Menu, reinterpret_cast<const TMenuItem*>(Event.Message.Info), Bar, Item, true);
    Item.Intersect(Bar);
    if (!Item.Empty()) RedrawAllRect(Item);
    return false;  // others may repaint the item too
  }
  if (Command == cmdRedrawTitle) {
    RedrawPart(wpTitle);
    return true;
  }
  // Sorts out the window commands before ownership is tested, so that other commands, whose Info
  // may mean something else, are left alone.
  switch (Command) {
    case cmdZoom:
    case cmdMinimize:
    case cmdRestore:
    case cmdMaximize:
    case cmdResize:
    case cmdMove: break;
    default: return false;
  }
  // A window command for another window is used up here all the same.
  if (!OwnsWindowCommand(Event)) return true;
  switch (Command) {
    case cmdZoom:
      if ((WindowFlags & woMaximizable) != 0) Zoom();
      break;
    case cmdMinimize:
      if ((WindowFlags & woMinimizable) != 0) Minimize();
      break;
    case cmdRestore:
      if ((WindowFlags & (woMaximizable | woMinimizable)) != 0) Restore();
      break;
    case cmdMaximize:
      if ((WindowFlags & woMaximizable) != 0) Maximize();
      break;
    case cmdResize: DragWindow(Event, dmResizeBottomRight); break;
    default: DragWindow(Event, dmMove); break;  // cmdMove
  }
  return true;
}

void TWindow::HandleEvent(TEventRecord& Event) {
  switch (Event.Kind) {
    case ekMouseDown: HandleWindowMouse(Event); return;
    case ekKeyDown:
      if (HandleWindowKey(Event)) MarkHandled(Event);
      return;
    case ekCommand:
      if (HandleWindowCommand(Event)) MarkHandled(Event);
      return;
    case ekEndModal:
      // The end of another view passes through untouched.
      if (Event.Target != this) return;
      MarkHandled(Event);
      Close();
      return;
    default: return;
  }
}

bool TWindow::RunMenuBar(TEventRecord& Event) {
  if (Menu == nullptr) return false;
  // A copy goes to the menu, so the caller's event is still there for MarkHandled.
  TEventRecord First = Event;
  const uint32_t Command = RunMenu(MenuBarScreenRect(), Menu, true, this, First);
  // Command 0 means nothing was chosen, yet the result is true because the menu did run.
  if (Command != 0) QueueMessage(this, ekCommand, Command, reinterpret_cast<uintptr_t>(this));
  return true;
}

bool TWindow::RunMenuOnAltRelease() {
  TEventRecord Next{};
  FetchEvent(Next, uint16_t(ekKeyDown | ekKeyUp), true);
  if (Next.Kind != ekKeyUp || !IsAltKey(Next.KeyCode())) {
    // The key that came instead is put back so that it is not lost, and DispatchEvent goes on to
    // look up Alt itself as a hot key.
    QueueEvent(Next);
    return false;
  }
  RunMenuBarFrom(Menu->Items);
  return true;
}

bool TWindow::RunMenuBarFrom(TMenuItem* Item) {
  if (Menu == nullptr) return false;
  // The item must be set before the repaint for the bar to show it highlighted.
  SetMenuLastUsed(Menu, Item);
  RedrawPart(wpMenuBar);
  TEventRecord None{};
  return RunMenuBar(None);
}

void TWindow::DispatchEvent(TEventRecord& Event) {
  // MarkHandled leaves Kind at ekNone, so an event that a view used fails both Kind tests below
  // and the menu does not see it.
  TView::DispatchEvent(Event);
  if (Menu == nullptr) return;
  if (Event.Kind == ekMouseDown) {
    TCellRect Bar;
    GetPartRect(wpMenuBar, Bar);
    if (!Bar.Contains(GlobalToLocal({Event.Mouse.X, Event.Mouse.Y}))) return;
    RunMenuBar(Event);
    MarkHandled(Event);
    return;
  }
  if (Event.Kind != ekKeyDown) return;
  const TKeyCode Key = Event.KeyCode();
  if (IsAltKey(Key)) {
    if (RunMenuOnAltRelease()) {
      MarkHandled(Event);
      return;
    }
  } else if ((Event.Key.ShiftState & (ksShift | ksCtrl)) == 0 &&
             FindMenuItemByHotKey(Menu, Event.Key.ScanCode) != nullptr) {
    RunMenuBar(Event);
    MarkHandled(Event);
    return;
  }
  const uint32_t Command = FindMenuCommandByKey(Menu, Key);
  if (Command == 0) return;
  TEventRecord Queued{};
  Queued.Kind = ekCommand;
  Queued.Target = this;
  // Info 0 lets the receiving window accept a window command as its own.
  Queued.Message = {Command, 0};
  PutEvent(Queued);
  MarkHandled(Event);
}

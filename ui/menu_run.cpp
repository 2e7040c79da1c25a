// The modal run of a menu and the answer of each level to keys, the mouse and the opening of
// submenus.
#include "ui/menu_run.h"

#include "ui/menu_box.h"
#include "ui/view.h"

namespace {

// A kind that ends a running menu as ekEndModal does.
constexpr uint32_t ekMenuBreak = 0x4000;

constexpr uint8_t ScanEsc = 0x01;
constexpr TKeyCode KeyEnter = 0x1C00;
constexpr TKeyCode KeyUp = 0x4800;
constexpr TKeyCode KeyLeft = 0x4B00;
constexpr TKeyCode KeyRight = 0x4D00;
constexpr TKeyCode KeyDown = 0x5000;

bool IsCommandItem(const TMenuItem* Item) { return Item != nullptr && Item->Name != nullptr && Item->Command != 0; }

void Consume(TEventRecord& Event) { Event = TEventRecord{}; }

TMenuItem* FirstNamed(const TMenu* Menu) {
  for (TMenuItem* Item = Menu != nullptr ? Menu->Items : nullptr; Item != nullptr; Item = Item->Next) {
    if (Item->Name != nullptr) return Item;
  }
  return nullptr;
}

// The named item after (or before) From, wrapping round; from nothing the first (or last).
TMenuItem* NextNamed(const TMenu* Menu, const TMenuItem* From, bool Backward) {
  TMenuItem* First = FirstNamed(Menu);
  if (First == nullptr) return nullptr;
  if (!Backward) {
    for (TMenuItem* Item = From != nullptr ? From->Next : First; Item != nullptr; Item = Item->Next) {
      if (Item->Name != nullptr) return Item;
    }
    return First;
  }
  // Backward: the last named item before From, else the last named one of all.
  TMenuItem* Before = nullptr;
  TMenuItem* Last = nullptr;
  bool Passed = false;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (Item == From) Passed = true;
    if (Item->Name == nullptr) continue;
    if (!Passed) Before = Item;
    Last = Item;
  }
  return From != nullptr && Passed && Before != nullptr ? Before : Last;
}

// Moves a level's highlight to Item, repainting both items, and shows Item's hint.
void MoveHighlight(int32_t Level, TMenuItem* Item) {
  TMenuView* View = MenuLevels[Level];
  TMenuItem* Old = FindMenuLastUsed(View->Menu);
  MenuHint = Item != nullptr ? uint16_t(Item->HintContext) : 0;
  if (Old == Item) return;
  SetMenuLastUsed(View->Menu, Item);
  View->RedrawItem(Old);
  View->RedrawItem(Item);
}

TEventRecord OpenEvent(TMenuItem* Item) {
  TEventRecord Event{};
  Event.Kind = ekCommand;
  Event.Message = {cmdOpenSubmenu, reinterpret_cast<uintptr_t>(Item)};
  return Event;
}

// The event becomes the opening of Item's submenu: queued, or armed as the timer event.
void QueueOpen(TEventRecord& Event, TMenuItem* Item) {
  Event = OpenEvent(Item);
  QueueEvent(Event);
  Consume(Event);
}

void ArmOpen(TEventRecord& Event, TMenuItem* Item, uint32_t Ticks) {
  ArmTimerEvent(OpenEvent(Item), Ticks);
  Consume(Event);
}

// The levels below Level highlight the items whose submenus lead to it.
void SyncMenuLevels(int32_t Level) {
  for (int32_t L = Level - 1; L >= 0; --L) {
    const TMenu* Deeper = MenuLevels[L + 1]->Menu;
    for (TMenuItem* Item = MenuLevels[L]->Menu->Items; Item != nullptr; Item = Item->Next) {
      if (IsSubmenuItem(Item) && Item->Submenu == Deeper) {
        MoveHighlight(L, Item);
        break;
      }
    }
  }
}

void OpenSubmenu(int32_t Level, TMenu* Menu, const TCellRect& Rect, bool IsBar, TMenuItem* Item) {
  if (!IsSubmenuItem(Item) || Item->Submenu == nullptr) {
    CloseMenuLevels(Level + 1);
    return;
  }
  if (MenuDepth > Level && MenuLevels[Level + 1]->Menu == Item->Submenu) {
    CloseMenuLevels(Level + 2);
    return;
  }
  CloseMenuLevels(Level + 1);
  TCellRect ItemRect;
  GetMenuItemRect(Menu, Item, Rect, ItemRect, IsBar);
  // Beside a box item the new box's frame row is level with the row above the item.
  if (!IsBar) {
    ItemRect.A.Y -= 1;
    ItemRect.B.Y += 1;
  }
  OpenMenuLevel(Level + 1, Item->Submenu, ItemRect, IsBar);
}

uint32_t LevelKey(int32_t Level, TMenu* Menu, bool IsBar, TEventRecord& Event) {
  const TKeyCode Key = Event.KeyCode();
  const bool Deepest = Level == MenuDepth;
  TMenuItem* Current = FindMenuLastUsed(Menu);

  const bool OpenKey = Key == KeyEnter || Key == (IsBar ? KeyDown : KeyRight);
  if (OpenKey && IsSubmenuItem(Current) && Deepest) {
    QueueOpen(Event, Current);
    return 0;
  }
  if (Key == KeyEnter && IsCommandItem(Current)) {
    Consume(Event);
    return Current->Command;
  }
  const bool NextKey = Key == (IsBar ? KeyRight : KeyDown);
  const bool PreviousKey = Key == (IsBar ? KeyLeft : KeyUp);
  if (NextKey || PreviousKey) {
    TMenuItem* Item = NextNamed(Menu, Current, PreviousKey);
    MoveHighlight(Level, Item);
    if (IsBar && MenuDepth > 0 && Item != nullptr) {
      if (PreviousKey && IsSubmenuItem(Item) && FindMenuDefault(Item->Submenu) == nullptr) {
        SetMenuDefaultItem(Item->Submenu, FirstNamed(Item->Submenu));
      }
      ArmOpen(Event, Item, 0);
    }
    Consume(Event);
    return 0;
  }
  if (!IsBar && Key == KeyLeft && !Deepest) {
    CloseMenuLevels(Level + 1);
    Consume(Event);
    return 0;
  }
  if ((Event.Key.ShiftState & (ksShift | ksCtrl)) != 0) return 0;
  TMenuItem* Found = FindMenuItemByHotKey(Menu, Event.Key.ScanCode);
  if (IsSubmenuItem(Found)) {
    MoveHighlight(Level, Found);
    QueueOpen(Event, Found);
    return 0;
  }
  const uint32_t Command = Found != nullptr ? Found->Command : FindMenuCommandByKey(Menu, Key);
  if (Command != 0) Consume(Event);
  return Command;
}

uint32_t LevelMouse(int32_t Level, TMenu* Menu, const TCellRect& Rect, bool IsBar, TEventRecord& Event) {
  const TCellPoint Pointer = {Event.Mouse.X, Event.Mouse.Y};
  if (!Rect.Contains(Pointer)) return 0;
  SyncMenuLevels(Level);
  TMenuItem* Item = nullptr;
  for (TMenuItem* I = Menu->Items; I != nullptr && Item == nullptr; I = I->Next) {
    TCellRect ItemRect;
    GetMenuItemRect(Menu, I, Rect, ItemRect, IsBar);
    if (I->Name != nullptr && ItemRect.Contains(Pointer)) Item = I;
  }
  if (Item == nullptr) {
    if (IsBar || Level == MenuDepth) Consume(Event);
    return 0;
  }
  MoveHighlight(Level, Item);
  if (Event.Kind == ekMouseUp) {
    if (IsSubmenuItem(Item)) {
      QueueOpen(Event, Item);
      return 0;
    }
    Consume(Event);
    return Item->Command;
  }
  const uint32_t Delay = Event.Kind == ekMouseMove && !IsBar ? SubmenuOpenDelay : 0;
  if (IsSubmenuItem(Item)) {
    SetMenuDefaultItem(Item->Submenu, nullptr);
    ArmOpen(Event, Item, Delay);
  } else if (MenuDepth > Level) {
    // A command item: the boxes opened from another item of this level go.
    ArmOpen(Event, Item, Delay);
  }
  Consume(Event);
  return 0;
}

// The levels' highlighted items become their menus' defaults, so that each menu on the way to
// a chosen command reopens on it.
void KeepChosenPath() {
  for (int32_t L = 1; L <= MenuDepth; ++L) {
    TMenuItem* Item = FindMenuLastUsed(MenuLevels[L]->Menu);
    if (Item != nullptr) SetMenuDefaultItem(MenuLevels[L]->Menu, Item);
  }
}

void EndMenu(TMenu* Menu, bool Chosen) {
  TMenuItem* Highlighted = FindMenuLastUsed(Menu);
  if (Highlighted != nullptr) SetMenuDefaultItem(Menu, Highlighted);
  if (Chosen) KeepChosenPath();
  TMenuView* Top = MenuLevels[0];
  CloseMenuLevels(1);
  if (Top->IsBar()) {
    SetMenuLastUsed(Menu, nullptr);
    Top->RedrawItem(Highlighted);
  }
  CloseMenuLevels(0);
  // A submenu waiting to open belongs to this run only.
  if (TimerEvent.Kind == ekCommand && TimerEvent.Message.Command == cmdOpenSubmenu) TimerEvent = TEventRecord{};
  MenuActive = 0;
}

}  // namespace

uint32_t HandleMenuLevel(int32_t Level, TMenu* Menu, const TCellRect& Rect, bool IsBar, TEventRecord& Event) {
  if (Menu == nullptr || Level < 0 || Level > MenuDepth || MenuLevels[Level] == nullptr) return 0;
  switch (Event.Kind) {
    case ekKeyDown: return LevelKey(Level, Menu, IsBar, Event);
    case ekMouseDown:
    case ekMouseUp:
    case ekMouseMove: return LevelMouse(Level, Menu, Rect, IsBar, Event);
    case ekCommand: {
      if (Event.Message.Command != cmdOpenSubmenu) return 0;
      auto* Item = reinterpret_cast<TMenuItem*>(Event.Message.Info);
      if (Item == nullptr || Item != FindMenuLastUsed(Menu)) return 0;
      OpenSubmenu(Level, Menu, Rect, IsBar, Item);
      Consume(Event);
      return 0;
    }
    default: return 0;
  }
}

uint32_t RunMenu(const TCellRect& Bounds, TMenu* Menu, bool IsBar, TView* Owner, TEventRecord& Event) {
  if (Menu == nullptr) return 0;
  MenuActive = 1;
  MenuDepth = 0;
  if (IsBar) {
    TMenuView* Bar = NewObject<TMenuView>(Bounds, Menu);
    if (Bar != nullptr) {
      Bar->Bar = true;
      Bar->Window = Owner;
    }
    MenuLevels[0] = Bar;
  } else {
    OpenMenuLevel(0, Menu, Bounds, false);
  }
  if (MenuLevels[0] == nullptr) {
    MenuActive = 0;
    return 0;
  }

  TEventRecord Current = Event;
  bool HaveEvent = Current.Kind != ekNone && Current.Kind != ekMouseUp;
  // The release of the press that started the menu neither ends it nor goes back.
  bool AwaitingStartRelease = Event.Kind == ekMouseDown;
  uint32_t Command = 0;
  for (;;) {
    if (!HaveEvent) FetchEvent(Current, uint16_t(ekAnyKind), true);
    HaveEvent = false;
    const uint32_t Kind = Current.Kind;
    if (Kind == ekEndModal || Kind == ekMenuBreak) break;
    for (int32_t L = MenuDepth; L >= 0 && Command == 0 && Current.Kind != ekNone; --L) {
      TMenuView* Level = MenuLevels[L];
      Command = HandleMenuLevel(L, Level->Menu, MenuLevelRect(*Level), Level->IsBar(), Current);
    }
    if (Command != 0) break;
    if (Current.Kind == ekKeyDown && Current.Key.ScanCode == ScanEsc) {
      if (MenuDepth == 0) break;
      CloseMenuLevels(MenuDepth);
      continue;
    }
    if (Kind != ekMouseDown && Kind != ekMouseUp) continue;
    if (Kind == ekMouseUp && AwaitingStartRelease) {
      AwaitingStartRelease = false;
      continue;
    }
    if (Current.Kind != ekNone) {
      // Outside every level: the views below get the press or release.
      EndMenu(Menu, false);
      QueueEvent(Current);
      return 0;
    }
    if (Kind == ekMouseUp && IsBar && MenuDepth == 0) break;
  }
  EndMenu(Menu, Command != 0);
  return Command;
}

uint32_t RunPopupMenu(TView* Owner, TCellPoint Point, TMenu* Menu) {
  const TCellPoint At = Owner != nullptr ? Owner->LocalToGlobal(Point) : Point;
  TEventRecord Event{};
  return RunMenu({At, At}, Menu, false, nullptr, Event);
}

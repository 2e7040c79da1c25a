// Menu records: building, disposing, the queries and changes by command, key and flag, and
// the geometry of items in a bar or a box.
#include "ui/menu.h"

#include "platform/input/keyboard.h"
#include "platform/memblock.h"
#include "platform/screen/screen.h"

namespace {

// Takes over Next: if the block cannot be had, the whole chain behind it is disposed, so a caller
// that gets null must not touch Next again. The block is zeroed, so fields a caller leaves alone
// are null or 0.
TMenuItem* NewItem(TMenuItem* Next) {
  auto* Item = static_cast<TMenuItem*>(AllocZeroBlock(int32_t(sizeof(TMenuItem))));
  if (Item == nullptr) {
    DisposeMenuItems(Next);
    return nullptr;
  }
  Item->Next = Next;
  return Item;
}

bool Empty(const char* Text) { return Text == nullptr || Text[0] == 0; }

// Separators have no name and submenu items keep command 0, so both fail this test.
bool IsCommandItem(const TMenuItem* Item) { return Item->Name != nullptr && Item->Command != 0; }

// The character after the first single '&' of Text ("&&" is a plain '&'); 0 when none.
uint8_t HotLetter(const char* Text) {
  if (Text == nullptr) return 0;
  for (const char* P = Text; *P != 0; ++P) {
    if (*P != TextHotMark) continue;
    // Both marks of a pair are skipped, so in "A&&B&C" the letter is C.
    if (P[1] == TextHotMark) {
      ++P;
      continue;
    }
    // A mark at the very end yields the NUL, which is the same 0 as no mark at all.
    return uint8_t(P[1]);
  }
  return 0;
}

bool HotLetterOnKey(const char* Text, uint8_t ScanCode) {
  const uint8_t Letter = HotLetter(Text);
  // The test for 0 comes first, so a text without a hot letter matches no key.
  return Letter != 0 && ScanCodeForChar(Letter) == ScanCode;
}

TMenuItem* FirstNamedWith(const TMenu* Menu, uint16_t Flag) {
  if (Menu == nullptr) return nullptr;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (Item->Name != nullptr && (Item->Flags & Flag) != 0) return Item;
  }
  return nullptr;
}

// Clears the flag on the whole level before setting it, so at most one item carries it. A null
// Item just clears it; any other Item has to belong to Menu, which is not checked.
void MoveFlag(TMenu* Menu, TMenuItem* Item, uint16_t Flag) {
  if (Menu == nullptr) return;
  for (TMenuItem* I = Menu->Items; I != nullptr; I = I->Next) I->Flags = uint16_t(I->Flags & ~Flag);
  if (Item != nullptr) Item->Flags = uint16_t(Item->Flags | Flag);
}

TMenuItem* FindTopCommand(TMenu* Menu, uint32_t Command) { return FindMenuItem(Menu, Command, false); }

bool SetTopFlag(TMenu* Menu, uint32_t Command, uint16_t Flag, bool Set) {
  TMenuItem* Item = FindTopCommand(Menu, Command);
  if (Item == nullptr) return false;
  Item->Flags = Set ? uint16_t(Item->Flags | Flag) : uint16_t(Item->Flags & ~Flag);
  return true;
}

// The first item with Command, at this level or in the submenus where they stand.
TMenuItem* FindCommandDeep(const TMenu* Menu, uint32_t Command) {
  if (Menu == nullptr) return nullptr;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (IsCommandItem(Item) && Item->Command == Command) return Item;
    if (IsSubmenuItem(Item)) {
      if (TMenuItem* Found = FindCommandDeep(Item->Submenu, Command)) return Found;
    }
  }
  return nullptr;
}

// Both ends of the range count. A submenu item keeps its own state and only its contents change,
// and separators keep the miDisabled they were created with.
void EnableRange(TMenu* Menu, uint32_t Low, uint32_t High, bool Enable) {
  if (Menu == nullptr) return;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (IsSubmenuItem(Item)) {
      EnableRange(Item->Submenu, Low, High, Enable);
    } else if (IsCommandItem(Item) && Item->Command >= Low && Item->Command <= High) {
      Item->Flags = Enable ? uint16_t(Item->Flags & ~miDisabled) : uint16_t(Item->Flags | miDisabled);
    }
  }
}

void CheckAtEachLevel(TMenu* Menu, uint32_t Command, bool Checked) {
  if (Menu == nullptr) return;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (IsSubmenuItem(Item)) {
      CheckAtEachLevel(Item->Submenu, Command, Checked);
    } else if (Item->Command == Command) {
      Item->Flags = Checked ? uint16_t(Item->Flags | miChecked) : uint16_t(Item->Flags & ~miChecked);
      // Ends this level only: the caller's loop goes on after its submenu item, so a command that
      // stands in two menus can be changed in both. Submenus behind the match on this level are
      // not visited.
      return;
    }
  }
}

// The first named item (First 0), or the first item with command First, where it stands.
TMenuItem* FindChoiceStart(const TMenu* Menu, uint32_t First) {
  if (Menu == nullptr) return nullptr;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    // With First 0 the first named item is taken, even if it is a submenu item; submenus are
    // entered only in search of a given command.
    if (First == 0 ? Item->Name != nullptr : IsCommandItem(Item) && Item->Command == First) return Item;
    if (First != 0 && IsSubmenuItem(Item)) {
      if (TMenuItem* Found = FindChoiceStart(Item->Submenu, First)) return Found;
    }
  }
  return nullptr;
}

}  // namespace

// --- Building ---

TMenuItem* CreateMenuItem(const char* Name, const char* Shortcut, TKeyCode HotKey, uint32_t Command,
                          uint32_t HintContext, TMenuItem* Next) {
  // An item without a name or command is left out and the chain simply continues with Next, so
  // callers can nest these calls without testing for it.
  if (Empty(Name) || Command == 0) return Next;
  TMenuItem* Item = NewItem(Next);
  if (Item == nullptr) return nullptr;
  // Only the pointer is kept and disposing does not free it, so the text must outlive the menu.
  // The same holds for Shortcut.
  Item->Name = Name;
  Item->Command = Command;
  Item->HotKey = HotKey;
  Item->HintContext = HintContext;
  Item->Shortcut = Empty(Shortcut) ? nullptr : Shortcut;
  return Item;
}

TMenuItem* CreateMenuSeparator(TMenuItem* Next) {
  TMenuItem* Item = NewItem(Next);
  if (Item != nullptr) Item->Flags = miDisabled;
  return Item;
}

// Takes over both Submenu and Next. When no item is made, the submenu is disposed here; Next is
// handed back for an empty name and has been disposed by NewItem when memory ran out.
TMenuItem* CreateSubmenuItem(const char* Name, uint32_t HintContext, TMenu* Submenu, TMenuItem* Next) {
  if (Empty(Name)) {
    DisposeMenu(Submenu);
    return Next;
  }
  TMenuItem* Item = NewItem(Next);
  if (Item == nullptr) {
    DisposeMenu(Submenu);
    return nullptr;
  }
  Item->Name = Name;
  Item->HintContext = HintContext;
  Item->Submenu = Submenu;
  return Item;
}

// Takes over Items, which are disposed if the menu cannot be allocated. Without items there is no
// menu.
TMenu* CreateMenu(TMenuItem* Items) {
  if (Items == nullptr) return nullptr;
  auto* Menu = static_cast<TMenu*>(AllocZeroBlock(int32_t(sizeof(TMenu))));
  if (Menu == nullptr) {
    DisposeMenuItems(Items);
    return nullptr;
  }
  Menu->Items = Items;
  // The first item starts as the default. If it is a separator, FindMenuDefault finds none, as it
  // passes over unnamed items.
  Items->Flags = uint16_t(Items->Flags | miDefault);
  return Menu;
}

void DisposeMenuItems(TMenuItem* Items) {
  while (Items != nullptr) {
    // The link has to be read before the block that holds it is released.
    TMenuItem* Next = Items->Next;
    if (IsSubmenuItem(Items)) DisposeMenu(Items->Submenu);
    ReleaseBlock(Items);
    Items = Next;
  }
}

void DisposeMenu(TMenu* Menu) {
  if (Menu == nullptr) return;
  DisposeMenuItems(Menu->Items);
  ReleaseBlock(Menu);
}

// --- Queries and changes ---

TMenuItem* FindMenuLastUsed(const TMenu* Menu) { return FirstNamedWith(Menu, miLastUsed); }

TMenuItem* FindMenuDefault(const TMenu* Menu) { return FirstNamedWith(Menu, miDefault); }

void SetMenuLastUsed(TMenu* Menu, TMenuItem* Item) { MoveFlag(Menu, Item, miLastUsed); }

void SetMenuDefaultItem(TMenu* Menu, TMenuItem* Item) { MoveFlag(Menu, Item, miDefault); }

// An unknown command removes the present default: the null item passed on clears the flag at this
// level.
bool SetMenuDefaultCommand(TMenu* Menu, uint32_t Command) {
  TMenuItem* Item = FindTopCommand(Menu, Command);
  SetMenuDefaultItem(Menu, Item);
  return Item != nullptr;
}

uint32_t GetMenuDefaultCommand(const TMenu* Menu) {
  const TMenuItem* Item = FindMenuDefault(Menu);
  // 0 stands for no default, but also for a default that opens a submenu, since such an item has
  // no command.
  return Item != nullptr ? Item->Command : 0;
}

TMenuItem* FindMenuItem(const TMenu* Menu, uint32_t Command, bool WithSubmenus) {
  // Command 0 is refused because it marks the items that have no command.
  if (Menu == nullptr || Command == 0) return nullptr;
  if (WithSubmenus) return FindCommandDeep(Menu, Command);
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (IsCommandItem(Item) && Item->Command == Command) return Item;
  }
  return nullptr;
}

// Searches depth first, so an item in an earlier submenu wins over a later item of this level.
// Flags are not looked at: the command of a disabled item is returned too.
uint32_t FindMenuCommandByKey(const TMenu* Menu, TKeyCode Key) {
  if (Menu == nullptr || Key == 0) return 0;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (IsCommandItem(Item) && Item->HotKey == Key) return Item->Command;
    if (IsSubmenuItem(Item)) {
      const uint32_t Command = FindMenuCommandByKey(Item->Submenu, Key);
      if (Command != 0) return Command;
    }
  }
  return 0;
}

TMenuItem* FindMenuItemByHotKey(const TMenu* Menu, uint8_t ScanCode) {
  if (Menu == nullptr || ScanCode == 0) return nullptr;
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    if (Item->Name == nullptr) continue;
    // For each item the name is tried before the shortcut, and both before the next item. Submenus
    // are not searched.
    if (HotLetterOnKey(Item->Name, ScanCode)) return Item;
    if (IsCommandItem(Item) && HotLetterOnKey(Item->Shortcut, ScanCode)) return Item;
  }
  return nullptr;
}

bool EnableMenuCommand(TMenu* Menu, uint32_t Command, bool Enable) {
  // The flag means disabled, so Enable is turned round.
  return SetTopFlag(Menu, Command, miDisabled, !Enable);
}

bool CheckMenuCommandTop(TMenu* Menu, uint32_t Command, bool Checked) {
  return SetTopFlag(Menu, Command, miChecked, Checked);
}

bool EnableMenuCommandRange(TMenu* Menu, uint32_t Low, uint32_t High, bool Enable) {
  if (Menu == nullptr) return false;
  EnableRange(Menu, Low, High, Enable);
  return true;
}

bool CheckMenuCommand(TMenu* Menu, uint32_t Command, bool Checked) {
  // Separators have command 0 and would otherwise be checked as the first match. For other
  // commands the result is true even if no item has them.
  if (Command == 0) return false;
  CheckAtEachLevel(Menu, Command, Checked);
  return true;
}

// Keeps one check mark in a group of choices: with First 10, Last 12 and Checked 11, items 10 and
// 12 lose theirs and 11 gets it. A Checked outside the group leaves it without a mark.
bool CheckMenuChoice(TMenu* Menu, uint32_t First, uint32_t Last, uint32_t Checked) {
  if (Menu == nullptr) return false;
  TMenuItem* Start = FindChoiceStart(Menu, First);
  for (TMenuItem* Item = Start; Item != nullptr; Item = Item->Next) {
    // A separator or submenu item ends the group even before Last is reached. The start is exempt,
    // since with First 0 it may have no command itself.
    if (Item != Start && Item->Command == 0) break;
    Item->Flags = Item->Command == Checked ? uint16_t(Item->Flags | miChecked) : uint16_t(Item->Flags & ~miChecked);
    if (Item->Command == Last) break;
  }
  return true;
}

// --- Geometry ---

int32_t MenuBarItemWidth(const TMenuItem* Item) {
  // Two cells are added to the text; an unnamed item takes no room in a bar.
  return Item == nullptr || Item->Name == nullptr ? 0 : HotTextWidth(Item->Name) + 2;
}

void GetMenuItemRect(const TMenu* Menu, const TMenuItem* Item, const TCellRect& Rect, TCellRect& ItemRect, bool IsBar) {
  // Stays empty when the item is not in this menu.
  ItemRect = {};
  if (Menu == nullptr || Item == nullptr) return;
  if (IsBar) {
    // An item starts where the widths before it end: after one of 6 cells, an item of 8 covers 6
    // to 14. The right edge of Rect is not consulted.
    int32_t X = Rect.A.X;
    for (const TMenuItem* I = Menu->Items; I != nullptr; I = I->Next) {
      const int32_t Width = MenuBarItemWidth(I);
      if (I == Item) {
        ItemRect = {{X, Rect.A.Y}, {X + Width, Rect.B.Y}};
        return;
      }
      X += Width;
    }
    return;
  }
  // The first item stands one row below the top edge, and every item, separators included, takes
  // one row. In a box from 5,1 to 25,9 the third item is on row 4 and covers cells 7 to 23.
  int32_t Y = Rect.A.Y + 1;
  for (const TMenuItem* I = Menu->Items; I != nullptr; I = I->Next, ++Y) {
    if (I == Item) {
      ItemRect = {{Rect.A.X + 2, Y}, {Rect.B.X - 2, Y + 1}};
      return;
    }
  }
}

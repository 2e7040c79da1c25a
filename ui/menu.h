// Menus: the linked records of menu bars and pop-up menus, built once by their owners, and
// the routines that build, query and change them. The same records carry the hot keys: a key
// that no view used is looked up in the window's menu and becomes that item's command.
//
// The boxes of a running menu are in ui/menu_box.h, the modal run in ui/menu_run.h.
#pragma once

#include <cstdint>

#include "platform/input/events.h"
#include "platform/screen/screen_rect.h"

// Item flags.
constexpr uint16_t miChecked = 0x01;
constexpr uint16_t miDefault = 0x02;   // highlighted when the menu opens
constexpr uint16_t miDisabled = 0x04;  // only drawn dimmed: the item can still be chosen
constexpr uint16_t miLastUsed = 0x10;  // highlighted while the menu runs

// Menu flags.
constexpr uint16_t mfBar = 0x02;  // shown as a horizontal bar (a window's menu bar)

struct TMenu;

// A plain record from the block heap. A command item has a Command and may have a Shortcut;
// a submenu item has Command 0 and owns its Submenu; a separator has neither Name nor Command.
// Name and Shortcut are not owned: they point at texts that live as long as the menu.
struct TMenuItem {
  TMenuItem* Next;
  const char* Name;      // caption with an &-letter; nullptr for a separator
  uint32_t Command;      // 0 for a submenu item or a separator
  TKeyCode HotKey;       // gives the command without opening the menu; 0 for none
  uint32_t HintContext;  // the hint shown while the item is highlighted
  uint16_t Flags;
  const char* Shortcut;  // command items: the text shown at the right, or nullptr
  TMenu* Submenu;        // submenu items: the menu they open (owned), or nullptr
};

// A menu owns its items.
struct TMenu {
  TMenuItem* Items;
  uint16_t Flags;
};

inline bool IsSubmenuItem(const TMenuItem* Item) {
  return Item != nullptr && Item->Name != nullptr && Item->Command == 0;
}

// --- Building ---
// Each returns the new list head; when memory runs out the list passed in is disposed and
// nullptr is returned.

// A command item; an empty or missing name, or command 0, creates nothing and gives Next.
TMenuItem* CreateMenuItem(const char* Name, const char* Shortcut, TKeyCode HotKey, uint32_t Command,
                          uint32_t HintContext, TMenuItem* Next);
// A separator: no name, command 0, drawn as a line and skipped by the highlight.
TMenuItem* CreateMenuSeparator(TMenuItem* Next);
// A submenu item owning Submenu; an empty name disposes the submenu and gives Next.
TMenuItem* CreateSubmenuItem(const char* Name, uint32_t HintContext, TMenu* Submenu, TMenuItem* Next);
// nullptr for no items; the first item becomes the default. When memory runs out the items
// are disposed.
TMenu* CreateMenu(TMenuItem* Items);
// The items and the submenus they own.
void DisposeMenuItems(TMenuItem* Items);
void DisposeMenu(TMenu* Menu);

// --- Queries and changes (a nil menu is allowed everywhere) ---

// The first named item with miLastUsed / miDefault, or nullptr.
TMenuItem* FindMenuLastUsed(const TMenu* Menu);
TMenuItem* FindMenuDefault(const TMenu* Menu);
// Move the flag: cleared on the items that have it, set on Item (nullptr: on none).
void SetMenuLastUsed(TMenu* Menu, TMenuItem* Item);
void SetMenuDefaultItem(TMenu* Menu, TMenuItem* Item);
// The top-level item with Command becomes the default; true when there is one. The old
// default loses its flag in any case.
bool SetMenuDefaultCommand(TMenu* Menu, uint32_t Command);
// The default item's command, or 0.
uint32_t GetMenuDefaultCommand(const TMenu* Menu);
// The first command item with Command (separators and submenu items never match), searching
// the submenus depth-first where they stand only WithSubmenus; nullptr for command 0.
TMenuItem* FindMenuItem(const TMenu* Menu, uint32_t Command, bool WithSubmenus);
// The command of the first command item whose HotKey is Key, submenus searched depth-first
// where they stand; 0 for key 0 or none. Disabled items count.
uint32_t FindMenuCommandByKey(const TMenu* Menu, TKeyCode Key);
// The first top-level named item whose name's &-letter, or (command items) whose shortcut's
// &-letter, is on the key with ScanCode (either layout); nullptr for scan code 0.
TMenuItem* FindMenuItemByHotKey(const TMenu* Menu, uint8_t ScanCode);
// Clear or set miDisabled / miChecked of the top-level item with Command; true when found.
bool EnableMenuCommand(TMenu* Menu, uint32_t Command, bool Enable);
bool CheckMenuCommandTop(TMenu* Menu, uint32_t Command, bool Checked);
// Every command item with Low <= Command <= High, in the menu and all its submenus, is
// enabled or disabled; true for a menu.
bool EnableMenuCommandRange(TMenu* Menu, uint32_t Low, uint32_t High, bool Enable);
// At each level (the menu and every submenu) the first item with Command is checked or
// unchecked; false for command 0.
bool CheckMenuCommand(TMenu* Menu, uint32_t Command, bool Checked);
// From the item with command First (0: the first named item; submenus searched where they
// stand) through the following items up to the one with command Last or one with command 0:
// the item with command Checked gets miChecked, the others lose it. True unless Menu is nil.
bool CheckMenuChoice(TMenu* Menu, uint32_t First, uint32_t Last, uint32_t Checked);

// --- Geometry ---

// Columns a bar item takes: its name without '&' and a blank on each side; nothing for an
// item without a name.
int32_t MenuBarItemWidth(const TMenuItem* Item);
// The item's rectangle inside Rect: in a box, Rect less 2 columns and 1 row on each side and
// one row per item (separators included); in a bar, the items side by side from Rect's left
// edge. Empty when the item is not in the menu.
void GetMenuItemRect(const TMenu* Menu, const TMenuItem* Item, const TCellRect& Rect, TCellRect& ItemRect, bool IsBar);

// Menus built from tables of rows, and the menus that the main window's tree and the editor
// window's tree share (Open, Windows, the logical-disk and NTFS tools submenus, Help).
#pragma once

#include <cstdint>

#include "platform/input/events.h"

struct TMenu;

// One row of a menu: a command item, a separator (Message 0) or a submenu (Submenu set).
struct TMenuRow {
  int Message;
  const char* Shortcut;
  TKeyCode Key;
  uint32_t Command;
  TMenu* (*Submenu)();
};

// The menu of Count rows; nullptr when memory runs out (nothing is left over then).
TMenu* BuildMenuRows(const TMenuRow* Rows, int Count);
template <int N>
TMenu* BuildMenu(const TMenuRow (&Rows)[N]) {
  return BuildMenuRows(Rows, N);
}

// The rows of First and then of Then as one menu (at most 32 rows in all).
TMenu* BuildJoinedMenu(const TMenuRow* First, int FirstCount, const TMenuRow* Then, int ThenCount);

// The Editor menu's rows from Partitions Table to Clusters Map: the whole Editor menu of the
// main tree, and the start of the editor window's.
constexpr int EditorMenuHeadRows = 12;
extern const TMenuRow EditorMenuHead[EditorMenuHeadRows];

TMenu* BuildOpenMenu();
TMenu* BuildWindowsMenu();
TMenu* BuildLogicalDiskMenu();
TMenu* BuildNtfsToolsMenu();
TMenu* BuildHelpMenu();

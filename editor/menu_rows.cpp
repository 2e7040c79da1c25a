/*
 * Turns tables of rows into linked menu items and wraps them in a menu. BuildMenuRows does the
 * work; the other builders supply it with a static table or, in BuildJoinedMenu, with two tables
 * copied into one. Each call makes a new menu, and a null result means that none was made.
 */
#include "editor/menu_rows.h"

#include "editor/editor_commands.h"
#include "platform/text/messages.h"
#include "ui/menu.h"

TMenu* BuildMenuRows(const TMenuRow* Rows, int Count) {
  // From the last row to the first, so that each item is made in front of the list.
  TMenuItem* List = nullptr;
  for (int I = Count - 1; I >= 0; --I) {
    const TMenuRow& Row = Rows[I];
    // Tested before the separator case, so a row with a submenu stays a submenu even when its
    // Message is 0.
    if (Row.Submenu != nullptr) {
      TMenu* Submenu = Row.Submenu();
      if (Submenu == nullptr) {
        // The items made so far still belong to this function here, unlike after a failed Create
        // call below, which has already released them.
        DisposeMenuItems(List);
        return nullptr;
      }
      List = CreateSubmenuItem(Msg(Row.Message), 0, Submenu, List);
    } else if (Row.Message == 0) {
      List = CreateMenuSeparator(List);
    } else {
      List = CreateMenuItem(Msg(Row.Message), Row.Shortcut, Row.Key, Row.Command, 0, List);
    }
    if (List == nullptr) return nullptr;  // out of memory: the list is gone already
  }
  // Without rows there is no list, and the result is null just as when memory runs out.
  return List != nullptr ? CreateMenu(List) : nullptr;
}

TMenu* BuildJoinedMenu(const TMenuRow* First, int FirstCount, const TMenuRow* Then, int ThenCount) {
  constexpr int MaxRows = 32;
  TMenuRow Rows[MaxRows];
  // Too many rows give null and not a shortened menu. After the 12 rows of EditorMenuHead, 20 are
  // left for the second table.
  if (FirstCount < 0 || ThenCount < 0 || FirstCount + ThenCount > MaxRows) return nullptr;
  for (int I = 0; I < FirstCount; ++I) Rows[I] = First[I];
  for (int I = 0; I < ThenCount; ++I) Rows[FirstCount + I] = Then[I];
  return BuildMenuRows(Rows, FirstCount + ThenCount);
}

// Key holds the key's scan code in its high byte and the modifier in its low byte: 08 in the Alt
// rows, 04 in the Ctrl rows of the Open menu. The shortcut text is only what the menu shows, so
// both must be changed together. If the table had fewer rows than EditorMenuHeadRows, the rest
// would be zero and appear as separators.
const TMenuRow EditorMenuHead[EditorMenuHeadRows] = {
    {74, "Alt+A", 0x1E08, cmdPartitionTable, nullptr},
    {75, "Alt+B", 0x3008, cmdBootSector, nullptr},
    {76, nullptr, 0, cmdBootSectorCopy, nullptr},
    {77, "Alt+R", 0x1308, cmdRootFolder, nullptr},
    {78, "Alt+1", 0x0208, cmdFatOrMft, nullptr},
    {79, "Alt+&2", 0x0308, cmdFatCopyOrMftMirror, nullptr},
    {80, "Alt+F", 0x2108, cmdGotoMftRecord, nullptr},
    {81, "Alt+C", 0x2E08, cmdGotoCluster, nullptr},
    {82, "Alt+S", 0x1F08, cmdGotoVolumeSector, nullptr},
    {83, "Alt+P", 0x1908, cmdPhysicalSectors, nullptr},
    {0, nullptr, 0, 0, nullptr},
    {84, "Alt+M", 0x3208, cmdClustersMap, nullptr},
};

TMenu* BuildOpenMenu() {
  // BuildMenu takes the count from the array's type, so adding a row needs no other change.
  static const TMenuRow Rows[] = {
      {38, "Alt+D", 0x2008, cmdOpenDrive, nullptr},   {39, "Ctrl+O", 0x1804, cmdOpenImage, nullptr},
      {40, "Ctrl+P", 0x1904, cmdPartitions, nullptr}, {41, nullptr, 0, cmdScanNtfs, nullptr},
      {42, nullptr, 0, cmdScanFat, nullptr},          {0, nullptr, 0, 0, nullptr},
      {43, "Alt+X", 0x2D08, cmdExit, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* BuildWindowsMenu() {
  static const TMenuRow Rows[] = {
      {48, "Ctrl+F1", 0x3B04, cmdFilesWindow, nullptr},
      {49, "Ctrl+F2", 0x3C04, cmdEditorWindow, nullptr},
      {0, nullptr, 0, 0, nullptr},
      {50, nullptr, 0, cmdToggleSplit, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* BuildLogicalDiskMenu() {
  static const TMenuRow Rows[] = {
      {93, nullptr, 0, cmdGatherAllocation, nullptr},
      {94, nullptr, 0, cmdSearchFatFolders, nullptr},
      {95, nullptr, 0, cmdUpdateNtfsTree, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* BuildNtfsToolsMenu() {
  static const TMenuRow Rows[] = {
      {112, nullptr, 0, cmdNtfsCopyIn, nullptr},
      {113, nullptr, 0, cmdNtfsCreateFolder, nullptr},
      {114, nullptr, 0, cmdNtfsRemove, nullptr},
      {115, nullptr, 0, cmdNtfsRepairIndex, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* BuildHelpMenu() {
  static const TMenuRow Rows[] = {
      {116, nullptr, 0, cmdHelp, nullptr},
      {117, nullptr, 0, cmdAbout, nullptr},
  };
  return BuildMenu(Rows);
}

// The main menu: five menus of the bar, their items' texts from the message table, the
// shortcut texts and the hot keys (scan code high, shift bits low).
#include "app/main_commands.h"
#include "app/main_window.h"
#include "platform/text/messages.h"
#include "ui/menu.h"

namespace {

// One row of a menu: a command item, a separator (Message 0) or a submenu (Submenu set).
struct TMenuRow {
  int Message;
  const char* Shortcut;
  TKeyCode Key;
  uint32_t Command;
  TMenu* (*Submenu)();
};

// The rows from the last to the first, so that each item is made in front of the list.
TMenuItem* BuildRows(const TMenuRow* Rows, int Count) {
  TMenuItem* List = nullptr;
  for (int I = Count - 1; I >= 0; --I) {
    const TMenuRow& Row = Rows[I];
    if (Row.Submenu != nullptr) {
      TMenu* Submenu = Row.Submenu();
      if (Submenu == nullptr) {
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
  return List;
}

template <int N>
TMenu* BuildMenu(const TMenuRow (&Rows)[N]) {
  TMenuItem* Items = BuildRows(Rows, N);
  return Items != nullptr ? CreateMenu(Items) : nullptr;
}

TMenu* LogicalDiskMenu() {
  static const TMenuRow Rows[] = {
      {93, nullptr, 0, cmdGatherAllocation, nullptr},
      {94, nullptr, 0, cmdSearchFatFolders, nullptr},
      {95, nullptr, 0, cmdUpdateNtfsTree, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* NtfsToolsMenu() {
  static const TMenuRow Rows[] = {
      {112, nullptr, 0, cmdNtfsCopyIn, nullptr},
      {113, nullptr, 0, cmdNtfsCreateFolder, nullptr},
      {114, nullptr, 0, cmdNtfsRemove, nullptr},
      {115, nullptr, 0, cmdNtfsRepairIndex, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* OpenMenu() {
  static const TMenuRow Rows[] = {
      {38, "Alt+D", 0x2008, cmdOpenDrive, nullptr},
      {39, "Ctrl+O", 0x1804, cmdOpenImage, nullptr},
      {40, "Ctrl+P", 0x1904, cmdPartitions, nullptr},
      {41, nullptr, 0, cmdScanNtfs, nullptr},
      {42, nullptr, 0, cmdScanFat, nullptr},
      {0, nullptr, 0, 0, nullptr},
      {43, "Alt+X", 0x2D08, cmdExit, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* WindowsMenu() {
  static const TMenuRow Rows[] = {
      {48, "Ctrl+F1", 0x3B04, cmdFilesWindow, nullptr},
      {49, "Ctrl+F2", 0x3C04, cmdEditorWindow, nullptr},
      {0, nullptr, 0, 0, nullptr},
      {50, nullptr, 0, cmdToggleSplit, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* ToolsMenu() {
  static const TMenuRow Rows[] = {
      {45, "Ctrl+U", 0x1604, cmdRecover, nullptr},
      {46, nullptr, 0, cmdCopySectors, nullptr},
      {110, nullptr, 0, cmdWriteToSectors, nullptr},
      {0, nullptr, 0, 0, nullptr},
      {92, nullptr, 0, 0, LogicalDiskMenu},
      {111, nullptr, 0, 0, NtfsToolsMenu},
  };
  return BuildMenu(Rows);
}

TMenu* EditorMenu() {
  static const TMenuRow Rows[] = {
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
  return BuildMenu(Rows);
}

TMenu* HelpMenu() {
  static const TMenuRow Rows[] = {
      {116, nullptr, 0, cmdHelp, nullptr},
      {117, nullptr, 0, cmdAbout, nullptr},
  };
  return BuildMenu(Rows);
}

}  // namespace

TMenu* BuildMainMenu() {
  static const TMenuRow Rows[] = {
      {37, nullptr, 0, 0, OpenMenu},   {47, nullptr, 0, 0, WindowsMenu}, {91, nullptr, 0, 0, ToolsMenu},
      {73, nullptr, 0, 0, EditorMenu}, {116, nullptr, 0, 0, HelpMenu},
  };
  return BuildMenu(Rows);
}

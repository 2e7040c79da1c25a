// The main menu: five menus of the bar, their items' texts from the message table, the
// shortcut texts and the hot keys (scan code high, shift bits low).
#include "app/main_commands.h"
#include "app/main_window.h"
#include "editor/menu_rows.h"
#include "platform/text/messages.h"
#include "ui/menu.h"

namespace {

TMenu* ToolsMenu() {
  static const TMenuRow Rows[] = {
      {45, "Ctrl+U", 0x1604, cmdRecover, nullptr},   {46, nullptr, 0, cmdCopySectors, nullptr},
      {110, nullptr, 0, cmdWriteToSectors, nullptr}, {0, nullptr, 0, 0, nullptr},
      {92, nullptr, 0, 0, BuildLogicalDiskMenu},     {111, nullptr, 0, 0, BuildNtfsToolsMenu},
  };
  return BuildMenu(Rows);
}

TMenu* EditorMenu() { return BuildMenuRows(EditorMenuHead, EditorMenuHeadRows); }

}  // namespace

TMenu* BuildMainMenu() {
  static const TMenuRow Rows[] = {
      {37, nullptr, 0, 0, BuildOpenMenu}, {47, nullptr, 0, 0, BuildWindowsMenu}, {91, nullptr, 0, 0, ToolsMenu},
      {73, nullptr, 0, 0, EditorMenu},    {116, nullptr, 0, 0, BuildHelpMenu},
  };
  return BuildMenu(Rows);
}

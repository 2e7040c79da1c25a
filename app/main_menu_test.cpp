// The main menu tree: every item in display order with its text, shortcut, key code and command,
// and every key code found back as its command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_commands.h"
#include "app/main_window.h"
#include "editor/menu_testing.h"
#include "platform/text/messages.h"
#include "ui/menu.h"

namespace {

struct TExpectedItem {
  int Menu;     // the message of the menu holding it
  int Message;  // 0: a separator
  const char* Shortcut;
  TKeyCode Key;
  uint32_t Command;  // 0 with a message: a submenu
};

const TExpectedItem Expected[] = {
    {37, 38, "Alt+D", 0x2008, 0x1F},
    {37, 39, "Ctrl+O", 0x1804, 0x63},
    {37, 40, "Ctrl+P", 0x1904, 0x96},
    {37, 41, nullptr, 0, 0x97},
    {37, 42, nullptr, 0, 0x98},
    {37, 0, nullptr, 0, 0},
    {37, 43, "Alt+X", 0x2D08, 0x01},
    {47, 48, "Ctrl+F1", 0x3B04, 0x78},
    {47, 49, "Ctrl+F2", 0x3C04, 0x79},
    {47, 0, nullptr, 0, 0},
    {47, 50, nullptr, 0, 0x1202},
    {91, 45, "Ctrl+U", 0x1604, 0x99},
    {91, 46, nullptr, 0, 0x150D},
    {91, 110, nullptr, 0, 0x150F},
    {91, 0, nullptr, 0, 0},
    {91, 92, nullptr, 0, 0},
    {91, 111, nullptr, 0, 0},
    {92, 93, nullptr, 0, 0x9A},
    {92, 94, nullptr, 0, 0x9B},
    {92, 95, nullptr, 0, 0x9C},
    {111, 112, nullptr, 0, 0xA0},
    {111, 113, nullptr, 0, 0xA1},
    {111, 114, nullptr, 0, 0xA3},
    {111, 115, nullptr, 0, 0xA2},
    {73, 74, "Alt+A", 0x1E08, 0x6C},
    {73, 75, "Alt+B", 0x3008, 0x6D},
    {73, 76, nullptr, 0, 0x6E},
    {73, 77, "Alt+R", 0x1308, 0x6F},
    {73, 78, "Alt+1", 0x0208, 0x70},
    {73, 79, "Alt+&2", 0x0308, 0x71},
    {73, 80, "Alt+F", 0x2108, 0x72},
    {73, 81, "Alt+C", 0x2E08, 0x73},
    {73, 82, "Alt+S", 0x1F08, 0x74},
    {73, 83, "Alt+P", 0x1908, 0x6B},
    {73, 0, nullptr, 0, 0},
    {73, 84, "Alt+M", 0x3208, 0x77},
    {116, 116, nullptr, 0, 0x1702},
    {116, 117, nullptr, 0, 0x1701},
};

// The message number whose text is Name, or -1.
int MessageOf(const char* Name) {
  for (int Number = 0; Number < MessageCount; ++Number) {
    if (Name != nullptr && std::string(Msg(Number)) == Name) return Number;
  }
  return -1;
}

// Every item below the bar in display order: each menu's items, its submenus after it.
void Collect(const TMenu* Menu, int MenuMessage, std::vector<TExpectedItem>& Items) {
  std::vector<std::pair<const TMenu*, int>> Submenus;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    const int Message = Item->Name != nullptr ? MessageOf(Item->Name) : 0;
    Items.push_back({MenuMessage, Message, Item->Shortcut, Item->HotKey, Item->Command});
    if (IsSubmenuItem(Item)) Submenus.push_back({Item->Submenu, Message});
  }
  for (const auto& [Submenu, Message] : Submenus) Collect(Submenu, Message, Items);
}

class MainMenuTest : public TBuiltMenuTest<BuildMainMenu> {};

TEST_F(MainMenuTest, BarHoldsTheFiveMenusInOrder) {
  std::vector<int> Names;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    ASSERT_TRUE(IsSubmenuItem(Item));
    Names.push_back(MessageOf(Item->Name));
  }
  EXPECT_EQ(Names, (std::vector<int>{37, 47, 91, 73, 116}));
}

TEST_F(MainMenuTest, EveryItemHasItsTextShortcutKeyAndCommand) {
  std::vector<TExpectedItem> Items;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    Collect(Item->Submenu, MessageOf(Item->Name), Items);
  }
  ASSERT_EQ(Items.size(), std::size(Expected));
  for (size_t I = 0; I < Items.size(); ++I) {
    const TExpectedItem& Want = Expected[I];
    const TExpectedItem& Got = Items[I];
    SCOPED_TRACE("item " + std::to_string(I) + " (message " + std::to_string(Want.Message) + ")");
    EXPECT_EQ(Got.Menu, Want.Menu);
    EXPECT_EQ(Got.Message, Want.Message);
    EXPECT_EQ(std::string(Got.Shortcut != nullptr ? Got.Shortcut : ""),
              std::string(Want.Shortcut != nullptr ? Want.Shortcut : ""));
    EXPECT_EQ(Got.Key, Want.Key);
    EXPECT_EQ(Got.Command, Want.Command);
  }
}

TEST_F(MainMenuTest, EveryKeyCodeGivesItsCommand) {
  for (const TExpectedItem& Want : Expected) {
    if (Want.Key == 0) continue;
    EXPECT_EQ(FindMenuCommandByKey(Menu, Want.Key), Want.Command) << std::hex << "key " << Want.Key;
  }
  // Keys near the table's give nothing: no shift, or another shift.
  EXPECT_EQ(FindMenuCommandByKey(Menu, 0x2000), 0u);
  EXPECT_EQ(FindMenuCommandByKey(Menu, 0x2004), 0u);
  EXPECT_EQ(FindMenuCommandByKey(Menu, 0x0304), 0u);
}

// Hot letters of the bar: Alt+letter opens the menu of the same letter.
TEST_F(MainMenuTest, BarHotLettersOpenTheirMenus) {
  struct TCase {
    uint8_t ScanCode;
    int Message;
  };
  const TCase Cases[] = {{0x18, 37}, {0x17, 47}, {0x14, 91}, {0x12, 73}, {0x23, 116}};  // O I T E H
  for (const TCase& Case : Cases) {
    const TMenuItem* Item = FindMenuItemByHotKey(Menu, Case.ScanCode);
    ASSERT_NE(Item, nullptr) << int(Case.ScanCode);
    EXPECT_EQ(MessageOf(Item->Name), Case.Message);
  }
}

}  // namespace

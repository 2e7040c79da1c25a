/*
 * Checks menu building, lookup, flag changes and item rectangles against hand-built menus. A menu
 * is a linked list of items, and each create call takes the item that follows it, so nested calls
 * read front to back but run from the last item to the first. Tests on the SampleMenu fixture get
 * a fresh sample bar each time and may change its flags and hot keys freely; menus they build
 * themselves they also dispose. The tests that count memory blocks install a counting heap before
 * building anything, because their final check is that no block is still held.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memblock.h"
#include "ui/menu_testing.h"

using namespace menu_testing;

namespace {

// Every item adds its name and a blank, so two items give "&A &B " with a blank at the end; an
// item without a name, such as a separator, shows up as "- ".
std::string Names(const TMenuItem* Items) {
  std::string Text;
  for (const TMenuItem* Item = Items; Item != nullptr; Item = Item->Next) {
    Text += Item->Name != nullptr ? Item->Name : "-";
    Text += ' ';
  }
  return Text;
}

// --- Building ---

TEST(MenuBuilding, EntriesWithoutNameOrCommandAreLeftOutWithoutBreakingTheList) {
  // Four entries between &A and &B are unusable: an empty name, a null name, command 0, and a
  // submenu with an empty name. Each such call must hand on the list it was given, or &B would be
  // lost from the chain.
  TMenuItem* Items = CreateMenuItem(
      "&A", nullptr, 0, 1, 0,
      CreateMenuItem(
          "", nullptr, 0, 2, 0,
          CreateMenuItem(
              nullptr, nullptr, 0, 3, 0,
              CreateMenuItem("&Zero", nullptr, 0, 0, 0,
                             CreateSubmenuItem("", 0, CreateMenu(CreateMenuItem("x", nullptr, 0, 9, 0, nullptr)),
                                               CreateMenuItem("&B", "", 0, 4, 0, nullptr))))));
  EXPECT_EQ(Names(Items), "&A &B ");
  EXPECT_EQ(Items->Next->Shortcut, nullptr) << "an empty shortcut is none";
  TMenu* Menu = CreateMenu(Items);
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(FindMenuDefault(Menu), Items) << "the first item is the default";
  EXPECT_EQ(Menu->Flags, 0);
  // Items belongs to Menu since CreateMenu took it, so it must not be used or disposed after this.
  DisposeMenu(Menu);
  EXPECT_EQ(CreateMenu(nullptr), nullptr);
}

TEST(MenuBuilding, SeparatorsAndSubmenuItems) {
  TMenu* Sub = CreateMenu(CreateMenuItem("&In", nullptr, 0, 5, 0, nullptr));
  TMenuItem* Items = CreateSubmenuItem("&Sub", 7, Sub, CreateMenuSeparator(nullptr));
  ASSERT_NE(Items, nullptr);
  EXPECT_EQ(Items->Command, 0u);
  EXPECT_EQ(Items->Submenu, Sub);
  EXPECT_EQ(Items->HintContext, 7u);
  EXPECT_TRUE(IsSubmenuItem(Items));
  const TMenuItem* Separator = Items->Next;
  EXPECT_EQ(Separator->Name, nullptr);
  EXPECT_EQ(Separator->Command, 0u);
  EXPECT_EQ(Separator->Flags, miDisabled);
  EXPECT_FALSE(IsSubmenuItem(Separator));
  // No menu was created around this list, so it is disposed as bare items.
  DisposeMenuItems(Items);
}

// Every way of building gives all memory back when an allocation fails: the list passed in
// (and a submenu handed over) is disposed and nil is returned.
TEST(MenuBuilding, AFailedAllocationDisposesWhatWasHandedOver) {
  // Each builder gets the same following list and submenu. Those whose create call takes no
  // submenu dispose Sub first, so that the same block count of zero holds for every case.
  struct TCase {
    const char* Name;
    void* (*Build)(TMenuItem* Next, TMenu* Sub);
  } Cases[] = {
      {"command item",
       [](TMenuItem* Next, TMenu* Sub) -> void* {
         DisposeMenu(Sub);
         return CreateMenuItem("&X", nullptr, 0, 1, 0, Next);
       }},
      {"separator",
       [](TMenuItem* Next, TMenu* Sub) -> void* {
         DisposeMenu(Sub);
         return CreateMenuSeparator(Next);
       }},
      {"submenu item", [](TMenuItem* Next, TMenu* Sub) -> void* { return CreateSubmenuItem("&S", 0, Sub, Next); }},
      {"menu",
       [](TMenuItem* Next, TMenu* Sub) -> void* {
         DisposeMenu(Sub);
         return CreateMenu(Next);
       }},
  };
  for (const TCase& Case : Cases) {
    // A new heap for each case keeps the counts apart. The scope has to start before the lists are
    // built, or their blocks would not be counted.
    TCountingBlockHeap Heap;
    TBlockHeapScope Scope(Heap);
    TMenuItem* Next = CreateMenuItem("&A", nullptr, 0, 1, 0, CreateMenuItem("&B", nullptr, 0, 2, 0, nullptr));
    TMenu* Sub = CreateMenu(CreateMenuItem("&C", nullptr, 0, 3, 0, nullptr));
    ASSERT_NE(Sub, nullptr);
    // Set only after both lists exist, so that the failure hits the create call under test and not
    // the preparation.
    Heap.FailRequest(1);
    EXPECT_EQ(Case.Build(Next, Sub), nullptr) << Case.Name;
    // Zero means that both items of Next and the whole of Sub are gone, not just that the new
    // object was not made.
    EXPECT_EQ(Heap.BlocksHeld, 0) << Case.Name;
  }
}

TEST(MenuBuilding, DisposingAMenuFreesItsSubmenus) {
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope(Heap);
  TMenu* Bar = MakeSampleBar();
  ASSERT_NE(Bar, nullptr);
  // The sample bar has 19 items in 6 menus. Without this check the zero below could also mean that
  // the heap had counted nothing.
  EXPECT_GT(Heap.BlocksHeld, 20);
  DisposeMenu(Bar);
  EXPECT_EQ(Heap.BlocksHeld, 0);
  DisposeMenu(nullptr);
}

// --- Queries ---

class SampleMenu : public ::testing::Test {
 protected:
  // Only Bar is owned here; the other pointers lead into its tree and end with it. Separators
  // count in the index, so Recent is number 3 of File, after Open, Save and the separator.
  void SetUp() override {
    Bar = MakeSampleBar();
    ASSERT_NE(Bar, nullptr);
    File = SubmenuAt(Bar, 0);
    Edit = SubmenuAt(Bar, 1);
    View = SubmenuAt(Bar, 2);
    Recent = SubmenuAt(File, 3);
  }
  // Also runs when the assertion in SetUp fails; Bar is then null, which DisposeMenu accepts.
  void TearDown() override { DisposeMenu(Bar); }

  TMenu* Bar = nullptr;
  TMenu* File = nullptr;
  TMenu* Edit = nullptr;
  TMenu* View = nullptr;
  TMenu* Recent = nullptr;
};

TEST_F(SampleMenu, FindMenuItemByCommand) {
  // Open is missed without submenus because the bar itself holds only submenu items. Command 0
  // must find nothing, although submenu items and separators carry that value.
  struct TCase {
    uint32_t Command;
    bool WithSubmenus;
    const char* Expected;  // nullptr: not found
  } Cases[] = {
      {cmOpen, false, nullptr}, {cmOpen, true, "&Open"}, {cmDeepest, true, "&Deepest"},
      {cmExit, true, "E&xit"},  {0, true, nullptr},      {0x99, true, nullptr},
  };
  for (const TCase& Case : Cases) {
    const TMenuItem* Item = FindMenuItem(Bar, Case.Command, Case.WithSubmenus);
    // EXPECT_STREQ takes two null pointers as equal, which covers the cases where nothing is
    // found.
    EXPECT_STREQ(Item != nullptr ? Item->Name : nullptr, Case.Expected) << std::hex << Case.Command;
  }
  EXPECT_EQ(FindMenuItem(File, cmSave, false), ItemAt(File, 1));
  EXPECT_EQ(FindMenuItem(nullptr, cmSave, true), nullptr);
}

TEST_F(SampleMenu, HotKeysAreFoundInSubmenusAndStillGiveDisabledCommands) {
  // Copy is disabled in the sample bar and its key must still give cmCopy. Key 0 must give 0 and
  // not match the many items that have no hot key.
  struct TCase {
    TKeyCode Key;
    uint32_t Expected;
  } Cases[] = {{kcF3, cmOpen}, {kcAltX, cmExit}, {kcCtrlC, cmCopy}, {0x2D00, 0}, {0, 0}};
  for (const TCase& Case : Cases) EXPECT_EQ(FindMenuCommandByKey(Bar, Case.Key), Case.Expected) << std::hex << Case.Key;
}

TEST_F(SampleMenu, TheFirstCommandWithAHotKeyWinsDepthFirst) {
  // An item of File's submenu and a later top-level item share F9: the submenu stands first.
  ItemAt(Recent, 1)->HotKey = 0x4300;
  // Recent is item 3 of File and Exit item 4, so a search that looked at the whole top level first
  // would give cmExit here.
  ItemAt(File, 4)->HotKey = 0x4300;
  EXPECT_EQ(FindMenuCommandByKey(File, 0x4300), cmSecond);
}

TEST_F(SampleMenu, ItemsByHotLetter) {
  // Items 3 and 4 have the same text except for the mark, so finding command 4 shows that an
  // unmarked letter does not count.
  TMenu* Letters = CreateMenu(
      CreateMenuItem("&&Plain", nullptr, 0, 1, 0,
                     CreateMenuItem("Keys", "Ctrl+&K", 0, 2, 0,
                                    CreateMenuItem("\x94\xA0\xA9\xAB", nullptr, 0, 3, 0,
                                                   CreateMenuItem("&\x94\xA0\xA9\xAB", nullptr, 0, 4, 0, nullptr)))));
  ASSERT_NE(Letters, nullptr);
  struct TCase {
    const TMenu* Menu;
    uint8_t Scan;
    uint32_t Command;  // of the item found; 0: none
  } Cases[] = {
      {Bar, 0x21, 0},          // F: File, a submenu item (command 0)
      {File, 0x2D, cmExit},    // x of E&xit
      {File, 0x13, 0},         // R: Recent
      {File, 0x20, 0x100},     // D of Deepest is inside a submenu: not found
      {Letters, 0x19, 0x100},  // "&&" is a plain '&', no hot letter
      {Letters, 0x25, 2},      // K of the shortcut text
      {Letters, 0x1E, 4},      // the Russian letter on the A key
      {Bar, 0, 0x100},
  };
  for (const TCase& Case : Cases) {
    const TMenuItem* Item = FindMenuItemByHotKey(Case.Menu, Case.Scan);
    // The table uses 0x100 for "no item", since 0 is the command of a submenu item that was found.
    if (Case.Command == 0x100) {
      EXPECT_EQ(Item, nullptr) << std::hex << int(Case.Scan);
    } else {
      ASSERT_NE(Item, nullptr) << std::hex << int(Case.Scan);
      EXPECT_EQ(Item->Command, Case.Command) << std::hex << int(Case.Scan);
    }
  }
  // Command 0 alone cannot tell one submenu item from another, so this one is checked by name.
  EXPECT_STREQ(FindMenuItemByHotKey(Bar, 0x12)->Name, "&Edit");
  DisposeMenu(Letters);
}

TEST_F(SampleMenu, DefaultAndLastUsedFlagsMove) {
  EXPECT_EQ(FindMenuDefault(File), ItemAt(File, 0));
  EXPECT_EQ(GetMenuDefaultCommand(File), cmOpen);
  EXPECT_TRUE(SetMenuDefaultCommand(File, cmExit));
  EXPECT_EQ(FindMenuDefault(File), ItemAt(File, 4));
  EXPECT_EQ(ItemAt(File, 0)->Flags & miDefault, 0);
  // cmFirst sits inside Recent. The call fails but has already taken the flag from Exit, which
  // leaves File without a default and makes the command 0.
  EXPECT_FALSE(SetMenuDefaultCommand(File, cmFirst)) << "only top-level items";
  EXPECT_EQ(FindMenuDefault(File), nullptr) << "the old default is cleared in any case";
  EXPECT_EQ(GetMenuDefaultCommand(File), 0u);

  EXPECT_EQ(FindMenuLastUsed(File), nullptr);
  SetMenuLastUsed(File, ItemAt(File, 1));
  // Marking a second item must clear the first, so at most one item holds the flag. Item 3 is
  // Recent, so a submenu item can be the last used one too.
  SetMenuLastUsed(File, ItemAt(File, 3));
  EXPECT_EQ(FindMenuLastUsed(File), ItemAt(File, 3));
  EXPECT_EQ(ItemAt(File, 1)->Flags & miLastUsed, 0);
  SetMenuLastUsed(File, nullptr);
  EXPECT_EQ(FindMenuLastUsed(File), nullptr);
  EXPECT_EQ(FindMenuDefault(nullptr), nullptr);
}

TEST_F(SampleMenu, TopLevelChangesReachOnlyTopLevelItems) {
  EXPECT_FALSE(EnableMenuCommand(Bar, cmOpen, false)) << "every command of the bar sits in a submenu";
  EXPECT_EQ(ItemAt(File, 0)->Flags & miDisabled, 0);
  // The sample bar starts with Copy disabled and Hex checked, so these calls on Edit and View make
  // a real change, while the same kind of call on Bar reports false.
  EXPECT_TRUE(EnableMenuCommand(Edit, cmCopy, true));
  EXPECT_EQ(ItemAt(Edit, 0)->Flags & miDisabled, 0);
  EXPECT_FALSE(CheckMenuCommandTop(Bar, cmHex, false));
  EXPECT_TRUE(CheckMenuCommandTop(View, cmHex, false));
  EXPECT_EQ(ItemAt(View, 0)->Flags & miChecked, 0);
}

TEST_F(SampleMenu, ARangeOfCommandsIsDimmedInAllSubmenus) {
  // The range 81h to 84h includes both ends: Open, Save, Exit and Copy. Paste is 85h, just past
  // it.
  EXPECT_TRUE(EnableMenuCommandRange(Bar, cmOpen, cmCopy, false));
  for (const TMenuItem* Item : {ItemAt(File, 0), ItemAt(File, 1), ItemAt(File, 4), ItemAt(Edit, 0)}) {
    EXPECT_NE(Item->Flags & miDisabled, 0) << Item->Name;
  }
  EXPECT_EQ(ItemAt(Edit, 1)->Flags & miDisabled, 0) << "Paste is outside the range";
  EXPECT_EQ(ItemAt(File, 3)->Flags & miDisabled, 0) << "submenu items are not commands";
  EXPECT_TRUE(EnableMenuCommandRange(Bar, cmFirst, cmDeepest, false));
  EXPECT_NE(ItemAt(SubmenuAt(Recent, 2), 0)->Flags & miDisabled, 0) << "three levels down";
  // The widest possible range enables everything again, including Copy, which was disabled from
  // the start.
  EXPECT_TRUE(EnableMenuCommandRange(Bar, 0, 0xFFFFFFFF, true));
  EXPECT_EQ(ItemAt(Edit, 0)->Flags & miDisabled, 0);
  EXPECT_FALSE(EnableMenuCommandRange(nullptr, 0, 1, true));
}

TEST_F(SampleMenu, ARangeFrom63hTo74hDimsEveryCommandInIt) {
  TMenu* Sub =
      CreateMenu(CreateMenuItem("&In", nullptr, 0, 0x70, 0, CreateMenuItem("&Out", nullptr, 0, 0x75, 0, nullptr)));
  TMenu* Menu = CreateMenu(CreateMenuItem(
      "&Low", nullptr, 0, 0x63, 0,
      CreateMenuItem("&Below", nullptr, 0, 0x62, 0,
                     CreateSubmenuItem("&Sub", 0, Sub, CreateMenuItem("&High", nullptr, 0, 0x74, 0, nullptr)))));
  ASSERT_NE(Menu, nullptr);
  // 62h and 75h lie one step outside the range, one at the top level and one in the submenu, so an
  // error at either end would show in the result.
  EXPECT_TRUE(EnableMenuCommandRange(Menu, 0x63, 0x74, false));
  std::string Dimmed;
  for (uint32_t Command : {0x62u, 0x63u, 0x70u, 0x74u, 0x75u}) {
    // All five commands exist in the menu, so the result can be used without a null check.
    // to_string writes decimal: 63h, 70h and 74h appear as 99, 112 and 116.
    if (FindMenuItem(Menu, Command, true)->Flags & miDisabled) Dimmed += std::to_string(Command) + " ";
  }
  EXPECT_EQ(Dimmed, "99 112 116 ");
  DisposeMenu(Menu);
}

TEST_F(SampleMenu, CheckMenuCommandMarksTheFirstItemAtEachLevel) {
  // The same command in a submenu and twice at the top: the submenu's item and the first
  // top-level one are checked, the second top-level one is not reached.
  TMenu* Sub = CreateMenu(CreateMenuItem("&In", nullptr, 0, 0x40, 0, nullptr));
  TMenu* Menu = CreateMenu(CreateSubmenuItem(
      "&Sub", 0, Sub,
      CreateMenuItem("&One", nullptr, 0, 0x40, 0, CreateMenuItem("&Two", nullptr, 0, 0x40, 0, nullptr))));
  ASSERT_NE(Menu, nullptr);
  EXPECT_TRUE(CheckMenuCommand(Menu, 0x40, true));
  EXPECT_NE(ItemAt(Sub, 0)->Flags & miChecked, 0);
  EXPECT_NE(ItemAt(Menu, 1)->Flags & miChecked, 0);
  EXPECT_EQ(ItemAt(Menu, 2)->Flags & miChecked, 0);
  // Command 0 is refused even though the &Sub item carries it.
  EXPECT_FALSE(CheckMenuCommand(Menu, 0, true));
  EXPECT_TRUE(CheckMenuCommand(Menu, 0x40, false));
  EXPECT_EQ(ItemAt(Sub, 0)->Flags & miChecked, 0);
  DisposeMenu(Menu);
}

TEST_F(SampleMenu, CheckMenuChoiceChangesOnlyItsRun) {
  // A run 8Ch..93h, then a separator and an item outside it that stays checked.
  TMenuItem* Items = CreateMenuItem("&Z", nullptr, 0, 0x94, 0, nullptr);
  Items = CreateMenuSeparator(Items);
  // Counts down because each new item goes in front of the list, which leaves the commands rising
  // from 8Ch to 93h.
  for (uint32_t Command = 0x93; Command >= 0x8C; --Command) {
    // Static storage starts zeroed, so the third byte ends each name. The names run from "&A" for
    // 8Ch to "&H" for 93h, which makes 8Eh "&C".
    static char Names[8][3];
    char* Name = Names[Command - 0x8C];
    Name[0] = '&';
    Name[1] = char('A' + (Command - 0x8C));
    Items = CreateMenuItem(Name, nullptr, 0, Command, 0, Items);
  }
  TMenu* Menu = CreateMenu(CreateMenuItem("&Before", nullptr, 0, 0x8B, 0, Items));
  ASSERT_NE(Menu, nullptr);
  // With everything checked beforehand, a mark that survives belongs either to the chosen item or
  // to one the call left alone.
  for (TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) Item->Flags |= miChecked;
  EXPECT_TRUE(CheckMenuChoice(Menu, 0x8C, 0x93, 0x8E));
  std::string Checked;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    // The separator was checked as well but has no name, and a null pointer must not be appended
    // to a string.
    if ((Item->Flags & miChecked) && Item->Name != nullptr) Checked += Item->Name + std::string(" ");
  }
  EXPECT_EQ(Checked, "&Before &C &Z ");
  DisposeMenu(Menu);
  EXPECT_FALSE(CheckMenuChoice(nullptr, 1, 2, 1));
}

TEST_F(SampleMenu, CheckMenuChoiceFindsItsFirstItemInASubmenuAndStopsAtASeparator) {
  // No item has command 99h, so the run from Hex is ended by the separator. Both gets the mark and
  // Hex loses it.
  EXPECT_TRUE(CheckMenuChoice(Bar, cmHex, 0x99, cmBoth));
  EXPECT_EQ(ItemAt(View, 0)->Flags & miChecked, 0);
  EXPECT_NE(ItemAt(View, 2)->Flags & miChecked, 0);
  ItemAt(View, 4)->Flags |= miChecked;
  // The run now ends at Text, so Both keeps the mark from the call above while Hex is checked
  // again.
  EXPECT_TRUE(CheckMenuChoice(View, 0, cmText, cmHex)) << "first 0: from the first named item";
  EXPECT_NE(ItemAt(View, 0)->Flags & miChecked, 0);
  EXPECT_NE(ItemAt(View, 2)->Flags & miChecked, 0) << "after the last of the run";
  EXPECT_NE(ItemAt(View, 4)->Flags & miChecked, 0) << "behind the separator";
}

// --- Geometry ---

TEST_F(SampleMenu, ItemRectanglesInABoxAndInABar) {
  // In a box, an item spans columns 10 + 2 to 30 - 2 and takes row 5 + 1 + index, so item 2 is on
  // row 8. In a bar, each item is as wide as its name without the mark plus two blanks: 6 columns
  // each, starting at 10, 16 and 22.
  struct TCase {
    const TMenu* Menu;
    int Index;
    bool IsBar;
    TCellRect Expected;
  } Cases[] = {
      {File, 0, false, {{12, 6}, {28, 7}}},                                         // inside 2 columns and 1 row
      {File, 2, false, {{12, 8}, {28, 9}}},                                         // the separator takes its row
      {File, 4, false, {{12, 10}, {28, 11}}}, {Bar, 0, true, {{10, 5}, {16, 12}}},  // " File ", as high as the bar
      {Bar, 1, true, {{16, 5}, {22, 12}}},    {Bar, 2, true, {{22, 5}, {28, 12}}},
  };
  const TCellRect Area = {{10, 5}, {30, 12}};
  for (const TCase& Case : Cases) {
    TCellRect Rect;
    GetMenuItemRect(Case.Menu, ItemAt(Case.Menu, Case.Index), Area, Rect, Case.IsBar);
    EXPECT_TRUE(Rect.Equals(Case.Expected)) << Case.Index << (Case.IsBar ? " bar" : " box") << ": " << Rect.A.X << ","
                                            << Rect.A.Y << " " << Rect.B.X << "," << Rect.B.Y;
  }
  TCellRect Rect;
  GetMenuItemRect(File, ItemAt(Edit, 0), Area, Rect, false);
  EXPECT_TRUE(Rect.Empty()) << "an item of another menu";
}

}  // namespace

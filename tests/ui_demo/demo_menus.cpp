// The menus scene: a bar of three menus with boxes nested three deep, hot keys, disabled and
// checked items, a pop-up menu at the pointer and a chain of twelve nested pop-up levels.
#include <cstdio>
#include <string>

#include "platform/input/keys.h"
#include "tests/ui_demo/demo_scenes.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/dispatch.h"
#include "ui/menu.h"
#include "ui/menu_run.h"
#include "ui/window.h"

namespace {

// The scene's commands.
constexpr uint32_t cmNew = 0x41;
constexpr uint32_t cmOpen = 0x42;
constexpr uint32_t cmSave = 0x43;
constexpr uint32_t cmEarly = 0x44;
constexpr uint32_t cmLate = 0x45;
constexpr uint32_t cmEvening = 0x46;
constexpr uint32_t cmYesterday = 0x47;
constexpr uint32_t cmExit = 0x48;
constexpr uint32_t cmUndo = 0x49;
constexpr uint32_t cmCut = 0x4A;
constexpr uint32_t cmCopy = 0x4B;
constexpr uint32_t cmPaste = 0x4C;
constexpr uint32_t cmWrap = 0x4D;
constexpr uint32_t cmHexView = 0x4E;
constexpr uint32_t cmTextView = 0x4F;
constexpr uint32_t cmBright = 0x50;
constexpr uint32_t cmDark = 0x51;
constexpr uint32_t cmProperties = 0x52;
constexpr uint32_t cmLevel = 0x53;

// Pairs a command with the words shown after "chose" on the status row.
struct TCommandName {
  uint32_t Command;
  const char* Name;
};

// cmExit has no entry because Chosen deals with it before it looks up a name. A new command needs
// an entry here, or Chosen declines it and it goes on to TWindow.
const TCommandName CommandNames[] = {
    {cmNew, "New"},
    {cmOpen, "Open"},
    {cmSave, "Save"},
    {cmEarly, "Early report"},
    {cmLate, "Late notes"},
    {cmEvening, "Evening"},
    {cmYesterday, "Yesterday"},
    {cmUndo, "Undo"},
    {cmCut, "Cut"},
    {cmCopy, "Copy"},
    {cmPaste, "Paste"},
    {cmWrap, "Wrap lines"},
    {cmHexView, "Hex view"},
    {cmTextView, "Text view"},
    {cmBright, "Bright"},
    {cmDark, "Dark"},
    {cmProperties, "Properties"},
    {cmLevel, "a level"},
};

// Linear search; null means the command is not one of this scene's named ones, which Chosen turns
// into "not handled".
const char* CommandName(uint32_t Command) {
  for (const TCommandName& Entry : CommandNames) {
    if (Entry.Command == Command) return Entry.Name;
  }
  return nullptr;
}

// Menus are built from the inside out. The last argument of a Create call is the item that
// follows, so the nesting of calls gives the order from top to bottom, and a submenu must exist
// before the item that leads to it: Morning, then Today, then Recent, then File.
TMenu* BuildBar() {
  TMenu* Morning =
      CreateMenu(CreateMenuItem("&Early report of the third quarter", nullptr, 0, cmEarly, 0,
                                CreateMenuItem("&Late notes from the meeting", nullptr, 0, cmLate, 0, nullptr)));
  TMenu* Today = CreateMenu(
      CreateSubmenuItem("&Morning", 0, Morning, CreateMenuItem("&Evening", nullptr, 0, cmEvening, 0, nullptr)));
  TMenu* Recent = CreateMenu(
      CreateSubmenuItem("&Today", 0, Today, CreateMenuItem("&Yesterday", nullptr, 0, cmYesterday, 0, nullptr)));
  // The hot key holds the scan code in its high byte and the shift state in its low byte: 0x3104
  // is N (0x31) with Ctrl (4), 0x2D08 is X with Alt (8), 0x3D00 is F3 alone. The text beside it is
  // written separately, so change both together.
  TMenu* File = CreateMenu(CreateMenuItem(
      "&New", "Ctrl+N", 0x3104, cmNew, 0,
      CreateMenuItem(
          "&Open...", "F3", 0x3D00, cmOpen, 0,
          CreateMenuItem("&Save", "Ctrl+S", 0x1F04, cmSave, 0,
                         CreateMenuSeparator(CreateSubmenuItem(
                             "&Recent", 0, Recent,
                             CreateMenuSeparator(CreateMenuItem("E&xit", "Alt+X", 0x2D08, cmExit, 0, nullptr))))))));
  TMenu* Edit =
      CreateMenu(CreateMenuItem("&Undo", "Ctrl+Z", 0x2C04, cmUndo, 0,
                                CreateMenuSeparator(CreateMenuItem(
                                    "Cu&t", "Ctrl+X", 0x2D04, cmCut, 0,
                                    CreateMenuItem("&Copy", "Ctrl+C", 0x2E04, cmCopy, 0,
                                                   CreateMenuItem("&Paste", "Ctrl+V", 0x2F04, cmPaste, 0, nullptr))))));
  TMenu* Colours = CreateMenu(
      CreateMenuItem("&Bright", nullptr, 0, cmBright, 0, CreateMenuItem("&Dark", nullptr, 0, cmDark, 0, nullptr)));
  TMenu* Options = CreateMenu(
      CreateMenuItem("&Wrap lines", nullptr, 0, cmWrap, 0,
                     CreateMenuSeparator(CreateMenuItem(
                         "&Hex view", nullptr, 0, cmHexView, 0,
                         CreateMenuItem("&Text view", nullptr, 0, cmTextView, 0,
                                        CreateMenuSeparator(CreateSubmenuItem("&Colours", 0, Colours, nullptr)))))));
  TMenu* Bar = CreateMenu(CreateSubmenuItem(
      "&File", 0, File, CreateSubmenuItem("&Edit", 0, Edit, CreateSubmenuItem("&Options", 0, Options, nullptr))));
  if (Bar == nullptr) return nullptr;
  // The range goes by command number, 0x49 to 0x4B, so Undo, Cut and Copy must keep neighbouring
  // values. Cut is enabled again afterwards; in the reverse order the range would disable it once
  // more. Undo and Copy stay disabled, and Paste (0x4C) lies outside.
  EnableMenuCommandRange(Bar, cmUndo, cmCopy, false);
  EnableMenuCommand(Edit, cmCut, true);
  CheckMenuCommand(Bar, cmWrap, true);
  // Hex view and Text view form one choice group, given by its first and last command, so their
  // numbers must stay adjacent too. Chosen passes the same bounds when it moves the mark.
  CheckMenuChoice(Bar, cmHexView, cmTextView, cmHexView);
  return Bar;
}

// Levels boxes, each leading to the next by its highlighted "Deeper" item.
TMenu* BuildNested(int32_t Levels) {
  // The names stay in place after the call, in row Level % 16. Twelve levels use rows 1 to 12;
  // with more than 16, rows would be shared, as level 17 would overwrite the name of level 1.
  static char Names[16][20];
  TMenu* Deeper = nullptr;
  // Runs from the deepest level up, because a box must exist before the item that opens it. For 12
  // levels, box 12 comes first without a "Deeper" item, box 11 then leads to it, and box 1 is
  // returned. Zero levels give null.
  for (int32_t Level = Levels; Level >= 1; --Level) {
    char* Name = Names[Level % 16];
    std::snprintf(Name, sizeof Names[0], "Level %d", int(Level));
    TMenuItem* Next = Deeper != nullptr ? CreateSubmenuItem("&Deeper", 0, Deeper, nullptr) : nullptr;
    // A null Next is normal for the deepest box, so it counts as a failure just when there was a
    // box to lead to.
    if (Deeper != nullptr && Next == nullptr) return nullptr;
    TMenu* Menu = CreateMenu(CreateMenuItem(Name, nullptr, 0, cmLevel, 0, Next));
    if (Menu == nullptr) return nullptr;
    if (Next != nullptr) SetMenuDefaultItem(Menu, Next);
    Deeper = Menu;
  }
  return Deeper;
}

// The area under the bar: reports clicks; a right click pops a menu up where it was released.
class TMenuTarget : public TDemoNote {
 public:
  bool Init(const TCellRect& Bounds, std::vector<std::string> NoteLines) {
    if (!TDemoNote::Init(Bounds, std::move(NoteLines))) return false;
    Patterned = true;
    SelectOptions |= soSelectable;
    // Assigned rather than added, so the mask holds exactly the two mouse events that HandleEvent
    // looks at.
    EventMask = ekMouseDown | ekMouseUp;
    // Uses the command numbers of the Edit menu, so a choice here ends in the same Chosen. It is a
    // menu of its own: the disabling done in BuildBar is applied to the bar and not to these
    // items.
    Popup = CreateMenu(
        CreateMenuItem("Cu&t", nullptr, 0, cmCut, 0,
                       CreateMenuItem("&Copy", nullptr, 0, cmCopy, 0,
                                      CreateMenuItem("&Paste", nullptr, 0, cmPaste, 0,
                                                     CreateMenuSeparator(CreateMenuItem("P&roperties", "Alt+Enter", 0,
                                                                                        cmProperties, 0, nullptr))))));
    return Popup != nullptr;
  }
  ~TMenuTarget() override { DisposeMenu(Popup); }
  // The left button acts on the press and the right one on the release. Buttons is compared for
  // equality, so a press with both buttons down matches neither case, and such events return
  // without being marked handled.
  void HandleEvent(TEventRecord& Event) override {
    char Text[40];
    if (Event.Kind == ekMouseDown && Event.Mouse.Buttons == 1) {
      std::snprintf(Text, sizeof Text, "click at %d,%d", int(Event.Mouse.X), int(Event.Mouse.Y));
      ShowStatus(Text);
    } else if (Event.Kind == ekMouseUp && Event.Mouse.Buttons == 2) {
      // The event carries screen coordinates, while the menu's position is relative to the view
      // passed with it.
      const uint32_t Command = RunPopupMenu(this, GlobalToLocal({Event.Mouse.X, Event.Mouse.Y}), Popup);
      // Zero means that nothing was chosen. A choice is posted as a command event, so that it
      // reaches TMenuWindow::HandleEvent instead of being carried out here.
      if (Command != 0) PostEvent(ekCommand, Command, 0);
    } else {
      return;
    }
    MarkHandled(Event);
  }

 private:
  TMenu* Popup = nullptr;
};

// The main window's way with menus: its bar on the top row, F10 reopens the bar on the menu
// chosen last, the chosen commands are shown on the status row.
class TMenuWindow : public TWindow {
 public:
  // Hook of the base class that supplies the bar. Init relies on Menu being set by the time
  // TWindow::Init returns, and fails if it is null.
  TMenu* InitMenuBar() override { return BuildBar(); }
  // Nested is never attached to the bar, so it has to be disposed of separately.
  ~TMenuWindow() override { DisposeMenu(Nested); }
  bool Init(const TCellRect& Bounds) {
    if (!TWindow::Init(Bounds, nullptr, 0) || Menu == nullptr) return false;
    Options = voMenuRow;
    Nested = BuildNested(12);
    return Nested != nullptr;
  }
  void HandleEvent(TEventRecord& Event) override {
    if (Event.Kind == ekKeyDown && (Event.KeyCode() == kcF10 || Event.KeyCode() == kcF2)) {
      if (Event.KeyCode() == kcF10) {
        RunMenuBarFrom(FindMenuDefault(Menu));
      } else {
        // Unlike the bar, the pop-up returns its command here; posting it brings it back through
        // the ekCommand branch below.
        const uint32_t Command = RunPopupMenu(this, {2, 2}, Nested);
        if (Command != 0) PostEvent(ekCommand, Command, 0);
      }
      MarkHandled(Event);
      return;
    }
    if (Event.Kind == ekCommand && Chosen(Event.Message.Command)) {
      MarkHandled(Event);
      return;
    }
    TWindow::HandleEvent(Event);
  }

 private:
  // Returns whether the command belongs to this scene; on false, HandleEvent passes the event on
  // to TWindow.
  bool Chosen(uint32_t Command) {
    if (Command == cmExit) {
      Owner->EndModal(cmdCancel);
      return true;
    }
    const char* Name = CommandName(Command);
    if (Name == nullptr) return false;
    std::string Status = std::string("chose ") + Name;
    if (Command == cmWrap) {
      const TMenuItem* Item = FindMenuItem(Menu, cmWrap, true);
      // The item's check mark is the sole record of the setting, so the new state is the opposite
      // of the flag. BuildBar checks the item, so the first choice reports "off".
      const bool On = (Item->Flags & miChecked) == 0;
      CheckMenuCommand(Menu, cmWrap, On);
      Status += On ? ": on" : ": off";
    } else if (Command == cmHexView || Command == cmTextView) {
      CheckMenuChoice(Menu, cmHexView, cmTextView, Command);
    }
    ShowStatus(Status);
    return true;
  }

  TMenu* Nested = nullptr;
};

}  // namespace

bool BuildMenus(TView& Main) {
  // Leaves the first and last rows of Main free: with a height of 25 the window covers rows 1 to
  // 23.
  TView* Window = InsertInto(Main, NewObject<TMenuWindow>(TCellRect{{0, 1}, {Main.Size.X, Main.Size.Y - 1}}));
  if (Window == nullptr) return false;
  TCellRect Inside;
  // Asked of the finished window, so the target fits inside whatever the window keeps for itself.
  Window->GetClientRect(Inside);
  return InsertInto(*Window,
                    NewObject<TMenuTarget>(
                        Inside, std::vector<std::string>{"Alt+letter opens a menu; F10 the one chosen last.",
                                                         "Hot keys: Ctrl+N, F3, Ctrl+S, Ctrl+X, Ctrl+V, Alt+X.",
                                                         "A right click pops a menu up; F2 pops up twelve levels.",
                                                         "A click here is shown on the status row."})) != nullptr;
}

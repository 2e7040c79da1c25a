// ui-demo: the UI framework on its own, one scene per run, driven by the headless scripts of
// this folder (or by hand in a terminal). The program's argument names the scene:
//   overlap  three overlapping windows with shadows; F3 hides the focused one, F4 shows it
//            again, Esc closes one (it disposes of itself), the mouse brings one to the front
//            or drags it by its top row
//   focus    a window with three fields: Tab and Shift+Tab, typing, clicks
//   modal    Enter runs a dialog modally (Enter OK, Esc Cancel); F5 opens a notice that
//            closes itself with Esc while the program goes on
//   list     a list of rows with a vertical bar, and a list of columns side by side
//   tree     a folder tree
//   long     a list of 100 000 rows
//   windows  windows that move, resize, zoom and close by the mouse and by keys
//   menus    a menu bar with nested boxes, hot keys, disabled and checked items; pop-up menus
//   dialog   Enter runs a dialog with every control; the status row shows its record
//   status   status messages and jobs with a progress window
//   msgbox   message boxes, a choice box and a value dialog
//   filedlg  F2 and F3 run the file dialog on the drives a fixture maps (--drive=)
//   folderdlg  F2 and F3 run the folder dialog there
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/machine.h"
#include "platform/cpu.h"
#include "platform/dos/realmode.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "tests/ui_demo/demo_dialogs.h"
#include "tests/ui_demo/demo_scenes.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/desktop.h"

namespace {

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

TDemoWindow* AddWindow(TView& Main, const TCellRect& Bounds, const char* Title, std::vector<std::string> Lines = {}) {
  TDemoWindow* Window = NewObject<TDemoWindow>(Bounds, Title);
  if (Window == nullptr) return nullptr;
  Window->Lines = std::move(Lines);
  if (Main.Insert(Window) == nullptr) {
    delete Window;
    return nullptr;
  }
  return Window;
}

// A child inside a window's frame.
template <typename TChild>
TChild* AddInside(TView* Window, TChild* Child) {
  if (Window == nullptr || Child == nullptr) return nullptr;
  if (Window->Insert(Child) == nullptr) {
    delete Child;
    return nullptr;
  }
  return Child;
}

// --- overlap ---

bool OverlapKeys(TDemoWindow& Window, TKeyCode Key) {
  if (Key != kcF3) return false;
  Window.Hide();
  return true;
}

bool BuildOverlap(TView& Main) {
  const char* Names[] = {"One", "Two", "Three"};
  const TCellRect Places[] = {Rect(3, 2, 38, 12), Rect(18, 6, 58, 17), Rect(33, 10, 73, 21)};
  for (int I = 0; I < 3; ++I) {
    TDemoWindow* Window = AddWindow(Main, Places[I], Names[I], {std::string("Window ") + Names[I], "Esc closes it"});
    if (Window == nullptr) return false;
    Window->ClosesItself = true;
    Window->Keys = OverlapKeys;
  }
  return true;
}

// --- focus ---

bool BuildFocus(TView& Main) {
  TDemoWindow* Form = AddWindow(Main, Rect(10, 4, 70, 16), "Form", {"Tab and Shift+Tab move between the fields"});
  const char* Labels[] = {"Name", "Folder", "Mask"};
  for (int I = 0; I < 3; ++I) {
    if (AddInside(Form, NewObject<TDemoField>(Rect(3, 3 + 2 * I, 43, 4 + 2 * I), Labels[I])) == nullptr) return false;
  }
  Form->FocusNext(false);  // the first field
  return true;
}

// --- modal ---

bool MainWindowKeys(TDemoWindow& Window, TKeyCode Key) {
  TView* Main = Window.Owner;
  if (Key == kcEnter && !Window.HasState(vsModal)) {
    TDemoWindow* Dialog = NewObject<TDemoWindow>(Rect(0, 0, 44, 9), "Dialog");
    if (Dialog == nullptr) return true;
    Dialog->SelectOptions |= soCentreX | soCentreY;
    Dialog->Lines = {"Enter: OK, Esc: Cancel"};
    AddInside(Dialog, NewObject<TDemoField>(Rect(3, 3, 40, 4), "First"));
    AddInside(Dialog, NewObject<TDemoField>(Rect(3, 5, 40, 6), "Second"));
    Dialog->FocusNext(false);
    const uint32_t Result = Main->ExecModal(Dialog);
    DisposeView(Dialog);
    ShowStatus(std::string("dialog ended with ") + (Result == cmdOk ? "OK" : "Cancel"));
    return true;
  }
  if (Key == kcF5) {
    TDemoWindow* Notice =
        AddWindow(*Main, Rect(40, 14, 72, 20), "Notice", {"A window that is not modal", "Esc closes it"});
    if (Notice != nullptr) Notice->ClosesItself = true;
    return true;
  }
  return false;
}

bool BuildModal(TView& Main) {
  TDemoWindow* Window =
      AddWindow(Main, Rect(4, 3, 60, 15), "Main", {"Enter runs a dialog modally", "F5 opens a notice"});
  if (Window == nullptr) return false;
  Window->Keys = MainWindowKeys;
  return true;
}

// --- lists ---

TDemoList* AddList(TView* Window, int32_t Width, uint16_t Bars, int32_t Count, const char* Prefix) {
  if (Window == nullptr) return nullptr;
  TDemoList* List = NewObject<TDemoList>(Rect(1, 1, Window->Size.X - 1, Window->Size.Y - 1), Width, Bars);
  if (List == nullptr) return nullptr;
  List->Prefix = Prefix;
  List->SetRange(Count);
  return AddInside(Window, List);
}

bool BuildList(TView& Main) {
  TDemoWindow* Rows = AddWindow(Main, Rect(1, 2, 30, 22), "Rows");
  TDemoWindow* Columns = AddWindow(Main, Rect(32, 2, 78, 15), "Columns");
  return AddList(Rows, 0, hbVertical, 50, "Row") != nullptr && AddList(Columns, 11, hbHorizontal, 80, "C") != nullptr;
}

bool BuildTree(TView& Main) {
  TDemoWindow* Window = AddWindow(Main, Rect(10, 2, 50, 22), "Folders");
  return AddInside(Window, NewObject<TDemoTree>(Rect(1, 1, 39, 19))) != nullptr;
}

bool BuildLong(TView& Main) {
  TDemoWindow* Window = AddWindow(Main, Rect(20, 1, 60, 24), "Long list");
  return AddList(Window, 0, hbVertical, 100000, "Item") != nullptr;
}

struct TScene {
  const char* Name;
  bool (*Build)(TView& Main);
};

const TScene Scenes[] = {
    {"overlap", BuildOverlap},
    {"focus", BuildFocus},
    {"modal", BuildModal},
    {"list", BuildList},
    {"tree", BuildTree},
    {"long", BuildLong},
    {"windows", BuildWindows},
    {"menus", BuildMenus},
    {"dialog", BuildDialogScene},
    {"status", BuildStatusScene},
    {"msgbox", BuildMessagesScene},
    {"filedlg", BuildFileDialogScene},
    {"folderdlg", BuildFolderDialogScene},
};

int RunDemo(const char* SceneName) {
  const TScene* Scene = nullptr;
  for (const TScene& Entry : Scenes) {
    if (std::strcmp(Entry.Name, SceneName) == 0) Scene = &Entry;
  }
  if (Scene == nullptr) {
    std::fprintf(stderr, "ui-demo: no scene \"%s\"\n", SceneName);
    return 2;
  }
  InitRealModeUnit();
  StartVideo();
  InitDesktop();
  StartInput();
  TDemoMain* Main = NewObject<TDemoMain>(Rect(0, 0, ScreenWidth, ScreenHeight), Scene->Name);
  int Code = 1;
  if (Main != nullptr && Desktop.Insert(Main) != nullptr) {
    MainViewRef = Main;
    if (Scene->Build(*Main)) {
      RunEventLoop();
      Code = 0;
    }
  }
  StopInput();
  StopVideo();
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string error;
  if (!host::StartMachine(argc, argv, args, error)) {
    std::fprintf(stderr, "ui-demo: %s\n", error.c_str());
    return 2;
  }
  const char* Scene = args.size() > 1 ? args[1] : "overlap";
  return host::EndMachine(RunDemo(Scene));
}

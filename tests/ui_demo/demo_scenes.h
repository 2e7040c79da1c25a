// The framework demo's scenes of windows and menus, and the small views they share.
#pragma once

#include <string>
#include <vector>

#include "ui/view.h"

// Lines of text on the window's background; optionally a patterned area that reports clicks.
class TDemoNote : public TView {
 public:
  std::vector<std::string> Lines;
  bool Patterned = false;

  bool Init(const TCellRect& Bounds, std::vector<std::string> NoteLines);
  void Draw(TDrawRegion& Region) override;
};

// Puts Child into Owner; nullptr (and Child freed) when that fails.
TView* InsertInto(TView& Owner, TView* Child);

// windows: a framed window with every window command and a window with a title bar, on a
// work area between the demo's top and bottom rows.
bool BuildWindows(TView& Main);
// menus: a main-window-like bar of three menus with nested boxes, hot keys, disabled and
// checked items; a right click pops a menu up, F2 pops up twelve nested levels.
bool BuildMenus(TView& Main);
// status: status messages beside the indicator's columns, and jobs with a progress window
// that Esc asks to break off.
bool BuildStatusScene(TView& Main);
// msgbox: message boxes of several sizes and button rows, a choice box and a value dialog.
bool BuildMessagesScene(TView& Main);
// filedlg: the file dialog opening and saving on the fixture's drives C: and D:.
bool BuildFileDialogScene(TView& Main);
// folderdlg: the folder dialog from a short and from an almost too long path.
bool BuildFolderDialogScene(TView& Main);

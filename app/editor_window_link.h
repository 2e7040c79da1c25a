// What the main window asks of its panes beyond a window's own operations: the editor
// window's own menu and the commands each pane enables in the current menu. The editor window
// and the files window define them (app/editor_window_link.cpp).
#pragma once

struct TMenu;
class TWindow;

// The editor window's own menu tree, shown while it is the current pane; nullptr: none.
TMenu* EditorWindowMenu(TWindow* Editor);
// The editor window enables its commands in Menu (the current menu).
void EnableEditorCommands(TWindow* Editor, TMenu* Menu);
// The files window enables its commands in Menu.
void EnableFilesWindowCommands(TWindow* Files, TMenu* Menu);

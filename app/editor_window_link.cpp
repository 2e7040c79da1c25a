// The panes' menus and commands for the main window: the editor window's own tree, and no
// files window in this build.
#include "app/editor_window_link.h"

#include "editor/editor_window.h"

TMenu* EditorWindowMenu(TWindow* Editor) {
  TEditorWindow* Window = AsEditorWindow(Editor);
  return Window != nullptr ? Window->GetMenu() : nullptr;
}

void EnableEditorCommands(TWindow* Editor, TMenu*) {
  if (TEditorWindow* Window = AsEditorWindow(Editor)) Window->UpdateCommands();
}

void EnableFilesWindowCommands(TWindow*, TMenu*) {}

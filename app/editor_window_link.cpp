// The panes' menus and commands for the main window: the editor window's own tree and
// commands, and the commands of the files panels.
#include "app/editor_window_link.h"

#include "app/panels/files_window.h"
#include "editor/editor_window.h"

TMenu* EditorWindowMenu(TWindow* Editor) {
  TEditorWindow* Window = AsEditorWindow(Editor);
  return Window != nullptr ? Window->GetMenu() : nullptr;
}

void EnableEditorCommands(TWindow* Editor, TMenu*) {
  if (TEditorWindow* Window = AsEditorWindow(Editor)) Window->UpdateCommands();
}

void EnableFilesWindowCommands(TWindow* Files, TMenu* Menu) {
  if (auto* Panel = dynamic_cast<TFilesWindow*>(Files)) Panel->UpdateCommands(Menu, true);
}

// The vertical scroll bar of the object editor.
#include "editor/object_editor.h"

void TObjectEditor::SyncBars() {}

void TObjectEditor::VScrollAction(int32_t, int32_t, TScrollBar*) {}

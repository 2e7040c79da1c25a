// Events of the object editor: commands, keys and mouse.
#include "editor/object_editor.h"

void TObjectEditor::HandleEvent(TEventRecord& Event) { TScrollHost::HandleEvent(Event); }

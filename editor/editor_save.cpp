// Saving and leaving records: plain answers that let every record be left until saving
// asks the user.
#include "editor/object_editor.h"

bool TObjectEditor::Valid(uint32_t Command) { return TView::Valid(Command); }

int32_t TObjectEditor::SaveRecord(bool) { return oeOk; }

bool TObjectEditor::AskSaveRecord(bool) { return true; }

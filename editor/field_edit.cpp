// Field editing of template lines: no field starts until the template views edit them.
#include "editor/object_editor.h"

bool TObjectEditor::BeginFieldEdit() { return false; }
bool TObjectEditor::LoadField() { return false; }
bool TObjectEditor::FormatField() { return false; }
bool TObjectEditor::StartFieldEdit() { return false; }
bool TObjectEditor::ParseField() { return false; }
bool TObjectEditor::StoreField() { return false; }
bool TObjectEditor::CommitFieldEdit() { return false; }
bool TObjectEditor::HandleFieldKey(TEventRecord&) { return false; }

// Building dialogs: each routine makes a control with bounds in the dialog's coordinates,
// inserts it and returns it, or nullptr when it could not be made or inserted (the dialog is
// then marked incomplete and RunDialog will not run it).
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"

class TDialog;
class TButton;
class TStaticText;
class TChoiceGroup;
class TComboBox;
class TScrollBar;
class TValueInput;
class THexBytesInput;

TButton* InsertButton(TDialog* Dialog, const TCellRect& Bounds, const char* Text, uint16_t Command, bool IsDefault);
TStaticText* InsertStaticText(TDialog* Dialog, const TCellRect& Bounds, const char* Text);
// Check boxes "[ ] " with the mark FBh, radio buttons "( ) " with the mark 07h.
TChoiceGroup* InsertChoiceGroup(TDialog* Dialog, const TCellRect& Bounds, bool CheckBoxes, const char* Items);
// One column of items.
TComboBox* InsertComboBox(TDialog* Dialog, const TCellRect& Bounds, const char* Items);
TScrollBar* InsertScrollBar(TDialog* Dialog, const TCellRect& Bounds, uint8_t BarOptions);
// Enabled; MaxLength 0 for the length the value size needs.
TValueInput* InsertValueInput(TDialog* Dialog, const TCellRect& Bounds, uint8_t ValueSize, int32_t MaxLength,
                              const char* Format);
THexBytesInput* InsertHexBytesInput(TDialog* Dialog, const TCellRect& Bounds, int32_t MaxBytes);

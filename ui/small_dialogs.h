// Small ready-made dialogs: one typed value, and the question whether a long operation that
// saw Esc is to stop.
#pragma once

#include <cstdint>

class TDialog;

// The value dialog for Value (ValueSize bytes, 1 to 8) shown through Format, built but not
// run: Prompt above the input, OK and Cancel below; the input holds the focus. nullptr when
// the dialog cannot be made. Title and Prompt are kept, not copied.
TDialog* BuildInputValueDialog(const char* Title, const char* Prompt, const char* Format, int32_t MaxLength,
                               uint8_t ValueSize);
// Asks for a value; true when ended with OK, which stores the edited value into Value. A text
// that does not give a value keeps the dialog open.
bool InputValueDialog(const char* Title, const char* Prompt, const char* Format, int32_t MaxLength, uint8_t ValueSize,
                      void* Value);

// Between units of work: 0 go on, -1 a modal run was ended (CheckUserBreak), 1 stop. After Esc
// the progress ends and Question (nullptr: "Break process?") is asked with No as the default;
// only Yes stops.
int ConfirmBreak(const char* Question);

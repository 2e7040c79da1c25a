// The question for a name: of a file to copy into a volume, of a new folder.
#pragma once

#include <cstdint>

class TDialog;

constexpr int32_t AskedNameMax = 259;

// The dialog, not run; nullptr when it cannot be made. Prompt and Note are kept, not copied.
TDialog* BuildNameDialog(const char* Title, const char* Prompt, const char* Note);
// Name holds AskedNameMax + 1 bytes and is edited in place. True when the user gave a name
// and confirmed it: an empty name counts as no answer.
bool AskNameDialog(const char* Title, const char* Prompt, const char* Note, char* Name);

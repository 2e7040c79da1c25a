// A file chosen in the file dialog and then confirmed: the prompt with the chosen name asks
// OK or Cancel, and Cancel goes back to the file dialog with that name.
#pragma once

#include <cstdint>

class TView;

// Path (PathBufferSize bytes) is the preset name and, when a file was chosen and confirmed,
// the chosen one: it is changed only then. Filters and Mode as FileDialog takes them.
bool ChooseFileConfirmed(TView* Owner, const char* Title, const char* Prompt, char* Path, const char* Filters,
                         uint32_t Mode);

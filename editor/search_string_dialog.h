// The Search string dialog: the pattern of the string search as text and as hex bytes side by
// side, kept in step, with the case, fixed-offset and 16-bit text options.
#pragma once

#include <cstdint>

#include "editor/pattern_search.h"

class TDialog;
class TView;

// The pattern as text (OEM, NUL-terminated), shown again by the next dialog.
extern char PatternText[kMaxPatternLength + 1];

// The dialog over Params, for patterns of at most MaxLength bytes (for tests).
TDialog* BuildSearchStringDialog(int32_t MaxLength, uint32_t SectorSize);
// Runs the dialog on Params; true when it ended with Ok and the pattern can be searched for (a
// pattern of one byte or more, two or more for 16-bit text, and a fixed offset that leaves
// room for it inside a sector of SectorSize bytes). After Cancel Params is as it was.
bool SearchStringDialog(TView* Owner, int32_t MaxLength, uint32_t SectorSize, TSearchParams& Params);

// Field editing of template lines (the operations are TObjectEditor's).
#pragma once

#include <cstdint>

// A field's format reduced to its one conversion for editing: what comes before the first '%'
// goes, so do the width digits (those of a left-justified conversion stay, as they pad the
// text), a size letter stays before a conversion letter, and the text ends after that letter:
// "%10lu" gives "%lu", "%-8c" stays. Reduced holds Room bytes.
void ReduceFieldFormat(const char* Format, char* Reduced, int32_t Room);

// Saving records (the operations are TObjectEditor's).
#pragma once

#include "editor/object_ref.h"

class TObjectEditor;

// The disk sector the view's current record is written to: only a loaded record exactly one
// disk sector long that starts a sector can be; NoPosition otherwise.
TObjectPos WritableSectorOf(TObjectEditor& View);

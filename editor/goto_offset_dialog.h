// The Goto object offset dialog: a position inside the shown object as a sector and an offset
// in it, or as one byte offset from the object's start, the two kept in step; numbers in
// decimal or hexadecimal, a choice kept for the whole run.
#pragma once

#include <cstdint>

#include "editor/number_base.h"
#include "editor/object_ref.h"

class TDialog;
class TView;

// The dialog for an object of Sectors sectors of SectorSize bytes (for tests).
TDialog* BuildGotoOffsetDialog(uint32_t Sectors, uint32_t SectorSize);
// Runs the dialog from Unit and Offset of Ref; true on Ok with them set to the chosen position.
bool GotoOffsetDialog(TView* Owner, TObjectRef& Ref, uint32_t& Unit, uint32_t& Offset);

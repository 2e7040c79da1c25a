#pragma once

#include "host/bios/input.h"
#include "host/console/input_atoms.h"
#include "host/machine_description.h"

namespace host {

// The int 33h mouse driver: reset (0), show (1) and hide (2) with the driver's hide counter,
// state (3), position (4) and the user event handler (0Ch: CX = mask, ES:DX = a real-mode
// address, called with AX = condition mask, BX = buttons, CX/DX = pixels, SI/DI = 0).
// Positions are cells; the driver reports cell * 8 pixels.
//
// Mouse atoms are applied at interrupt points, and the handler runs there. While the program
// reads the mouse (the driver was reset, and either no handler was given, so it polls
// function 3, or one with a mask), each applied change is held until it has been sampled
// (the handler ran or function 3 answered) and the program has been round its event loop:
// interactively one more int 16h 01h poll and 30 ms of wall time, headless three no-key
// polls. A press at another cell is applied as a move first, so the program sees the press
// where it happened. Consecutive moves are coalesced.
void InstallMouse(TMouseProfile profile, const TScreenDescription& screen, bool headless);

void QueueMouseAtom(const TMouseAtom& atom);

// A queued atom or a change still held.
bool MousePending();

TMousePointer CurrentMousePointer();

}  // namespace host

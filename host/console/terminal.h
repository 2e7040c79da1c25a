#pragma once

#include <cstdint>

#include "host/machine_description.h"

namespace host {

// The real terminal of an interactive run. Everything below does nothing unless StartTerminal
// took a terminal; headless runs and runs whose output is no terminal never take one.

// The screen size of a run that gives none (Screen.Columns == 0 after the options: neither
// --size nor size=): the terminal's size at start-up, cut to what the virtual PC shows
// (FitScreenSize); the default size for headless runs or when stdout is no terminal. The
// size is read once: the virtual
// screen does not follow later resizes (they are drawn clipped).
void ChooseScreenSize(TScreenDescription& screen, bool headless);

// Takes the terminal: raw mode (cfmakeraw) on InFd, and on OutFd the alternate screen, mouse
// reporting (1000h, 1002h, 1006h), bracketed paste and modifyOtherKeys. Registers the restore
// in the exit chain and in the crash slots, and an interrupt source that reads the terminal's
// input without blocking into the keyboard decoder (host/input.h FeedTerminalInput) and draws
// the screen: at most every 10 ms while the program runs, and within 1 ms once it polls int 16h
// with nothing pending; the first frame waits for that, so that the blank screen of before the
// program's start-up is never drawn. A program that only waits (it spins on an empty keyboard,
// 64 polls within 1 ms, with nothing left for it and no change on the screen) sleeps in poll()
// until input comes or the next timer tick is due; after a tick that brought nothing, three
// such polls put it back to sleep. The end of the input (end of file, no descriptor) ends the
// run as SIGHUP does. False, with nothing done, when OutFd is no terminal.
bool StartTerminal(int inFd, int outFd);
// Puts the terminal back as StartTerminal found it; safe to call twice.
void StopTerminal();
bool TerminalActive();

// Brings the terminal up to date with text memory and the BIOS cursor now: one write, or none
// when nothing changed.
void PresentScreen();

// Draws what changed, then waits up to TimeoutMs for terminal input, which goes to the
// decoder. True when input came. For a program that has nothing to do until the user acts.
bool WaitForTerminalInput(int timeoutMs);

// The reset sequence StopTerminal writes (also the crash output): attributes, cursor style
// and visibility, modifyOtherKeys, bracketed paste and mouse reporting off, the main screen.
extern const char kTerminalResetSequence[];

}  // namespace host

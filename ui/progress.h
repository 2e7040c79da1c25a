// Progress of long operations: a text shown in a small "Please, wait..." window that is not
// modal, opened only once the operation has lasted a little and repainted at most every few
// ticks however often the text changes; and the look for Esc between units of work.
#pragma once

#include <cstdint>

class TDialog;
class TFormatArgs;
class TStaticText;

// The longest progress text.
constexpr int32_t ProgressTextMax = 2047;
// Ticks before the window opens, and between two repaints.
constexpr uint32_t ProgressTicks = 2;
// The events CheckUserBreak looks at in one call, at most.
constexpr int32_t UserBreakEvents = 64;
// The kinds it takes: mouse, keys and the end of a modal run. Commands and notifications stay
// queued for the views that wait for them.
constexpr uint16_t UserBreakMask = 0x043F;

// The current text: lines end at CR, a line beginning with 03h is centred.
extern char ProgressText[ProgressTextMax + 1];
// An operation has shown progress and not ended it.
extern bool ProgressActive;
// The window has been opened (also when it could not be made: repaints then do nothing).
extern bool ProgressWindowOpen;
// The BIOS tick at the start of progress or at the last repaint.
extern uint32_t ProgressStamp;
extern TDialog* ProgressDialog;
extern TStaticText* ProgressTextView;

// Sets the progress text (Format filled from Args; with Args nullptr taken as it stands). The
// first call starts progress and shows nothing yet; a later one opens the window and repaints
// when the time has come. Format nullptr ends progress and closes the window.
void ShowProgress(const char* Format, const TFormatArgs* Args);
// ShowProgress, then the window opened at once when it is not open, and repainted.
void ShowProgressNow(const char* Format, const TFormatArgs* Args);
// Repaints the text when the time has come; with OpenNow a window that is not open yet is
// opened at once.
void RefreshProgress(bool OpenNow);
// Looks through what input is waiting, without waiting: 1 when Esc was pressed, -1 when a
// modal run was ended, 0 otherwise; either of the first two ends progress. Other input is
// dropped.
int CheckUserBreak();

// The status line: a one-line message written straight onto the bottom screen row, left of
// the columns kept for the free-memory indicator, flushed at once; it goes by itself some
// ticks later (the program's idle work calls ExpireStatusMessage). Disk errors are reported
// this way sector by sector.
#pragma once

#include <cstdint>

class TFormatArgs;

// The longest message; the buffer holds a blank before it and the NUL after it.
constexpr int32_t StatusMessageMax = 131;
// Columns at the right end of the bottom row that a message never writes.
constexpr int32_t StatusIndicatorColumns = 10;
// BIOS ticks a message stays (about 2 seconds).
constexpr uint32_t StatusMessageTicks = 36;
// The characters keep each cell's background and are drawn in colour 0.
constexpr uint32_t StatusMessageAttr = 0x100;

// The message shown: a blank, then the text; empty when none. The main window's hint line
// reads it.
extern char StatusMessageText[1 + StatusMessageMax + 1];
// Where the message was written: column 0 of the last screen row.
extern int16_t StatusColumn;
extern int16_t StatusRow;
// The BIOS tick at which the message was shown or shown again.
extern uint32_t StatusStamp;
// A message is on screen.
extern bool StatusShown;

// Shows Text (at most StatusMessageMax characters), or with nullptr clears the line. The same
// text shown again only starts its time anew. An active progress shows its window first.
void ShowStatusMessage(const char* Text);
// Format filled from Args, cut to StatusMessageMax characters.
void ShowStatusMessageFmt(const char* Format, const TFormatArgs& Args);
// Clears a message whose time is up (or when the tick counter went back); true when a
// message was showing on entry, whether it went or not.
bool ExpireStatusMessage();

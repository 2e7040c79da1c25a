// Between the screen's own files.
#pragma once

// Forgets open updates and a pending flush rectangle (video start and stop).
void ResetScreenUpdates();

#include "platform/screen/screen_rect.h"

// The primitives do not clip: false (and an assertion in debug builds) for a non-empty
// rectangle that leaves the screen; false too when there is no screen buffer.
bool ScreenRectUsable(const TCellRect& Rect);

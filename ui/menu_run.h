// Running a menu: a modal loop of its own over the bar (or first box) and the boxes opened
// from it, until an item is chosen or the menu is left.
#pragma once

#include <cstdint>

#include "platform/input/events.h"
#include "platform/screen/screen_rect.h"
#include "ui/menu.h"

class TView;

// Ticks a pointer rests inside a box before the submenu under it opens.
constexpr uint32_t SubmenuOpenDelay = 8;

// Runs Menu: as a bar over Bounds (screen coordinates) whose items the Owner window
// repaints, or as a box opened at Bounds. Event is the first event (Kind 0 or a release:
// none). Returns the chosen command, or 0; the caller queues it. A press or release outside
// every level ends the menu and is queued again for the views below.
uint32_t RunMenu(const TCellRect& Bounds, TMenu* Menu, bool IsBar, TView* Owner, TEventRecord& Event);
// A box at Point of Owner (nullptr: a screen point).
uint32_t RunPopupMenu(TView* Owner, TCellPoint Point, TMenu* Menu);
// One level's answer to an event: the command chosen, or 0. An event the level used has
// Kind 0 afterwards.
uint32_t HandleMenuLevel(int32_t Level, TMenu* Menu, const TCellRect& Rect, bool IsBar, TEventRecord& Event);

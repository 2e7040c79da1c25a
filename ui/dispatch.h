// Messages between views: queued for a later turn of the event loop, or delivered at once
// through the receiver's router. Also the bookkeeping that lets a view dispose of itself
// while its own handler runs.
#pragma once

#include <cstdint>

#include "platform/input/events.h"

class TView;

// Appends {Kind, Command, Info, Target nil} to the event queue; always true. Receiver is not
// used: the event finds its way through the routing.
bool QueueMessage(TView* Receiver, uint32_t Kind, uint32_t Command, uintptr_t Info);
// Builds {Kind, Target nil, Command, Info} and routes it through the receiver at once
// (nullptr: the main view). 0 when there is no receiver or nobody consumed the event, else
// the event's Info as the consuming handler left it.
uintptr_t DeliverMessage(TView* Receiver, uint32_t Kind, uint32_t Command, uintptr_t Info);

// The routing of one event through View, counted so that views disposed of meanwhile are
// freed only once the outermost routing has unwound. Event loops route through this.
void RouteEvent(TView* View, TEventRecord& Event);
// Routings under way.
extern int32_t RoutingDepth;
// Frees the views DisposeView kept back (RouteEvent calls it when the outermost routing ends).
void FreeDisposedViews();

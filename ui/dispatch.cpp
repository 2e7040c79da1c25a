// The event router of views and the delivery of messages between them.
#include "ui/dispatch.h"

#include "ui/desktop.h"
#include "ui/view.h"

int32_t RoutingDepth = 0;

namespace {

constexpr uint32_t ekFocusedKinds = ekKeyDown | ekKeyUp | ekCommand | ekEndModal;

// Offers a copy of Event of kind CopyKind to each child that asks for it, from the front,
// until one consumes it; true when one did.
bool OfferToChildren(TView& View, const TEventRecord& Event, uint32_t CopyKind) {
  TEventRecord Copy = Event;
  Copy.Kind = CopyKind;
  for (int32_t I = 0; I < View.ChildCount && Copy.Kind != ekNone; ++I) {
    TView* Child = View.Children[I];
    if ((Child->EventMask & CopyKind) != 0) Child->HandleEvent(Copy);
  }
  return Copy.Kind == ekNone;
}

// The first exposed child from the front whose extent holds the screen cell.
TView* ChildUnder(const TView& View, TCellPoint Cell) {
  for (int32_t I = 0; I < View.ChildCount; ++I) {
    TView* Child = View.Children[I];
    if (Child->IsExposed() && Child->GetExtent().Contains(Child->GlobalToLocal(Cell))) return Child;
  }
  return nullptr;
}

}  // namespace

void TView::DispatchEvent(TEventRecord& Event) {
  const uint32_t Kind = Event.Kind;
  if ((Kind & ekMouseKinds) != 0) {
    // The first view under the pointer takes a mouse event; a press focuses the innermost
    // selectable view there.
    TView* Child = ChildUnder(*this, {Event.Mouse.X, Event.Mouse.Y});
    if (Child != nullptr) {
      if (Kind == ekMouseDown && (Child->SelectOptions & soSelectable) == 0) Focus();
      Child->DispatchEvent(Event);
      MarkHandled(Event);
      return;
    }
    if (Kind == ekMouseDown) Focus();
    if ((EventMask & Kind) != 0) HandleEvent(Event);
    return;
  }

  if ((Kind & ekFocusedKinds) != 0) {
    // Pasted text is the focused view's: no hot letter, hot key or late key takes it.
    const bool Phases = Kind == ekKeyDown && !Event.Pasted();
    if (Phases && OfferToChildren(*this, Event, ekKeyPreview)) {
      MarkHandled(Event);
      return;
    }
    if (Current != nullptr) Current->DispatchEvent(Event);
    if (Event.Kind != ekNone && (EventMask & Event.Kind) != 0) HandleEvent(Event);
    if (Phases && Event.Kind == ekKeyDown) {
      bool Taken = OfferToChildren(*this, Event, ekKeyLate);
      if (!Taken && (EventMask & ekKeyLate) != 0) {
        TEventRecord Copy = Event;
        Copy.Kind = ekKeyLate;
        HandleEvent(Copy);
        Taken = Copy.Kind == ekNone;
      }
      if (Taken) MarkHandled(Event);
    }
    return;
  }

  if (Kind == ekNotify) {
    for (int32_t I = 0; I < ChildCount && Event.Kind != ekNone; ++I) {
      if (Children[I]->IsExposed()) Children[I]->DispatchEvent(Event);
    }
    if (Event.Kind != ekNone && (EventMask & ekNotify) != 0) HandleEvent(Event);
  }
}

bool QueueMessage(TView*, uint32_t Kind, uint32_t Command, uintptr_t Info) {
  PostEvent(Kind, Command, Info);
  return true;
}

uintptr_t DeliverMessage(TView* Receiver, uint32_t Kind, uint32_t Command, uintptr_t Info) {
  TView* View = Receiver != nullptr ? Receiver : GetMainView();
  if (View == nullptr) return 0;
  TEventRecord Event{};
  Event.Kind = Kind;
  Event.Message = {Command, Info};
  RouteEvent(View, Event);
  return Event.Kind != ekNone ? 0 : Event.Message.Info;
}

void RouteEvent(TView* View, TEventRecord& Event) {
  ++RoutingDepth;
  View->DispatchEvent(Event);
  if (--RoutingDepth == 0) FreeDisposedViews();
}

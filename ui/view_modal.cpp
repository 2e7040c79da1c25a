// Modal runs, the event helpers of views, and the disposal of views.
#include "platform/input/mouse.h"
#include "ui/dispatch.h"
#include "ui/view.h"

namespace {

// Views disposed of while an event was being routed: freed when the routing has unwound.
TView* PendingDisposals = nullptr;

// Keeps a view from being linked twice, which would bend the chain into a loop and free the view
// twice.
bool PendingDisposal(const TView* View) {
  for (const TView* V = PendingDisposals; V != nullptr; V = V->NextDisposed) {
    if (V == View) return true;
  }
  return false;
}

}  // namespace

uint32_t TView::Execute() {
  for (;;) {
    TEventRecord Event;
    WaitEvent(Event);
    PreviewEvent(Event);
    // Tested before routing, so the view's own ekEndModal never reaches its handlers.
    if (Event.Kind == ekEndModal && (Event.Target == this || Event.Target == nullptr)) return Event.Message.Command;
    // Every other event, other views' ekEndModal included, is routed.
    if (Event.Kind != ekNone) RouteEvent(this, Event);
  }
}

uint32_t TView::ExecModal(TView* View) {
  if (View == nullptr) return cmdCancel;
  // Null when View is already current: there is then no other child to return to.
  TView* Remembered = Current != View ? Current : nullptr;
  const bool RememberedModal = Remembered != nullptr && Remembered->HasState(vsModal);
  // An outer modal child gives up vsModal for the length of the nested run and gets it back at the
  // end.
  if (RememberedModal) Remembered->SetState(vsModal, false);
  View->SetState(vsModal, true);

  TView* OldOwner = View->Owner;
  const bool Moved = OldOwner != this;
  uint32_t Result = cmdCancel;
  if (Moved) {
    if (OldOwner != nullptr) OldOwner->Delete(View);
    // If the insertion fails, the loop is never entered and the result stays cmdCancel.
    if (Insert(View) != nullptr) {
      Result = View->Execute();
      Delete(View);
    }
    if (OldOwner != nullptr) OldOwner->Insert(View);
  } else {
    View->Select();
    Result = View->Execute();
  }

  View->SetState(vsModal, false);
  if (Remembered != nullptr && Remembered->Owner == this) {
    SetCurrent(Remembered);
    if (RememberedModal) Remembered->SetState(vsModal, true);
  }
  return Result;
}

void TView::WaitEvent(TEventRecord& Event) { FetchEvent(Event, uint16_t(ekAnyKind), true); }

bool TView::NextMouseEvent(TEventRecord& Event, uint32_t Mask) {
  if (MouseButtons == 0) return false;
  // ekMouseUp is fetched whatever the Mask, so a release ends the wait even if the caller did not
  // ask for it.
  FetchEvent(Event, uint16_t(Mask | ekMouseUp), true);
  return (Event.Kind & Mask) != 0 || MouseButtons == 0;
}

void TView::MarkHandled(TEventRecord& Event) {
  // Clearing the whole record drops its kind and message; Target then tells which view took the
  // event.
  Event = TEventRecord{};
  Event.Target = this;
}

void TView::QueueToSelf(uint32_t Kind, uint32_t Command, uintptr_t Info) {
  TEventRecord Event{};
  Event.Kind = Kind;
  Event.Target = this;
  Event.Message = {Command, Info};
  PutEvent(Event);
}

void TView::DeliverToOwner(uint32_t Kind, uint32_t Command, uintptr_t Info) {
  if (Owner != nullptr) DeliverMessage(Owner, Kind, Command, Info);
}

void DisposeView(TView* View) {
  if (View == nullptr || PendingDisposal(View)) return;
  if (View->Owner != nullptr) View->Owner->Delete(View);
  // Handlers further up the stack may still be running inside the view. It leaves its owner at
  // once, but its memory stays until FreeDisposedViews.
  if (RoutingDepth > 0) {
    View->NextDisposed = PendingDisposals;
    PendingDisposals = View;
    return;
  }
  delete View;
}

// Called by RouteEvent once the outermost routing has returned.
void FreeDisposedViews() {
  while (PendingDisposals != nullptr) {
    TView* View = PendingDisposals;
    // The link lives in the view itself, so the head must move on before the delete.
    PendingDisposals = View->NextDisposed;
    delete View;
  }
}

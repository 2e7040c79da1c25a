/*
 * Lets the mouse resize the aligned sibling next to the bar. A press starts a loop that reads
 * mouse events until the button is released, and each event relocates the neighbour, whose owner
 * then lays out the other aligned views, the bar included.
 */
#include "ui/splitter.h"

#include "ui/draw_region.h"

bool TSplitter::Init(const TCellRect& Bounds, int32_t AlignMode) {
  if (!TView::Init(Bounds)) return false;
  EventMask = ekMouseDown;
  Align = AlignMode;
  return true;
}

void TSplitter::Draw(TDrawRegion& Region) {
  Region.Colour = SplitterAttr;
  Region.FillRect(GetExtent(), SplitterAttr >> 4);
}

TView* TSplitter::Neighbour() const {
  if (Owner == nullptr) return nullptr;
  TView* Next = Owner->ChildAt(Owner->IndexOf(this) + 1);
  return Next != nullptr && Next->Align == Align ? Next : nullptr;
}

void TSplitter::HandleEvent(TEventRecord& Event) {
  if (Event.Kind != ekMouseDown) return;
  TView* Panel = Neighbour();
  // Only the four edge modes have an edge to drag; the press stays unhandled for others.
  if (Panel == nullptr || Align < laTop || Align > laRight) return;
  const TCellPoint Start = {Event.Mouse.X, Event.Mouse.Y};
  const TCellRect Pressed = Panel->GetBounds();
  TEventRecord Move{};
  while (NextMouseEvent(Move, ekMouseMove)) {
    if ((Move.Kind & ekMouseKinds) == 0) continue;
    const int32_t Rows = Move.Mouse.Y - Start.Y, Cols = Move.Mouse.X - Start.X;
    // Starts from the bounds at the press each time, so offsets do not add up: an edge at 10
    // dragged by 3 and then 5 columns ends at 15, not 18.
    TCellRect Bounds = Pressed;
    switch (Align) {
      case laTop: Bounds.B.Y += Rows; break;
      case laBottom: Bounds.A.Y += Rows; break;
      case laLeft: Bounds.B.X += Cols; break;
      default: Bounds.A.X += Cols; break;  // laRight
    }
    Panel->Relocate(Bounds);
    // Tested after the move, so the release position counts as well.
    if (Move.Kind == ekMouseUp) break;
  }
  MarkHandled(Event);
}

// Moving and resizing a view interactively, by the mouse or by the keys.
#include "ui/view.h"

#include "platform/input/keys.h"

namespace {

int32_t Clamp(int32_t Value, int32_t Low, int32_t High) { return Value < Low ? Low : (Value > High ? High : Value); }

// A width or height within [Min, Max], corrected by moving the edge that is not fixed.
void LimitSpan(int32_t& Low, int32_t& High, int32_t Min, int32_t Max, bool KeepLow) {
  // With limits 5 to 20, a span from 18 to 20 is too narrow: it becomes 18 to 23 when the low edge
  // is kept and 15 to 20 otherwise.
  const int32_t Span = Clamp(High - Low, Min, Max);
  if (KeepLow) {
    High = Low + Span;
  } else {
    Low = High - Span;
  }
}

}  // namespace

void TView::DragView(const TEventRecord& Event, uint8_t Mode, const TCellRect& Limits, TCellPoint MinSize,
                     TCellPoint MaxSize) {
  // The kind asked for must also be in the view's DragMode; dmDefault holds no kind, so such a
  // view does not move.
  if ((Mode & DragMode & dmKinds) == 0) return;
  SetState(vsDragging, true);

  const TCellPoint OwnerOrigin = Owner != nullptr ? Owner->LocalToGlobal({0, 0}) : TCellPoint{0, 0};
  // Limits are in the owner's coordinates but the pointer is in screen coordinates, so they are
  // shifted before the two are compared.
  const TCellRect ScreenLimits = {{Limits.A.X + OwnerOrigin.X, Limits.A.Y + OwnerOrigin.Y},
                                  {Limits.B.X + OwnerOrigin.X, Limits.B.Y + OwnerOrigin.Y}};
  const bool ByMouse = Event.Kind == ekMouseDown || Event.Kind == ekMouseMove;
  const bool Moving = (Mode & dmMove) != 0;
  const TCellRect Start = GetBounds();
  // The keys drive a virtual pointer that starts at the origin (move) or the size (resize).
  TCellPoint StartPointer;
  if (ByMouse) {
    StartPointer = {Event.Mouse.X, Event.Mouse.Y};
  } else if (Moving) {
    StartPointer = {Start.A.X + OwnerOrigin.X, Start.A.Y + OwnerOrigin.Y};
  } else {
    // A resize uses only the distance from the starting pointer, so the size serves as well as any
    // other point.
    StartPointer = Size;
  }
  TCellPoint Pointer = StartPointer;
  TCellRect Reached = Start;
  // Keys stay in the mask during a mouse drag so that Esc can end it. A drag by keys does not ask
  // for mouse events.
  const uint16_t Mask = uint16_t(ekKeyDown | (ByMouse ? ekMouseUp | ekMouseMove : 0));

  bool Finished = false;
  for (;;) {
    TEventRecord Next;
    FetchEvent(Next, Mask, true);
    if (Next.Kind == ekKeyDown) {
      const uint8_t Scan = Next.Key.ScanCode;
      // Finished stays false here, so the closing Relocate is skipped.
      if (Scan == scEsc) break;
      if (ByMouse) continue;
      if (Scan == scEnter) {
        Finished = true;
        break;
      }
      if (Scan == scLeft) {
        --Pointer.X;
      } else if (Scan == scRight) {
        ++Pointer.X;
      } else if (Scan == scUp) {
        --Pointer.Y;
      } else if (Scan == scDown) {
        ++Pointer.Y;
      } else {
        continue;
      }
    } else if (Next.Kind == ekMouseMove || Next.Kind == ekMouseUp) {
      // The release carries a position too, so it is applied as the last step before the loop
      // ends.
      Pointer = {Next.Mouse.X, Next.Mouse.Y};
      Finished = Next.Kind == ekMouseUp;
    } else {
      continue;
    }

    if (Moving) {
      // The pointer is limited, not the whole view, so part of the view may pass the edge. B is
      // exclusive: a limit of 80 lets the pointer reach 79. Since Pointer itself is corrected,
      // extra key presses at the edge do not add up.
      Pointer.X = Clamp(Pointer.X, ScreenLimits.A.X, ScreenLimits.B.X - 1);
      Pointer.Y = Clamp(Pointer.Y, ScreenLimits.A.Y, ScreenLimits.B.Y - 1);
      // Each step starts again from the first bounds and the total distance, so earlier
      // corrections do not build up.
      Reached = Start;
      Reached.Move(Pointer.X - StartPointer.X, Pointer.Y - StartPointer.Y);
      if (!Reached.Equals(GetBounds())) MoveTo(Reached.A.X, Reached.A.Y);
    } else {
      const int32_t DX = Pointer.X - StartPointer.X;
      const int32_t DY = Pointer.Y - StartPointer.Y;
      Reached = Start;
      // Edges not marked as kept follow the pointer. With dmResizeBottomRight, one press of Right
      // moves only B.X by 1.
      if ((Mode & dmKeepLeft) == 0) Reached.A.X += DX;
      if ((Mode & dmKeepRight) == 0) Reached.B.X += DX;
      if ((Mode & dmKeepTop) == 0) Reached.A.Y += DY;
      if ((Mode & dmKeepBottom) == 0) Reached.B.Y += DY;
      LimitSpan(Reached.A.X, Reached.B.X, MinSize.X, MaxSize.X, (Mode & dmKeepLeft) != 0);
      LimitSpan(Reached.A.Y, Reached.B.Y, MinSize.Y, MaxSize.Y, (Mode & dmKeepTop) != 0);
      Relocate(Reached);
    }
    if (Finished) break;
  }

  SetState(vsDragging, false);
  // A finished resize is applied once more with vsDragging already off; a move ends with its last
  // MoveTo.
  if (Finished && !Moving) Relocate(Reached);
}

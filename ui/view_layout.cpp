// Layout: the client area, aligned children, centring, and bounds changes.
#include "ui/view.h"

// Works in the view's own coordinates. A frame takes one cell on each side and already holds the
// title, so voTitleRow counts only without voFrame; the menu row comes on top of either. A 40 by
// 20 view with frame and menu row yields (1,2)-(39,19).
TCellRect TView::FrameArea() const {
  TCellRect Area = GetExtent();
  if ((Options & voFrame) != 0) {
    Area.Grow(-1, -1);
  } else if ((Options & voTitleRow) != 0) {
    Area.A.Y += 1;
  }
  if ((Options & voMenuRow) != 0) Area.A.Y += 1;
  return Area;
}

// Reads where the aligned children stand now, not where a layout would put them. An edge only ever
// moves inward, so the visiting order does not matter: top strips ending at rows 2 and 3 give row
// 3 either way.
void TView::GetClientRect(TCellRect& Rect) {
  Rect = FrameArea();
  for (int32_t I = 0; I < ChildCount; ++I) {
    const TView* Child = Children[I];
    if (!Child->HasState(vsVisible)) continue;
    const TCellRect Bounds = Child->GetBounds();
    switch (Child->Align) {
      case laTop:
        if (Bounds.B.Y > Rect.A.Y) Rect.A.Y = Bounds.B.Y;
        break;
      case laBottom:
        if (Bounds.A.Y < Rect.B.Y) Rect.B.Y = Bounds.A.Y;
        break;
      case laLeft:
        if (Bounds.B.X > Rect.A.X) Rect.A.X = Bounds.B.X;
        break;
      case laRight:
        if (Bounds.A.X < Rect.B.X) Rect.B.X = Bounds.A.X;
        break;
      default: break;  // laNone and laFill cut nothing
    }
  }
}

// The room the child at Index is laid out in: the frame area less the strips of visible children
// behind it, which AlignChildren serves first. The walk must keep that order, because each strip
// simply overwrites the edge left by the one before.
void TView::GetLayoutRect(int32_t Index, TCellRect& Rect) {
  Rect = FrameArea();
  if (Index < 0) return;  // the frame area alone
  for (int32_t I = ChildCount - 1; I > Index; --I) {
    const TView* Child = Children[I];
    if (!Child->HasState(vsVisible)) continue;
    const TCellRect Bounds = Child->GetBounds();
    switch (Child->Align) {
      case laTop: Rect.A.Y = Bounds.B.Y; break;
      case laBottom: Rect.B.Y = Bounds.A.Y; break;
      case laLeft: Rect.A.X = Bounds.B.X; break;
      case laRight: Rect.B.X = Bounds.A.X; break;
      default: break;
    }
  }
}

// The bounds go first, since AlignChildren measures the new extent.
void TView::SetBoundsAndRealign(const TCellRect& Bounds) {
  SetBounds(Bounds);
  AlignChildren();
}

// From the back (the earliest inserted) to the front: each aligned child takes its strip of
// the running area; the fill child takes what is left without consuming it.
void TView::AlignChildren() {
  TCellRect Area = FrameArea();
  for (int32_t I = ChildCount - 1; I >= 0; --I) {
    TView* Child = Children[I];
    // The range test relies on laTop to laFill being consecutive values. Hidden children get no
    // strip and leave no gap.
    if (!Child->HasState(vsVisible) || Child->Align < laTop || Child->Align > laFill) continue;
    // A strip spans the whole running area crosswise, so earlier children win the corners. In an
    // 80 by 25 area, a top and a bottom row and then a left strip of 20 leave (20,1)-(80,24) to
    // the fill child.
    TCellRect Bounds = Area;
    switch (Child->Align) {
      case laTop:
        Bounds.B.Y = Area.A.Y + Child->Size.Y;
        Area.A.Y = Bounds.B.Y;
        break;
      case laBottom:
        Bounds.A.Y = Area.B.Y - Child->Size.Y;
        Area.B.Y = Bounds.A.Y;
        break;
      case laLeft:
        Bounds.B.X = Area.A.X + Child->Size.X;
        Area.A.X = Bounds.B.X;
        break;
      case laRight:
        Bounds.A.X = Area.B.X - Child->Size.X;
        Area.B.X = Bounds.A.X;
        break;
      default: break;  // laFill
    }
    // Recurses, so a new size reaches the whole subtree.
    Child->SetBoundsAndRealign(Bounds);
  }
}

void TView::CentreChild(TView* Child) {
  const TCellRect Area = FrameArea();
  TCellPoint At = Child->Origin;
  // The added 1 puts an odd spare cell before the child: 21 columns in 0 to 80 start at (81 - 21)
  // / 2 = 30, with 29 free on the right.
  if ((Child->SelectOptions & soCentreX) != 0) At.X = (Area.A.X + Area.B.X + 1 - Child->Size.X) / 2;
  if ((Child->SelectOptions & soCentreY) != 0) At.Y = (Area.A.Y + Area.B.Y + 1 - Child->Size.Y) / 2;
  Child->SetBounds({At, {At.X + Child->Size.X, At.Y + Child->Size.Y}});
}

void TView::Relocate(const TCellRect& Bounds) {
  TCellPoint Min, Max;
  GetSizeLimits(Min, Max);
  TCellRect Limited = Bounds;
  const int32_t Width = Limited.B.X - Limited.A.X;
  const int32_t Height = Limited.B.Y - Limited.A.Y;
  // Limits move only the right and bottom edges: columns 10 to 15 with a minimum of 18 become 10
  // to 28.
  if (Width < Min.X) Limited.B.X = Limited.A.X + Min.X;
  if (Width > Max.X) Limited.B.X = Limited.A.X + Max.X;
  if (Height < Min.Y) Limited.B.Y = Limited.A.Y + Min.Y;
  if (Height > Max.Y) Limited.B.Y = Limited.A.Y + Max.Y;
  if (Limited.Equals(GetBounds())) return;
  // An exposed view goes through its owner, which also repaints and lays out aligned siblings
  // again.
  if (Owner != nullptr && IsExposed()) {
    Owner->RelocateChild(this, Limited);
  } else {
    SetBoundsAndRealign(Limited);
  }
}

void TView::MoveTo(int32_t X, int32_t Y) {
  if (Owner == nullptr) {
    SetBounds({{X, Y}, {X + Size.X, Y + Size.Y}});
    return;
  }
  Owner->MoveChild(this, X, Y);
}

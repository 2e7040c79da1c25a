// Changes that move cells: z-order changes, moving and resizing children, and scrolling part
// of a view. Areas that are fully visible are copied on screen; only what is new is painted.
#include <cstring>

#include "ui/view_paint.h"

namespace {

// A copy on screen from Source to Dest is exact only when every cell of both is this view's
// and unshadowed.
bool CopyableOnScreen(const TDrawRegion& Region, const TCellRect& Source, const TCellRect& Dest) {
  if (!Region.ShowsWhole(Source) || !Region.ShowsWhole(Dest)) return false;
  for (int32_t I = 0; I < Region.ShadowCount; ++I) {
    if (RectsMeet(Region.Shadows[I], Source) || RectsMeet(Region.Shadows[I], Dest)) return false;
  }
  return true;
}

bool SameSize(const TCellRect& A, const TCellRect& B) {
  return A.B.X - A.A.X == B.B.X - B.A.X && A.B.Y - A.A.Y == B.B.Y - B.A.Y;
}

}  // namespace

void TView::BringToFront() {
  if (Owner != nullptr) Owner->MoveChildTo(this, 0);
}

void TView::MoveChildTo(TView* Child, int32_t Index) {
  const int32_t From = IndexOf(Child);
  if (From < 0 || Index < 0) return;
  if (Index >= ChildCount) Index = ChildCount - 1;
  if (Index == From) return;
  if (Index < From) {
    std::memmove(Children + Index + 1, Children + Index, size_t(From - Index) * sizeof(TView*));
  } else {
    std::memmove(Children + From, Children + From + 1, size_t(Index - From) * sizeof(TView*));
  }
  Children[Index] = Child;
  if (!Child->IsExposed()) return;
  if (Index < From) {
    // Toward the front: the child now covers some of its siblings, its shadow falls on them.
    Child->RedrawAll();
    DarkenShadow(Child);
    return;
  }
  // Toward the back: the siblings now in front of it show where they overlap it.
  TDrawRegion* Region = OpenRegion(BoundsWithShadow(*Child));
  if (Region == nullptr) return;
  PaintChildren(*Region, 0);
  ReleaseDrawRegion(Region);
}

void TView::MoveChild(TView* Child, int32_t X, int32_t Y) {
  const int32_t Index = IndexOf(Child);
  if (Index < 0) return;
  const TCellRect Old = Child->GetBounds();
  const TCellRect New = {{X, Y}, {X + Child->Size.X, Y + Child->Size.Y}};
  if (Old.Equals(New)) return;
  // The region spans the old and the new place, shadows included.
  TCellRect Area = BoundsWithShadow(*Child);
  Child->SetBounds(New);
  Area.Union(BoundsWithShadow(*Child));
  Child->SetBounds(Old);
  TDrawRegion* Region = Child->IsExposed() ? OpenRegion(Area) : nullptr;
  if (Region == nullptr) {
    Child->SetBounds(New);
    return;
  }
  ExcludeChildren(*this, *Region, 0, Index);
  Region->BuildVisibleList();
  const TCellRect OldScreen = MovedRect(Old, Region->Origin.X, Region->Origin.Y);
  const TCellRect NewScreen = MovedRect(New, Region->Origin.X, Region->Origin.Y);
  const bool Copied = !Region->Clip.Empty() && CopyableOnScreen(*Region, OldScreen, NewScreen);
  if (Copied) {
    ScreenCopyRect(OldScreen, NewScreen.A.X, NewScreen.A.Y);
    const TCellPoint Cell = {TextCursorPos & 0xFF, TextCursorPos >> 8};
    if (TextCursorShown && OldScreen.Contains(Cell)) {
      MoveTextCursor({Cell.X + New.A.X - Old.A.X, Cell.Y + New.A.Y - Old.A.Y});
    } else if (TextCursorShown && NewScreen.Contains(Cell)) {
      HideTextCursor();  // the copy went over it
    }
  }
  Child->SetBounds(New);
  // The owner's surface where the child was, then the child (unless copied) and its shadow,
  // then the children behind it.
  PaintSurface(*Region);
  if (Copied) {
    ExcludeChild(*Child, *Region);
    PaintChildren(*Region, Index + 1);
  } else {
    PaintChildren(*Region, Index);
  }
  ReleaseDrawRegion(Region);
}

void TView::LimitAlignedEdge(TView* Child, TCellRect& Bounds) {
  const bool Vertical = Child->Align == laTop || Child->Align == laBottom;
  auto Along = [Vertical](TCellPoint P) { return Vertical ? P.Y : P.X; };
  // What the aligned children leave is the fill sibling's; it keeps its minimum size.
  TCellRect Area;
  GetLayoutRect(-1, Area);
  int32_t Room = Vertical ? Area.B.Y - Area.A.Y : Area.B.X - Area.A.X;
  int32_t FillMin = 0;
  for (int32_t I = 0; I < ChildCount; ++I) {
    TView* Sibling = Children[I];
    if (!Sibling->HasState(vsVisible)) continue;
    const bool SameAxis = Vertical ? (Sibling->Align == laTop || Sibling->Align == laBottom)
                                   : (Sibling->Align == laLeft || Sibling->Align == laRight);
    if (SameAxis) Room -= Along(Sibling->Size);
    if (Sibling->Align == laFill && Sibling != Child) {
      TCellPoint Min, Max;
      Sibling->GetSizeLimits(Min, Max);
      FillMin = Along(Min);
    }
  }
  const int32_t OldSize = Along(Child->Size);
  const int32_t Grow = Room - FillMin > 0 ? Room - FillMin : 0;
  int32_t NewSize = Vertical ? Bounds.B.Y - Bounds.A.Y : Bounds.B.X - Bounds.A.X;
  if (NewSize > OldSize + Grow) NewSize = OldSize + Grow;
  TCellPoint Min, Max;
  Child->GetSizeLimits(Min, Max);
  if (NewSize < Along(Min)) NewSize = Along(Min);
  // The edge away from the neighbours stays where the layout keeps it: a size limit applied
  // on the way here may have moved it (Relocate grows the right and bottom edges).
  const TCellRect Now = Child->GetBounds();
  switch (Child->Align) {
    case laTop: Bounds.A.Y = Now.A.Y; break;
    case laBottom: Bounds.B.Y = Now.B.Y; break;
    case laLeft: Bounds.A.X = Now.A.X; break;
    default: Bounds.B.X = Now.B.X; break;  // laRight
  }
  switch (Child->Align) {
    case laTop: Bounds.B.Y = Bounds.A.Y + NewSize; break;
    case laBottom: Bounds.A.Y = Bounds.B.Y - NewSize; break;
    case laLeft: Bounds.B.X = Bounds.A.X + NewSize; break;
    default: Bounds.A.X = Bounds.B.X - NewSize; break;  // laRight
  }
}

void TView::RelocateChild(TView* Child, const TCellRect& Bounds) {
  if (IndexOf(Child) < 0) return;
  TCellRect Target = Bounds;
  const bool Aligned = Child->Align >= laTop && Child->Align <= laRight;
  if (Aligned) LimitAlignedEdge(Child, Target);
  const TCellRect Old = Child->GetBounds();
  if (Target.Equals(Old)) return;
  if (SameSize(Old, Target)) {
    MoveChild(Child, Target.A.X, Target.A.Y);
    return;
  }
  // Everything that changes place is repainted: the old and new rectangles of the child and
  // of the aligned siblings laid out again.
  TCellRect Dirty = BoundsWithShadow(*Child);
  auto AddAligned = [&]() {
    for (int32_t I = 0; I < ChildCount; ++I) {
      if (Children[I]->Align != laNone) Dirty.Union(BoundsWithShadow(*Children[I]));
    }
  };
  if (Aligned) AddAligned();
  Child->SetBoundsAndRealign(Target);
  if (Aligned) {
    AlignChildren();
    AddAligned();
  }
  Dirty.Union(BoundsWithShadow(*Child));
  RedrawAllRect(Dirty);
}

void TView::ScrollRect(const TCellRect& Rect, TCellPoint From) {
  if (Rect.A.X == From.X && Rect.A.Y == From.Y) return;
  TDrawRegion* Region = BeginDraw(GetExtent());
  if (Region == nullptr) return;
  const TRegionMark Built = Region->Mark();
  TCellRect Visible;
  GetVisibleRect(Region, Visible);
  const TCellRect Target = Intersection(Rect, Visible);

  // What is shown at From moves to Rect.A: the source is the target moved by Offset, as far
  // as this view shows it; the rest of the target is new.
  const int32_t OffsetX = From.X - Rect.A.X;
  const int32_t OffsetY = From.Y - Rect.A.Y;
  const TCellRect Source = Intersection(MovedRect(Target, OffsetX, OffsetY), Visible);
  const TCellRect Dest = MovedRect(Source, -OffsetX, -OffsetY);
  const TCellRect SourceScreen = MovedRect(Source, Region->Origin.X, Region->Origin.Y);
  const TCellRect DestScreen = MovedRect(Dest, Region->Origin.X, Region->Origin.Y);

  auto PaintPart = [&](const TCellRect& Part) {
    Region->Clip = Intersection(MovedRect(Part, Region->Origin.X, Region->Origin.Y), Built.Clip);
    Region->BuildVisibleList();
    if (!Region->Clip.Empty()) Draw(*Region);
    Region->Restore(Built);
  };

  if (!Dest.Empty() && CopyableOnScreen(*Region, SourceScreen, DestScreen)) {
    ScreenCopyRect(SourceScreen, DestScreen.A.X, DestScreen.A.Y);
    TCellRect Strips[4];
    const int32_t Count = RectPiecesOutside(Target, Dest, Strips);
    for (int32_t I = 0; I < Count; ++I) PaintPart(Strips[I]);
  } else {
    PaintPart(Target);
  }
  // The cursor is placed against the view's whole visible list.
  Region->BuildVisibleList();
  EndDraw(Region);
}

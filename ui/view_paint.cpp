// Painting a view tree: opening regions with everything in front excluded, painting front
// to back, showing, hiding and erasing, shadows and the text cursor.
#include "ui/view_paint.h"

TDrawRegion* TView::OpenRegion(const TCellRect& Rect) {
  if (!IsExposed()) return nullptr;
  TCellRect Area = Rect;
  Area.Intersect(GetExtent());
  Area.Move(Origin.X, Origin.Y);
  if (Owner == nullptr) {
    TDrawRegion* Region = AcquireDrawRegion(Area);
    if (Region != nullptr) Region->Origin = Origin;
    return Region;
  }
  const int32_t Index = Owner->IndexOf(this);
  if (Index < 0) return nullptr;
  TDrawRegion* Region = Owner->OpenRegion(Area);
  if (Region == nullptr) return nullptr;
  // Here Region->Origin is the owner's: its children's bounds go straight onto the screen.
  ExcludeChildren(*Owner, *Region, 0, Index);
  Region->Origin = {Region->Origin.X + Origin.X, Region->Origin.Y + Origin.Y};
  return Region;
}

TDrawRegion* TView::BeginDraw(const TCellRect& Rect) {
  TDrawRegion* Region = OpenRegion(Rect);
  if (Region == nullptr) return nullptr;
  ExcludeChildren(*this, *Region, 0, ChildCount);
  Region->BuildVisibleList();
  if (HasState(vsFocused | vsCursorShown)) {
    Region->CursorPos = {Region->Origin.X + Cursor.X, Region->Origin.Y + Cursor.Y};
    Region->CursorWanted = true;
  }
  return Region;
}

void TView::EndDraw(TDrawRegion* Region) {
  if (Region == nullptr) return;
  Region->PlaceCursor();
  ReleaseDrawRegion(Region);
}

void TView::GetVisibleRect(const TDrawRegion* Region, TCellRect& Rect) {
  if (Region != nullptr) {
    Rect = MovedRect(Region->Clip, -Region->Origin.X, -Region->Origin.Y);
    return;
  }
  Rect = {};
  if (!IsExposed()) return;
  // The extent clipped by each owner's extent, all in this view's coordinates.
  Rect = GetExtent();
  TCellPoint Offset = {0, 0};  // this view's origin in the coordinates of V below
  for (const TView* V = this; V->Owner != nullptr; V = V->Owner) {
    Offset = {Offset.X + V->Origin.X, Offset.Y + V->Origin.Y};
    Rect.Intersect(MovedRect(V->Owner->GetExtent(), -Offset.X, -Offset.Y));
  }
}

void TView::Redraw() { RedrawRect(GetExtent()); }

void TView::RedrawRect(const TCellRect& Rect) {
  TDrawRegion* Region = BeginDraw(Rect);
  if (Region == nullptr) return;
  if (!Region->Clip.Empty()) Draw(*Region);
  EndDraw(Region);
}

void TView::RedrawAll() { RedrawAllRect(GetExtent()); }

void TView::RedrawAllRect(const TCellRect& Rect) {
  TDrawRegion* Region = OpenRegion(Rect);
  if (Region == nullptr) return;
  PaintTree(*Region);
  ReleaseDrawRegion(Region);
}

void TView::PaintTree(TDrawRegion& Region) {
  if (Region.Clip.Empty()) return;
  const TRegionMark Saved = Region.Mark();
  Region.BuildVisibleList();
  if (Region.VisibleCount > 0) {
    Region.Clip.Intersect({Region.Origin, {Region.Origin.X + Size.X, Region.Origin.Y + Size.Y}});
    PaintSurface(Region);
    PaintChildren(Region, 0);
  }
  Region.Restore(Saved);
}

void TView::PaintSurface(TDrawRegion& Region) {
  const TRegionMark Saved = Region.Mark();
  ExcludeChildren(*this, Region, 0, ChildCount);
  Region.BuildVisibleList();
  if (!Region.Clip.Empty()) {
    const bool WantsCursor = HasState(vsFocused | vsCursorShown);
    if (WantsCursor) Region.CursorPos = {Region.Origin.X + Cursor.X, Region.Origin.Y + Cursor.Y};
    Region.CursorWanted = WantsCursor;
    Draw(Region);
    Region.Colour = Saved.Colour;
    Region.PlaceCursor();
    Region.CursorWanted = false;
  }
  Region.Restore(Saved);
}

// Each child paints inside its own rectangle, and is then excluded from those behind it: a
// child never paints over one in front of it.
void TView::PaintChildren(TDrawRegion& Region, int32_t First) {
  for (int32_t I = First < 0 ? 0 : First; I < ChildCount; ++I) {
    TView* Child = Children[I];
    if (!Child->IsExposed()) continue;
    const TCellRect Bounds = ScreenBoundsOf(*Child, Region);
    const TRegionMark Saved = Region.Mark();
    Region.Origin = Bounds.A;
    Region.Clip.Intersect(Bounds);
    Child->PaintTree(Region);
    Region.Restore(Saved);
    ExcludeChild(*Child, Region);
  }
}

void TView::DarkenShadow(TView* Child) {
  const int32_t Index = IndexOf(Child);
  if (Index < 0 || (Child->Options & voShadow) == 0 || !Child->IsExposed()) return;
  TDrawRegion* Region = OpenRegion(ShadowOf(Child->GetBounds()));
  if (Region == nullptr) return;
  const TCellRect Shadow = ShadowOf(ScreenBoundsOf(*Child, *Region));
  // The shadow falls on what lies behind the child: the child and those in front stay.
  for (int32_t I = 0; I <= Index; ++I) {
    const TView* Front = Children[I];
    if (Front->IsExposed() && (Front->Options & voDrawnByOwner) == 0) {
      Region->AddCovered(ScreenBoundsOf(*Front, *Region));
    }
  }
  Region->BuildVisibleList();
  for (int32_t I = 0; I < Region->VisibleCount; ++I) {
    const TCellRect Dark = Intersection(Region->Visible[I], Shadow);
    if (!Dark.Empty()) ScreenSetAttr(Dark, ShadowAttr);
  }
  ReleaseDrawRegion(Region);
}

void TView::PaintInsertedChild(TView* Child) {
  Child->RedrawAll();
  DarkenShadow(Child);
}

void TView::EraseChild(TView* Child) {
  const TCellRect Area = BoundsWithShadow(*Child);
  if (Current == Child) Current = nullptr;
  Child->SetState(vsVisible | vsExposed | vsSelected | vsFocused, false);
  TDrawRegion* Region = OpenRegion(Area);
  if (Region == nullptr) return;
  // Those in front of the erased child are unchanged: only what was behind it is painted.
  ExcludeChildren(*this, *Region, 0, IndexOf(Child));
  PaintTree(*Region);
  ReleaseDrawRegion(Region);
}

void TView::Show() {
  if (HasState(vsVisible)) return;
  SetState(vsVisible, true);
  if (Owner == nullptr || !Owner->IsExposed() || Owner->IndexOf(this) < 0) return;
  SetState(vsExposed, true);
  Owner->PaintInsertedChild(this);
}

void TView::Hide() {
  if (!HasState(vsVisible)) return;
  if (Owner != nullptr && IsExposed()) {
    Owner->EraseChild(this);
    return;
  }
  if (Owner != nullptr && Owner->Current == this) Owner->Current = nullptr;
  SetState(vsVisible | vsSelected | vsFocused, false);
}

void TView::SetCursor(int32_t X, int32_t Y, TDrawRegion* Region) {
  Cursor = {X, Y};
  if (!HasState(vsFocused | vsCursorShown)) return;
  if (Region != nullptr) {
    Region->CursorPos = {Region->Origin.X + X, Region->Origin.Y + Y};
    Region->CursorWanted = true;
    return;
  }
  // A region over the cursor cell: the cursor goes there when the cell can be seen.
  EndDraw(BeginDraw({Cursor, {Cursor.X + 1, Cursor.Y + 1}}));
}

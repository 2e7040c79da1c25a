// Between the painting files of views: how children enter a region's lists.
#pragma once

#include <cstdint>

#include "ui/draw_region.h"
#include "ui/draw_region_rects.h"
#include "ui/view.h"

// A child's bounds on screen, for a region whose Origin is its owner's (0, 0).
inline TCellRect ScreenBoundsOf(const TView& Child, const TDrawRegion& Region) {
  return MovedRect(Child.GetBounds(), Region.Origin.X, Region.Origin.Y);
}

inline TCellRect ShadowOf(const TCellRect& Bounds) { return MovedRect(Bounds, ShadowDX, ShadowDY); }

// The child's rectangle (unless its owner paints over it) and its shadow become part of the
// region's lists.
inline void ExcludeChild(const TView& Child, TDrawRegion& Region) {
  const TCellRect Bounds = ScreenBoundsOf(Child, Region);
  if ((Child.Options & voDrawnByOwner) == 0) Region.AddCovered(Bounds);
  if ((Child.Options & voShadow) != 0) Region.AddShadow(ShadowOf(Bounds));
}

// The exposed children of Owner at indexes [From, To).
inline void ExcludeChildren(const TView& Owner, TDrawRegion& Region, int32_t From, int32_t To) {
  for (int32_t I = From; I < To && I < Owner.ChildCount; ++I) {
    if (Owner.Children[I]->IsExposed()) ExcludeChild(*Owner.Children[I], Region);
  }
}

// The bounds with the shadow area, when the view casts one.
inline TCellRect BoundsWithShadow(const TView& View) {
  TCellRect Area = View.GetBounds();
  if ((View.Options & voShadow) != 0) Area.Union(ShadowOf(Area));
  return Area;
}

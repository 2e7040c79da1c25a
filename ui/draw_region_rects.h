// Rectangle helpers of the painting code, beside TCellRect's own in-place operations.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"

// Inner is non-empty and lies wholly inside Outer.
inline bool RectInside(const TCellRect& Inner, const TCellRect& Outer) {
  return !Inner.Empty() && Inner.A.X >= Outer.A.X && Inner.A.Y >= Outer.A.Y && Inner.B.X <= Outer.B.X &&
         Inner.B.Y <= Outer.B.Y;
}

inline TCellRect Intersection(TCellRect R, const TCellRect& Other) {
  R.Intersect(Other);
  return R;
}

inline bool RectsMeet(const TCellRect& R, const TCellRect& Other) { return !Intersection(R, Other).Empty(); }

inline TCellRect MovedRect(TCellRect R, int32_t DX, int32_t DY) {
  R.Move(DX, DY);
  return R;
}

inline int64_t RectArea(const TCellRect& R) { return R.Empty() ? 0 : int64_t(R.B.X - R.A.X) * int64_t(R.B.Y - R.A.Y); }

// The pieces of R outside Cut: the strip above, the strip below, then the left and right
// strips between them. Returns how many (0 to 4) were stored.
inline int32_t RectPiecesOutside(const TCellRect& R, const TCellRect& Cut, TCellRect (&Pieces)[4]) {
  const TCellRect Inner = Intersection(R, Cut);
  if (Inner.Empty()) {
    Pieces[0] = R;
    return R.Empty() ? 0 : 1;
  }
  int32_t Count = 0;
  auto Keep = [&](int32_t AX, int32_t AY, int32_t BX, int32_t BY) {
    const TCellRect Piece = {{AX, AY}, {BX, BY}};
    if (!Piece.Empty()) Pieces[Count++] = Piece;
  };
  Keep(R.A.X, R.A.Y, R.B.X, Inner.A.Y);
  Keep(R.A.X, Inner.B.Y, R.B.X, R.B.Y);
  Keep(R.A.X, Inner.A.Y, Inner.A.X, Inner.B.Y);
  Keep(Inner.B.X, Inner.A.Y, R.B.X, Inner.B.Y);
  return Count;
}

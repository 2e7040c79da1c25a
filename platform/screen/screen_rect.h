#pragma once

#include <cstdint>

// A cell position: column X, row Y, counted from 0.
struct TCellPoint {
  int32_t X;
  int32_t Y;
};

// A rectangle of cells; B is exclusive, so the rectangle is empty when A.X >= B.X or
// A.Y >= B.Y. All operations work in place.
struct TCellRect {
  TCellPoint A;
  TCellPoint B;

  void Assign(int32_t AX, int32_t AY, int32_t BX, int32_t BY) {
    A = {AX, AY};
    B = {BX, BY};
  }
  void Copy(const TCellRect& Other) { *this = Other; }
  bool Equals(const TCellRect& Other) const {
    return A.X == Other.A.X && A.Y == Other.A.Y && B.X == Other.B.X && B.Y == Other.B.Y;
  }
  bool Empty() const { return A.X >= B.X || A.Y >= B.Y; }
  bool Contains(TCellPoint P) const { return A.X <= P.X && P.X < B.X && A.Y <= P.Y && P.Y < B.Y; }
  void Move(int32_t DX, int32_t DY) {
    A.X += DX;
    B.X += DX;
    A.Y += DY;
    B.Y += DY;
  }
  void Grow(int32_t DX, int32_t DY) {
    A.X -= DX;
    A.Y -= DY;
    B.X += DX;
    B.Y += DY;
    Normalise();
  }
  void Intersect(const TCellRect& Other) {
    if (Other.A.X > A.X) A.X = Other.A.X;
    if (Other.A.Y > A.Y) A.Y = Other.A.Y;
    if (Other.B.X < B.X) B.X = Other.B.X;
    if (Other.B.Y < B.Y) B.Y = Other.B.Y;
    Normalise();
  }
  // Corner-wise, with no special case for empty rectangles: a union with the all-zero
  // rectangle reaches to (0, 0).
  void Union(const TCellRect& Other) {
    if (Other.A.X < A.X) A.X = Other.A.X;
    if (Other.A.Y < A.Y) A.Y = Other.A.Y;
    if (Other.B.X > B.X) B.X = Other.B.X;
    if (Other.B.Y > B.Y) B.Y = Other.B.Y;
  }
  // An empty rectangle becomes (0, 0, 0, 0).
  void Normalise() {
    if (Empty()) Assign(0, 0, 0, 0);
  }
};

// The region's lists (covered, visible, shadows), the hardware cursor after painting, and
// the acquiring and releasing of regions.
#include "ui/draw_region.h"

#include <cstring>
#include <new>

#include "ui/draw_region_rects.h"

const TBoxChars DoubleLineBox = {{0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC}};
const TBoxChars SingleLineBox = {{0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9}};

int32_t RegionNesting = 0;

namespace {

// The outermost region: painting at that level allocates nothing.
TDrawRegion StaticRegion;

// One byte per column of Clip while the visible list is built: set where the row is covered.
constexpr int32_t MaxMarkColumns = 256;
uint8_t ColumnMarks[MaxMarkColumns];

TCellRect ScreenExtent() {
  if (ScreenBuffer == nullptr) return {};  // no screen: nothing can be painted
  return {{0, 0}, {ScreenWidth, ScreenHeight}};
}

void MarkColumns(const TCellRect& Entry, int32_t Row, const TCellRect& Clip) {
  if (Row < Entry.A.Y || Row >= Entry.B.Y) return;
  const int32_t From = Entry.A.X > Clip.A.X ? Entry.A.X : Clip.A.X;
  const int32_t To = Entry.B.X < Clip.B.X ? Entry.B.X : Clip.B.X;
  if (From < To) std::memset(ColumnMarks + (From - Clip.A.X), 1, size_t(To - From));
}

}  // namespace

void TDrawRegion::Reset(const TCellRect& NewClip) {
  Colour = DefaultRegionColour;
  CoveredCount = 0;
  CoveredFloor = 0;
  VisibleCount = 0;
  ShadowCount = 0;
  Origin = NewClip.A;
  Clip = NewClip;
  Clip.Intersect(ScreenExtent());
  // The column marks bound the width a region can paint.
  if (Clip.B.X - Clip.A.X > MaxMarkColumns) Clip.B.X = Clip.A.X + MaxMarkColumns;
  CursorPos = {0, 0};
  CursorWanted = false;
}

void TDrawRegion::AddCovered(const TCellRect& Rect, int32_t Start) {
  TCellRect R = Rect;
  R.Intersect(Clip);
  if (R.Empty()) return;
  if (Start < 0) Start = CoveredFloor;
  for (int32_t I = 0; I < CoveredCount; ++I) {
    if (RectInside(R, Covered[I])) return;
  }
  for (int32_t I = Start; I < CoveredCount; ++I) {
    if (!RectInside(Covered[I], R)) continue;
    Covered[I] = R;
    // Other entries inside R are redundant now.
    int32_t Kept = I + 1;
    for (int32_t J = I + 1; J < CoveredCount; ++J) {
      if (!RectInside(Covered[J], R)) Covered[Kept++] = Covered[J];
    }
    CoveredCount = Kept;
    return;
  }
  if (CoveredCount < MaxCoveredRects) {
    Covered[CoveredCount++] = R;
    return;
  }
  // Full: cover more rather than less, so that nothing in front is painted over (even when
  // the last entry is below the floor: painting less is the safe side).
  Covered[CoveredCount - 1].Union(R);
}

void TDrawRegion::SubtractCovered(const TCellRect& Rect, int32_t Start) {
  if (Rect.Empty()) return;
  if (Start < 0) Start = CoveredFloor;
  for (int32_t I = CoveredCount - 1; I >= Start; --I) {
    const TCellRect Entry = Covered[I];
    if (!RectsMeet(Entry, Rect)) continue;
    TCellRect Pieces[4];
    const int32_t Count = RectPiecesOutside(Entry, Rect, Pieces);
    // The entry's slot is reused; an entry whose pieces do not fit stays covered whole.
    if (CoveredCount - 1 + Count > MaxCoveredRects) continue;
    Covered[I] = Covered[CoveredCount - 1];
    --CoveredCount;
    for (int32_t P = 0; P < Count; ++P) Covered[CoveredCount++] = Pieces[P];
  }
}

bool TDrawRegion::AddShadow(const TCellRect& Rect) {
  TCellRect R = Rect;
  R.Intersect(Clip);
  if (R.Empty()) return true;
  if (ShadowCount >= MaxShadowRects) return false;
  Shadows[ShadowCount++] = R;
  return true;
}

void TDrawRegion::BuildVisibleList() {
  VisibleCount = 0;
  if (Clip.Empty()) {
    Clip = {};
    return;
  }
  const int32_t Width = Clip.B.X - Clip.A.X;
  // Covered columns of Row: the covered entries and the rectangles found so far.
  auto MarkRow = [&](int32_t Row) {
    std::memset(ColumnMarks, 0, size_t(Width));
    for (int32_t I = 0; I < CoveredCount; ++I) MarkColumns(Covered[I], Row, Clip);
    for (int32_t I = 0; I < VisibleCount; ++I) MarkColumns(Visible[I], Row, Clip);
  };
  // The run [From, To) is a maximal free run of the marked row.
  auto SameRun = [&](int32_t From, int32_t To) {
    for (int32_t X = From; X < To; ++X) {
      if (ColumnMarks[X]) return false;
    }
    return (From == 0 || ColumnMarks[From - 1]) && (To == Width || ColumnMarks[To]);
  };

  int32_t Row = Clip.A.Y;
  while (Row < Clip.B.Y && VisibleCount < MaxVisibleRects) {
    MarkRow(Row);
    int32_t From = 0;
    while (From < Width && ColumnMarks[From]) ++From;
    if (From == Width) {
      ++Row;
      continue;
    }
    int32_t To = From;
    while (To < Width && !ColumnMarks[To]) ++To;
    int32_t Bottom = Row + 1;
    while (Bottom < Clip.B.Y) {
      MarkRow(Bottom);
      if (!SameRun(From, To)) break;
      ++Bottom;
    }
    // The row may hold further runs: it is looked at again with this one marked.
    Visible[VisibleCount++] = {{Clip.A.X + From, Row}, {Clip.A.X + To, Bottom}};
  }

  if (VisibleCount == 0) {
    Clip = {};
    return;
  }
  TCellRect Box = Visible[0];
  for (int32_t I = 1; I < VisibleCount; ++I) Box.Union(Visible[I]);
  Clip = Box;
}

bool TDrawRegion::ShowsWhole(const TCellRect& Rect) const {
  if (Rect.Empty()) return true;
  // The visible rectangles are disjoint: their overlaps with Rect add up to its area
  // exactly when they cover it.
  int64_t Area = 0;
  for (int32_t I = 0; I < VisibleCount; ++I) Area += RectArea(Intersection(Rect, Visible[I]));
  return Area == RectArea(Rect);
}

bool TDrawRegion::Uncovered(const TCellRect& Rect) const {
  for (int32_t I = 0; I < CoveredCount; ++I) {
    if (RectsMeet(Covered[I], Rect)) return false;
  }
  return true;
}

void TDrawRegion::PlaceCursor() {
  if (!CursorWanted && !TextCursorShown) return;
  const TCellPoint Cell = CursorWanted ? CursorPos : TCellPoint{TextCursorPos & 0xFF, TextCursorPos >> 8};
  for (int32_t I = 0; I < VisibleCount; ++I) {
    if (!Visible[I].Contains(Cell)) continue;
    if (CursorWanted) {
      MoveTextCursor(Cell);
      ShowTextCursor();
    } else {
      // The cell where the cursor blinked was painted by a view without a cursor.
      HideTextCursor();
    }
    return;
  }
}

TRegionMark TDrawRegion::Mark() {
  TRegionMark Saved;
  Saved.CoveredFloor = CoveredFloor;
  Saved.CoveredCount = CoveredCount;
  Saved.VisibleCount = VisibleCount;
  Saved.ShadowCount = ShadowCount;
  Saved.Clip = Clip;
  Saved.Origin = Origin;
  Saved.Colour = Colour;
  std::memcpy(Saved.Visible, Visible, sizeof(TCellRect) * size_t(VisibleCount));
  CoveredFloor = CoveredCount;
  return Saved;
}

void TDrawRegion::Restore(const TRegionMark& Saved) {
  CoveredFloor = Saved.CoveredFloor;
  CoveredCount = Saved.CoveredCount;
  VisibleCount = Saved.VisibleCount;
  std::memcpy(Visible, Saved.Visible, sizeof(TCellRect) * size_t(VisibleCount));
  ShadowCount = Saved.ShadowCount;
  Clip = Saved.Clip;
  Origin = Saved.Origin;
  Colour = Saved.Colour;
}

TDrawRegion* AcquireDrawRegion(const TCellRect& Clip) {
  TDrawRegion* Region = &StaticRegion;
  if (RegionNesting == 0) {
    // A screen update left open by a failed paint must not keep the screen from flushing.
    ScreenUpdateDepth = 0;
    BeginScreenUpdate(ScreenExtent());
  } else {
    Region = new (std::nothrow) TDrawRegion();
    if (Region == nullptr) return nullptr;
  }
  Region->Reset(Clip);
  ++RegionNesting;
  return Region;
}

void ReleaseDrawRegion(TDrawRegion* Region) {
  if (Region == nullptr || RegionNesting <= 0) return;
  Region->CoveredCount = 0;
  if (Region != &StaticRegion) delete Region;
  if (--RegionNesting > 0) return;
  EndScreenUpdate();
  if (ScreenUpdateDepth > 0) {
    ScreenUpdateDepth = 0;
    FlushScreen();
  }
}

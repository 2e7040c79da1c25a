/*
 * Keeps the text screen in an off-screen buffer and brings changed cells to video memory. The
 * drawing functions check their rectangle, open an update, write into ScreenBuffer and close it;
 * updates nest, and the outermost end passes the united rectangle to FlushScreen. The flush
 * compares the buffer with ShadowBuffer, which mirrors video memory, narrows the rectangle to what
 * differs and copies that, taking the mouse pointer off those cells meanwhile. Without a shadow
 * nothing is flushed, and the pointer is hidden for the length of each update.
 */
#include "platform/screen/screen.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "platform/cpu.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen_internal.h"
#include "platform/screen/screen_pointer.h"

// Cells go to video memory as they lie in memory: low byte character, high byte attribute.
static_assert(std::endian::native == std::endian::little, "cells are copied to video memory as they lie");

int32_t ScreenWidth = 80;
int32_t ScreenHeight = 25;
uint16_t VideoSegment = 0xB800;
int32_t VideoRowStride = 80;
TCell* ScreenBuffer = nullptr;
TCell* ShadowBuffer = nullptr;
int32_t ScreenUpdateDepth = 0;
// Union of the rectangles given since the outermost BeginScreenUpdate; the whole screen between
// updates.
TCellRect DirtyRect = {};
TCellRect FlushRect = {};

namespace {

// FlushRect was set by the outermost EndScreenUpdate for the flush that follows.
bool FlushRectSet = false;
TScreenPointer* Pointer = nullptr;

TCellRect WholeScreen() { return {{0, 0}, {ScreenWidth, ScreenHeight}}; }

// Cells [From, From + Count) of Row to video memory and the shadow.
void CopyRowToVideo(int32_t Row, int32_t From, int32_t Count) {
  const TCell* Cells = ScreenBuffer + Row * ScreenWidth + From;
  // The linear address is split so that the offset is 0 to 15, which leaves the rest of the 64 KB
  // range for the run. At B800h with a stride of 80, row 10, column 5 is byte 1610 = 64Ah, so
  // linear B864Ah, passed as B864h:000Ah.
  const uint32_t Linear = uint32_t(VideoSegment) * 16 + uint32_t(Row * VideoRowStride + From) * 2;
  CopyToRealMode(Cells, (Linear >> 4) << 16 | (Linear & 15), uint32_t(Count) * 2);
  // The shadow has to follow each copy, or the next flush would compare against cells that video
  // memory no longer holds.
  std::memcpy(ShadowBuffer + Row * ScreenWidth + From, Cells, size_t(Count) * 2);
}

// The cells from (Top, Left) to (Last, Right) in reading order.
void CopyRunToVideo(int32_t Top, int32_t Left, int32_t Last, int32_t Right) {
  // With 80 columns, from row 2, column 10 to row 4, column 30 this is 2 * 80 + 20 = 180 cells in
  // one copy.
  if (VideoRowStride == ScreenWidth) {
    // Rows follow each other in video memory as in the buffer: one run.
    CopyRowToVideo(Top, Left, (Last - Top) * ScreenWidth + Right - Left);
    return;
  }
  // Video rows have extra cells behind the visible ones here, so a single run would put later rows
  // in the wrong place.
  for (int32_t Row = Top; Row <= Last; ++Row) {
    const int32_t From = Row == Top ? Left : 0;
    const int32_t To = Row == Last ? Right : ScreenWidth;
    CopyRowToVideo(Row, From, To - From);
  }
}

bool SameCells(int32_t Row, int32_t From, int32_t To) {
  const size_t Offset = size_t(Row) * ScreenWidth + From;
  return std::memcmp(ScreenBuffer + Offset, ShadowBuffer + Offset, size_t(To - From) * 2) == 0;
}

}  // namespace

TScreenPointer* SetScreenPointer(TScreenPointer* NewPointer) {
  TScreenPointer* Old = Pointer;
  Pointer = NewPointer;
  return Old;
}

TScreenPointer* CurrentScreenPointer() { return Pointer; }

// Uses the current ScreenWidth and ScreenHeight, so a new screen size has to be set before the
// call. Updates still open are forgotten, not flushed.
void ResetScreenUpdates() {
  ScreenUpdateDepth = 0;
  DirtyRect = WholeScreen();
  FlushRect = WholeScreen();
  FlushRectSet = false;
}

void BeginScreenUpdate(const TCellRect& Rect) {
  if (ScreenUpdateDepth == 0) {
    DirtyRect = Rect;
  } else {
    DirtyRect.Union(Rect);
  }
  ++ScreenUpdateDepth;
  // Taken at each nesting level and given back at the matching EndScreenUpdate. ShadowBuffer and
  // Pointer must therefore not change between null and set inside an update, or the hides no
  // longer balance.
  if (!ShadowBuffer && Pointer) Pointer->AcquireHide();
}

void EndScreenUpdate() {
  assert(ScreenUpdateDepth > 0 && "EndScreenUpdate without BeginScreenUpdate");
  if (ScreenUpdateDepth <= 0) return;
  --ScreenUpdateDepth;
  if (!ShadowBuffer && Pointer) Pointer->ReleaseHide();
  if (ScreenUpdateDepth > 0) return;
  FlushRect = DirtyRect;
  // The callers' rectangles may reach past the screen; cells out there have no place in the
  // buffers.
  FlushRect.Intersect(WholeScreen());
  DirtyRect = WholeScreen();
  FlushRectSet = true;
  FlushScreen();
}

void FlushScreen() {
  TCellRect Rect = FlushRectSet ? FlushRect : WholeScreen();
  // Cleared before the early returns, so that a rectangle left from this update cannot limit a
  // later direct call, which examines the whole screen.
  FlushRectSet = false;
  if (!ShadowBuffer || !ScreenBuffer) return;
  Rect.Intersect(WholeScreen());
  if (Rect.Empty()) return;

  // Changed rows, from both ends.
  int32_t Top = Rect.A.Y;
  while (Top < Rect.B.Y && SameCells(Top, Rect.A.X, Rect.B.X)) ++Top;
  // Nothing differs, so the pointer and video memory are left untouched.
  if (Top == Rect.B.Y) return;
  // Row Top is known to differ, so the loop stops above it and at least one row remains.
  int32_t Bottom = Rect.B.Y;
  while (Bottom - 1 > Top && SameCells(Bottom - 1, Rect.A.X, Rect.B.X)) --Bottom;

  // Changed columns: the union over the changed rows, from both ends.
  int32_t Left = Rect.B.X;
  int32_t Right = Rect.A.X;
  for (int32_t Row = Top; Row < Bottom && (Left > Rect.A.X || Right < Rect.B.X); ++Row) {
    const TCell* Cells = ScreenBuffer + Row * ScreenWidth;
    const TCell* Shadow = ShadowBuffer + Row * ScreenWidth;
    for (int32_t Col = Rect.A.X; Col < Left; ++Col) {
      if (Cells[Col] != Shadow[Col]) {
        Left = Col;
        break;
      }
    }
    for (int32_t Col = Rect.B.X - 1; Col >= Right; --Col) {
      if (Cells[Col] != Shadow[Col]) {
        Right = Col + 1;
        break;
      }
    }
  }

  // Several rows that differ over at least half the screen width, 40 of 80 columns, are copied as
  // one run, unchanged cells included. Copy then spans full rows, since the pointer may stand on
  // any cell between the run's ends.
  const bool WholeRows = Bottom - Top > 1 && 2 * (Right - Left) >= ScreenWidth;
  const TCellRect Copy =
      WholeRows ? TCellRect{{0, Top}, {ScreenWidth, Bottom}} : TCellRect{{Left, Top}, {Right, Bottom}};

  // The driver must not move the pointer into the cells being written, nor draw it over them.
  bool PointerHidden = false;
  bool InterruptsWere = true;
  const bool PointerShown = Pointer && Pointer->Shown();
  if (PointerShown) {
    // Interrupts stay off through the whole copy even when the pointer is elsewhere, because it
    // could otherwise move into Copy after the test below.
    InterruptsWere = SaveInterruptState();
    if (Copy.Contains(Pointer->Cell())) {
      Pointer->HideNow();
      PointerHidden = true;
    }
  }

  if (WholeRows) {
    CopyRunToVideo(Top, Left, Bottom - 1, Right);
  } else {
    for (int32_t Row = Top; Row < Bottom; ++Row) {
      // Rows between the first and last changed one may be equal and are then skipped.
      if (!SameCells(Row, Left, Right)) CopyRowToVideo(Row, Left, Right - Left);
    }
  }

  if (PointerShown) RestoreInterruptState(InterruptsWere);
  // Drawn again after the new cells are in place, so that the pointer appears over them and not
  // over the old contents.
  if (PointerHidden) Pointer->ShowNow();
}

// In builds without assertions a rectangle outside the screen gives false and the caller draws
// nothing. An empty rectangle counts as inside wherever it lies.
bool ScreenRectUsable(const TCellRect& Rect) {
  const bool Inside =
      Rect.Empty() || (Rect.A.X >= 0 && Rect.A.Y >= 0 && Rect.B.X <= ScreenWidth && Rect.B.Y <= ScreenHeight);
  assert(Inside && "screen primitives do not clip: the rectangle must lie inside the screen");
  return Inside && ScreenBuffer != nullptr;
}

void ScreenCopyRect(const TCellRect& Source, int32_t DestX, int32_t DestY) {
  if (Source.Empty()) return;
  TCellRect Dest = Source;
  Dest.Move(DestX - Source.A.X, DestY - Source.A.Y);
  if (!ScreenRectUsable(Source) || !ScreenRectUsable(Dest)) return;
  const int32_t Width = Source.B.X - Source.A.X;
  const int32_t Height = Source.B.Y - Source.A.Y;
  // Overlapping moves: take each source row before it is overwritten.
  const bool TopDown = Source.A.Y > DestY || (Source.A.Y == DestY && Source.A.X > DestX);
  BeginScreenUpdate(Dest);
  for (int32_t I = 0; I < Height; ++I) {
    // Moving rows 5 to 9 down by one starts with row 9; starting with row 5 would overwrite row 6
    // before it was read. An overlap within one row is left to memmove.
    const int32_t Row = TopDown ? I : Height - 1 - I;
    std::memmove(ScreenBuffer + (DestY + Row) * ScreenWidth + DestX,
                 ScreenBuffer + (Source.A.Y + Row) * ScreenWidth + Source.A.X, size_t(Width) * 2);
  }
  EndScreenUpdate();
}

void ScreenFillRect(const TCellRect& Rect, uint8_t Attr) {
  if (Rect.Empty() || !ScreenRectUsable(Rect)) return;
  BeginScreenUpdate(Rect);
  for (int32_t Row = Rect.A.Y; Row < Rect.B.Y; ++Row) {
    FillCells(ScreenBuffer + Row * ScreenWidth + Rect.A.X, BlankChar, Attr, Rect.B.X - Rect.A.X);
  }
  EndScreenUpdate();
}

void ScreenSetAttr(const TCellRect& Rect, uint8_t Attr) {
  if (Rect.Empty() || !ScreenRectUsable(Rect)) return;
  BeginScreenUpdate(Rect);
  for (int32_t Row = Rect.A.Y; Row < Rect.B.Y; ++Row) {
    TCell* Cells = ScreenBuffer + Row * ScreenWidth;
    // Attribute 1Fh on cell 0x0741 gives 0x1F41: the character in the low byte stays.
    for (int32_t Col = Rect.A.X; Col < Rect.B.X; ++Col) Cells[Col] = TCell(Attr << 8 | (Cells[Col] & 0xFF));
  }
  EndScreenUpdate();
}

void ScreenPutCells(const TCellRect& Rect, int32_t SourcePitch, const TCell* Source) {
  if (Rect.Empty() || !Source || !ScreenRectUsable(Rect)) return;
  BeginScreenUpdate(Rect);
  for (int32_t Row = Rect.A.Y; Row < Rect.B.Y; ++Row) {
    // SourcePitch counts cells, not bytes, and Source points at the cell for the rectangle's top
    // left corner: with a pitch of 80 the third row starts at Source + 160.
    std::memcpy(ScreenBuffer + Row * ScreenWidth + Rect.A.X, Source + std::ptrdiff_t(Row - Rect.A.Y) * SourcePitch,
                size_t(Rect.B.X - Rect.A.X) * 2);
  }
  EndScreenUpdate();
}

/*
 * Turns a value, its maximum and a page size into arrows, track and thumb, and turns mouse and key
 * input into reports to the owner. Measure works out the sizes, ThumbOffset and ValueAtOffset
 * convert between values and cells, and PartRect gives the rectangles that both drawing and hit
 * testing use, so what is seen is what is hit. Input does not change Value here: Report sends the
 * owner a command, and the new position comes back through SetParams. During a drag the thumb is
 * drawn from DragThumbOffset instead of Value.
 */
#include "ui/scroll_bar.h"

#include <algorithm>

#include "platform/input/keys.h"
#include "ui/dispatch.h"
#include "ui/draw_region.h"

namespace {

// A long list has more rows than 46 340, so value x track length leaves 31 bits: the scaling
// below is done in 64 bits.
int32_t ScaleDown(int64_t Product, int64_t Divisor) { return int32_t(Product / Divisor); }

TCellPoint MousePoint(const TEventRecord& Event) { return {Event.Mouse.X, Event.Mouse.Y}; }

// Writes Rect full of one character, in row pieces that fit a cell buffer.
void FillPart(TDrawRegion& Region, const TCellRect& Rect, uint8_t Char) {
  if (Rect.Empty()) return;
  // One row buffer serves the whole part; a part wider than it is written in pieces, the last one
  // narrower.
  TCell Cells[MaxTextColumns];
  FillCells(Cells, Char, ScrollBarAttr, MaxTextColumns);
  for (int32_t X = Rect.A.X; X < Rect.B.X; X += MaxTextColumns) {
    const int32_t Width = std::min(Rect.B.X - X, MaxTextColumns);
    Region.WriteCellRow(X, Rect.A.Y, Width, Rect.B.Y - Rect.A.Y, Cells);
  }
}

}  // namespace

bool TScrollBar::Init(const TCellRect& Bounds, uint16_t NewOptions) {
  if (!TView::Init(Bounds)) return false;
  // With Max 0 the bar has no thumb and sends no reports until SetParams gives it a range.
  Max = 0;
  Page = 1;
  Value = 0;
  PressedPart = bpNone;
  BarOptions = NewOptions;
  Align = IsVertical() ? laRight : laBottom;
  EventMask = ekMouseDown;
  if (NewOptions & sbLateKeys) EventMask |= ekKeyLate;
  // A selectable bar is a control of its own: it sticks to no edge, takes the focus and keys, and
  // shows the cursor that Draw puts on the thumb.
  if (NewOptions & sbSelectable) {
    Align = laNone;
    SelectOptions |= soSelectable;
    State |= vsCursorShown;
    EventMask |= ekKeyDown;
  }
  return true;
}

// --- Geometry ---

TScrollBar::TTrack TScrollBar::Measure() const {
  TTrack Track{};
  Track.Thickness = std::max(IsVertical() ? Size.X : Size.Y, 0);
  Track.Length = IsVertical() ? Size.Y : Size.X;
  // sbVertical lies within the bits of sbCorner, so the whole mask is compared; testing for any
  // bit would take a plain vertical bar for one with a corner. The corner takes Thickness cells
  // off the end.
  if ((BarOptions & sbCorner) == sbCorner) Track.Length -= Track.Thickness;
  Track.Length = std::max(Track.Length, 0);
  // 0 when the two arrows use up the bar; PartRect then splits the length between them.
  Track.TrackLength = std::max(Track.Length - 2 * Track.Thickness, 0);
  const int32_t L = Track.TrackLength;
  if (Max < 1 || L < 2) return Track;
  if (IsVertical()) {
    Track.ThumbLength = 1;
  } else {
    // The thumb's share of the track is the page's share of the whole range: track 20, page 10,
    // Max 29 give 20 * 10 / 40 = 5 cells. A tiny share still gets one cell.
    const int64_t Shown = std::max(Page, 0);
    const int32_t Length = std::max(ScaleDown(int64_t(L) * Shown, Shown + Max + 1), 1);
    Track.ThumbLength = Length >= L ? 0 : Length;
  }
  return Track;
}

int32_t TScrollBar::ThumbOffset(const TTrack& Track, int32_t ForValue) const {
  // Also covers Max 0, which would otherwise be divided by below.
  if (Track.ThumbLength == 0) return 0;
  const int32_t Free = Track.TrackLength - Track.ThumbLength;
  const int32_t V = std::clamp(ForValue, 0, Max);
  if (V == 0) return 0;
  // Rounded up, so that only the start and the end values touch the track's ends.
  int32_t Offset = ScaleDown(int64_t(V) * Free + Max - 1, Max);
  if (Offset == 0) Offset = 1;
  // With 10 free cells and Max 100, value 1 gives (10 + 99) / 100 = 1, and 99 gives 1089 / 100 =
  // 10, drawn at 9 because 10 is kept for 100. With a single free cell there is nothing between
  // the ends, and values below Max show at the start.
  if (V < Max && Offset >= Free) Offset = Free - 1;
  return std::clamp(Offset, 0, Free);
}

// Rounds down: 10 free cells and Max 100 turn offset 3 into 30. Offset may lie beyond either end,
// as it does when the pointer is dragged off the bar; the ends then give 0 and Max exactly.
int32_t TScrollBar::ValueAtOffset(const TTrack& Track, int32_t Offset) const {
  const int32_t Free = Track.TrackLength - Track.ThumbLength;
  if (Offset <= 0 || Free <= 0) return 0;
  if (Offset >= Free) return Max;
  return std::clamp(ScaleDown(int64_t(Offset) * Max, Free), 0, Max);
}

TCellRect TScrollBar::Span(const TTrack& Track, int32_t First, int32_t Last) const {
  TCellRect Rect;
  if (IsVertical()) Rect.Assign(0, First, Track.Thickness, Last);
  else Rect.Assign(First, 0, Last, Track.Thickness);
  Rect.Normalise();
  return Rect;
}

TCellRect TScrollBar::PartRect(const TTrack& Track, int32_t Offset, int32_t Part) const {
  // Either the thumb and the track pieces beside it exist, or the undivided bpTrack, never both. A
  // part that does not exist comes back empty, and FillPart skips it. Without a track the arrows
  // halve the bar: a length of 3 gives 1 and 2 cells.
  const int32_t T = Track.Thickness, L = Track.TrackLength, TL = Track.ThumbLength;
  const int32_t ThumbStart = T + Offset;
  switch (Part) {
    case bpFirstArrowCells:
    case bpFirstArrow: return L == 0 ? Span(Track, 0, Track.Length / 2) : Span(Track, 0, T);
    case bpSecondArrowCells:
    case bpSecondArrow:
      return L == 0 ? Span(Track, Track.Length / 2, Track.Length) : Span(Track, Track.Length - T, Track.Length);
    case bpTrackBeforeCells:
    case bpTrackBefore: return TL > 0 ? Span(Track, T, ThumbStart) : TCellRect{};
    case bpTrackAfterCells:
    case bpTrackAfter: return TL > 0 ? Span(Track, ThumbStart + TL, T + L) : TCellRect{};
    case bpThumb: return TL > 0 ? Span(Track, ThumbStart, ThumbStart + TL) : TCellRect{};
    case bpTrack: return TL == 0 ? Span(Track, T, T + L) : TCellRect{};
    case bpCorner:
      if ((BarOptions & sbCorner) != sbCorner) return {};
      return Span(Track, Track.Length, Track.Length + T);
    default: return {};
  }
}

void TScrollBar::GetPartRect(int32_t ForValue, int32_t Part, TCellRect& Rect) {
  const TTrack Track = Measure();
  Rect = PartRect(Track, ThumbOffset(Track, ForValue), Part);
}

int32_t TScrollBar::PartAt(TCellPoint Point) {
  for (int32_t Part = bpFirstArrow; Part <= bpCorner; ++Part) {
    TCellRect Rect;
    GetPartRect(Value, Part, Rect);
    if (Rect.Contains(Point)) return Part;
  }
  return bpNone;
}

// --- Parameters and reports ---

void TScrollBar::SetParams(int32_t NewValue, int32_t NewMax, int32_t NewPage) {
  NewMax = std::max(NewMax, 0);
  NewValue = NewMax == 0 ? 0 : std::clamp(NewValue, 0, NewMax);
  // Unchanged values cause no redraw, so an owner can call this after every report.
  if (NewValue == Value && NewMax == Max && NewPage == Page) return;
  Value = NewValue;
  Max = NewMax;
  Page = NewPage;
  Redraw();
}

void TScrollBar::Report(int32_t ReportValue, int32_t Action) {
  // The owner hears nothing when there is nothing to scroll, though HandleEvent still marks the
  // key as handled.
  if (Max == 0) return;
  // Info lives on the stack for this call only, so a receiver must not keep its address.
  TScrollReport Info{Action, 0, this};
  // The other actions carry amount 0: the owner works out the new position from the action itself.
  if (Action == saThumbReleased || Action == saThumbDragged) Info.Amount = ReportValue;
  if ((Action == saLineForward || Action == saPageForward) && ReportValue > Max) Info.Action = saToEnd;
  if ((Action == saLineBack || Action == saPageBack) && ReportValue < 0) Info.Action = saToStart;
  DeliverToOwner(ekCommand, IsVertical() ? cmdVScrollBar : cmdHScrollBar, uintptr_t(&Info));
}

// --- Drawing ---

void TScrollBar::Draw(TDrawRegion& Region) {
  const TTrack Track = Measure();
  const int32_t Offset = DragThumbOffset >= 0 ? DragThumbOffset : ThumbOffset(Track, Value);
  const bool Vertical = IsVertical();
  FillPart(Region, PartRect(Track, Offset, bpFirstArrow), Vertical ? ScrollUpChar : ScrollLeftChar);
  FillPart(Region, PartRect(Track, Offset, bpSecondArrow), Vertical ? ScrollDownChar : ScrollRightChar);
  FillPart(Region, PartRect(Track, Offset, bpTrack), ScrollTrackChar);
  FillPart(Region, PartRect(Track, Offset, bpTrackBefore), ScrollTrackChar);
  FillPart(Region, PartRect(Track, Offset, bpTrackAfter), ScrollTrackChar);
  FillPart(Region, PartRect(Track, Offset, bpThumb), ScrollThumbChar);
  // The corner belongs to no part of either bar; it is kept blank so nothing stale shows.
  FillPart(Region, PartRect(Track, Offset, bpCorner), BlankChar);
  const TCellRect Thumb = PartRect(Track, Offset, bpThumb);
  // Without a thumb the cursor goes to the cell just behind the first arrow.
  const TCellPoint At = !Thumb.Empty() ? Thumb.A : Span(Track, Track.Thickness, Track.Thickness + 1).A;
  SetCursor(At.X, At.Y, &Region);
}

// --- Events ---

int32_t TScrollBar::KeyAction(TKeyCode Key) const {
  // An action of 0 means that the key does not serve that direction: Left on a vertical bar stays
  // unhandled and can go to another view.
  struct TKeyAction {
    TKeyCode Key;
    int32_t Vertical, Horizontal;
  };
  static constexpr TKeyAction Keys[] = {
      {kcUp, saLineBack, 0},       {kcDown, saLineForward, 0},
      {kcPgUp, saPageBack, 0},     {kcPgDn, saPageForward, 0},
      {kcLeft, 0, saLineBack},     {kcRight, 0, saLineForward},
      {kcCtrlLeft, 0, saPageBack}, {kcCtrlRight, 0, saPageForward},
      {kcHome, 0, saToStart},      {kcCtrlHome, saToStart, 0},
      {kcEnd, 0, saToEnd},         {kcCtrlEnd, saToEnd, 0},
  };
  for (const TKeyAction& Entry : Keys) {
    if (Entry.Key == Key) return IsVertical() ? Entry.Vertical : Entry.Horizontal;
  }
  return 0;
}

void TScrollBar::HandleEvent(TEventRecord& Event) {
  if (Event.Kind == ekMouseDown) {
    PressedPart = PartAt(GlobalToLocal(MousePoint(Event)));
    // Both calls hold on to the mouse until the button is released, so PressedPart can be cleared
    // right after them.
    if (PressedPart == bpThumb) DragThumb(Event);
    else if (PressedPart >= bpFirstArrow && PressedPart <= bpTrackAfter) RepeatPart();
    if (PressedPart != bpNone) {
      PressedPart = bpNone;
      Redraw();
    }
    MarkHandled(Event);
  } else if (Event.Kind == ekKeyDown || Event.Kind == ekKeyLate) {
    const int32_t Action = KeyAction(Event.KeyCode());
    if (Action == 0) return;
    Report(Value, Action);
    MarkHandled(Event);
  }
}

// The thumb follows the pointer, keeping the cell at which it was grabbed under it.
void TScrollBar::DragThumb(const TEventRecord& Press) {
  const TTrack Track = Measure();
  const int32_t Start = ThumbOffset(Track, Value);
  // Cells between the thumb's start and the pointer. With thickness 1, the thumb at 4 and the
  // press at 7, Grab is 2; moving to 9 gives offset 9 - 2 - 1 = 6.
  const int32_t Grab = Along(GlobalToLocal(MousePoint(Press))) - (Track.Thickness + Start);
  const int32_t Free = Track.TrackLength - Track.ThumbLength;
  int32_t Dragged = Value;
  DragThumbOffset = Start;
  TEventRecord Event{};
  while (NextMouseEvent(Event, ekMouseMove | ekMouseRepeat)) {
    if (Event.Kind & ekMouseKinds) {
      const int32_t Offset = Along(GlobalToLocal(MousePoint(Event))) - Grab - Track.Thickness;
      const int32_t Shown = std::clamp(Offset, 0, std::max(Free, 0));
      if (Shown != DragThumbOffset) {
        DragThumbOffset = Shown;
        Redraw();
      }
      const int32_t NewValue = ValueAtOffset(Track, Offset);
      // Moves that stay on the same value send nothing.
      if (NewValue != Dragged) {
        Dragged = NewValue;
        Report(Dragged, saThumbDragged);
      }
    }
    if (Event.Kind == ekMouseUp) break;
  }
  // Cleared before the last report, so that a redraw made by the owner in answer shows the thumb
  // at Value again.
  DragThumbOffset = -1;
  // Sent even when the thumb was not moved, then with the value it had at the press.
  Report(Dragged, saThumbReleased);
}

// Arrows and the track repeat their action while the button is held over them.
void TScrollBar::RepeatPart() {
  // Indexed by the part, so the order has to match the part constants from bpFirstArrow to
  // bpTrackAfter.
  static constexpr int32_t Actions[] = {saLineBack, saLineForward, saPageBack, saPageForward};
  const int32_t Action = Actions[PressedPart - bpFirstArrow];
  Report(Value, Action);
  TEventRecord Event{};
  while (NextMouseEvent(Event, ekMouseMove | ekMouseRepeat)) {
    if (Event.Kind == ekMouseUp) break;
    // The part is looked up anew each time, because the owner may have moved the thumb: paging
    // stops once the thumb arrives under the pointer. Off the part the repeat pauses, and it
    // resumes when the pointer returns.
    if (Event.Kind == ekMouseRepeat && PartAt(GlobalToLocal(MousePoint(Event))) == PressedPart) {
      Report(Value, Action);
    }
  }
}

// --- The standard bars of a view ---

TView* TView::AddStandardScrollBar(uint16_t BarOption) {
  TCellRect Client;
  GetClientRect(Client);
  const bool Vertical = (BarOption & sbCorner) == sbVertical;
  TCellRect Bounds;
  // One cell thick, inside the client area: the last column for a vertical bar, the bottom row for
  // a horizontal one.
  if (Vertical) Bounds.Assign(Client.B.X - 1, Client.A.Y, Client.B.X, Client.B.Y);
  else Bounds.Assign(Client.A.X, Client.B.Y - 1, Client.B.X, Client.B.Y);
  TScrollBar* Bar = NewObject<TScrollBar>(Bounds, BarOption);
  if (Bar == nullptr) return nullptr;
  if (Insert(Bar) == nullptr) {
    // A bar that was not inserted has no owner to dispose of it.
    delete Bar;
    return nullptr;
  }
  // Set only after the insertion, so that the view does not claim a bar it lacks.
  Options |= Vertical ? voVScrollBar : voHScrollBar;
  return Bar;
}

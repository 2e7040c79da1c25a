// The view object: construction and destruction, the base virtual operations, coordinates
// and the child list.
#include "ui/view.h"

#include <cstring>

#include "platform/memblock.h"
#include "ui/draw_region.h"

uint8_t MenuActive = 0;
uint16_t MenuHint = 0;

namespace {

// The child array grows and shrinks in steps of this many entries.
constexpr int32_t ChildStep = 8;

// The capacity is read from the block itself, so no field can disagree with it. The first
// insertion relies on a result of 0 while there is no array.
int32_t Capacity(TView* const* Children) { return GetBlockSize(Children) / int32_t(sizeof(TView*)); }

// Entries past ChildCount start as nullptr. The result is nullptr when memory runs out, and both
// callers check it.
TView** NewChildArray(int32_t Entries) {
  return static_cast<TView**>(AllocZeroBlock(Entries * int32_t(sizeof(TView*))));
}

}  // namespace

bool TView::Init(const TCellRect& Bounds) {
  State = vsVisible;
  DragMode = dmDefault;
  Origin = Bounds.A;
  // B lies just outside the rectangle, so the plain difference is the size: columns 10 to 22 give
  // a width of 12.
  Size = {Bounds.B.X - Bounds.A.X, Bounds.B.Y - Bounds.A.Y};
  return true;
}

TView::~TView() {
  // The derived parts are already destroyed here, so virtual calls that Delete makes on this view
  // reach TView's own versions.
  if (Owner != nullptr) Owner->Delete(this);
  // From the back; no focus moves among children that are all going.
  while (ChildCount > 0) {
    TView* Child = Children[ChildCount - 1];
    Current = nullptr;
    // Delete clears the child's Owner, so the child's destructor does not try to remove it a
    // second time.
    Delete(Child);
    delete Child;
  }
  FreeBlock(Children);
}

// --- Base virtual operations ---

void TView::EndModal(uint32_t Command) {
  // A single child that refuses, such as an input with a bad number, keeps the event from being
  // put and the modal run goes on.
  if (!Valid(Command)) return;
  TEventRecord Event{};
  Event.Kind = ekEndModal;
  Event.Target = this;
  Event.Message = {Command, reinterpret_cast<uintptr_t>(this)};
  PutEvent(Event);
}

void TView::GetEvent(TEventRecord& Event) {
  if (Owner != nullptr) {
    Owner->GetEvent(Event);
    return;
  }
  // Without an event the record is cleared, so the caller does not act on what it held before.
  if (!FetchEvent(Event, uint16_t(ekAnyKind), false)) Event = TEventRecord{};
}

void TView::PutEvent(const TEventRecord& Event) {
  if (Owner != nullptr) {
    Owner->PutEvent(Event);
    return;
  }
  QueueEvent(Event);
}

void TView::Draw(TDrawRegion& Region) { Region.FillRect(GetExtent(), DefaultBackground); }

void TView::SetBounds(const TCellRect& Bounds) {
  Origin = Bounds.A;
  Size = {Bounds.B.X - Bounds.A.X, Bounds.B.Y - Bounds.A.Y};
}

uint32_t TView::HandleRequest(uint32_t, uintptr_t, uintptr_t) { return 0; }

void TView::HandleEvent(TEventRecord&) {}

void TView::PreviewEvent(TEventRecord&) {}

void TView::ActiveChanged(bool) {}

void TView::GetSizeLimits(TCellPoint& Min, TCellPoint& Max) {
  Min = {MinViewSize, MinViewSize};
  Max = {MaxViewSize, MaxViewSize};
}

int32_t TView::DataSize() { return 0; }

void TView::GetData(void*) {}

void TView::SetData(const void*) {}

uint32_t TView::GetValue() {
  // GetData writes DataSize() bytes, so a larger share would overrun the 4-byte local. Value
  // starts at 0 because a shorter share fills only part of it.
  if (DataSize() > 4) return 0;
  uint32_t Value = 0;
  GetData(&Value);
  return Value;
}

bool TView::SetValue(uint32_t Value) {
  // SetData would read past Value for a larger share. A view without data returns true although
  // the base SetData stores nothing.
  if (DataSize() > 4) return false;
  SetData(&Value);
  return true;
}

bool TView::Valid(uint32_t Command) {
  if (Command == cmdCanLoseFocus && (State & vsModal) != 0) return false;
  // Children are asked from front to back and the first refusal ends the search, so those behind
  // it are not asked.
  for (int32_t I = 0; I < ChildCount; ++I) {
    if (!Children[I]->Valid(Command)) return false;
  }
  return true;
}

uint16_t TView::GetHintContext() {
  // An active menu comes first, then the focused child, which asks its own focused child in turn.
  // The innermost hint that is not 0 wins; 0 means no hint and falls back to this view's own.
  if (MenuActive) return MenuHint;
  if (Current != nullptr && Current->HasState(vsFocused)) {
    const uint16_t Hint = Current->GetHintContext();
    if (Hint != 0) return Hint;
  }
  return HintContext;
}

// --- Coordinates ---

TCellPoint TView::LocalToGlobal(TCellPoint Point) const {
  // The walk starts with this view's own origin. Point (1, 0) in a view at (10, 3) inside a top
  // view at (5, 2) becomes (16, 5).
  for (const TView* V = this; V != nullptr; V = V->Owner) {
    Point.X += V->Origin.X;
    Point.Y += V->Origin.Y;
  }
  return Point;
}

TCellPoint TView::GlobalToLocal(TCellPoint Point) const {
  for (const TView* V = this; V != nullptr; V = V->Owner) {
    Point.X -= V->Origin.X;
    Point.Y -= V->Origin.Y;
  }
  return Point;
}

bool TView::CanBeSelected() const {
  // One comparison tests both bits: visible must be set and disabled must be clear.
  return (State & (vsVisible | vsDisabled)) == vsVisible && (SelectOptions & soSelectable) != 0;
}

// --- The child list ---

bool TView::StoreChild(TView* Child, int32_t Index) {
  // The array grows only when full, for instance from 8 to 16 entries. The old array is freed
  // after the copy, so a failed allocation leaves the list as it was.
  if (ChildCount == Capacity(Children)) {
    TView** Grown = NewChildArray(ChildCount + ChildStep);
    if (Grown == nullptr) return false;
    if (ChildCount > 0) std::memcpy(Grown, Children, size_t(ChildCount) * sizeof(TView*));
    FreeBlock(Children);
    Children = Grown;
  }
  std::memmove(Children + Index + 1, Children + Index, size_t(ChildCount - Index) * sizeof(TView*));
  Children[Index] = Child;
  ++ChildCount;
  return true;
}

void TView::RemoveChild(int32_t Index) {
  std::memmove(Children + Index, Children + Index + 1, size_t(ChildCount - Index - 1) * sizeof(TView*));
  Children[--ChildCount] = nullptr;
  // Shrinking is tried only when the count falls to a multiple of 8, as from 9 to 8. If it fails,
  // the larger array does no harm, since StoreChild compares the count with the real capacity.
  if (ChildCount % ChildStep != 0) return;
  if (ChildCount == 0) {
    FreeBlock(Children);
    return;
  }
  // Removal never depends on memory: without a smaller array the larger one stays.
  TView** Shrunk = NewChildArray(ChildCount);
  if (Shrunk == nullptr) return;
  std::memcpy(Shrunk, Children, size_t(ChildCount) * sizeof(TView*));
  FreeBlock(Children);
  Children = Shrunk;
}

TView* TView::Insert(TView* Child) {
  if (Child == nullptr || Child->Owner != nullptr) return nullptr;
  // The child is laid out before it joins the list, so the client area is still the one left by
  // the other aligned children. A failed insertion leaves the child with these new bounds.
  if (Child->Align >= laTop && Child->Align <= laFill) {
    TCellRect Area;
    GetClientRect(Area);
    TCellRect Bounds = Area;
    switch (Child->Align) {
      case laTop: Bounds.B.Y = Area.A.Y + Child->Size.Y; break;
      // The child keeps its own thickness and takes the area's full extent the other way: height 2
      // at the bottom of rows 0 to 10 gives rows 8 to 10.
      case laBottom: Bounds.A.Y = Area.B.Y - Child->Size.Y; break;
      case laLeft: Bounds.B.X = Area.A.X + Child->Size.X; break;
      case laRight: Bounds.A.X = Area.B.X - Child->Size.X; break;
      default: break;  // laFill: the whole area
    }
    Child->SetBoundsAndRealign(Bounds);
  }
  if (!InsertAt(Child, 0)) return nullptr;
  if (Child->CanBeSelected()) Child->Select();
  return Child;
}

bool TView::InsertAt(TView* Child, int32_t Index) {
  if (Child == nullptr || Child->Owner != nullptr || Child == this) return false;
  if (Index < 0) Index = 0;
  if (Index > ChildCount) Index = ChildCount;
  // Storing is the step that can fail, so it comes before Owner is set and a refused child remains
  // without an owner.
  if (!StoreChild(Child, Index)) return false;
  Child->Owner = this;
  if ((Child->SelectOptions & (soCentreX | soCentreY)) != 0) CentreChild(Child);
  Child->AlignChildren();
  // Centring and aligning are done by now, so the child is painted once in its final place. A
  // hidden child is not marked exposed.
  if (IsExposed() && Child->HasState(vsVisible)) {
    Child->SetState(vsExposed, true);
    PaintInsertedChild(Child);
  }
  return true;
}

void TView::Delete(TView* Child) {
  const int32_t Index = IndexOf(Child);
  if (Index < 0) return;
  // Current is cleared at once so that it does not point to a view on its way out, but the fact is
  // kept for the focus change at the end.
  const bool WasCurrent = Child == Current;
  if (WasCurrent) Current = nullptr;
  if (Child->IsExposed()) {
    EraseChild(Child);
  } else if ((Child->State & (vsSelected | vsFocused)) != 0) {
    // A removed view is not selected anywhere, so that a later Select of it takes.
    Child->SetState(vsSelected | vsFocused, false);
  }
  RemoveChild(Index);
  Child->Owner = nullptr;
  // It keeps its visibility for a later insertion.
  Child->State |= vsVisible;
  // The focus moves only after the child has left the list, so the search cannot choose it again.
  if (WasCurrent) FocusNext(true);
}

int32_t TView::IndexOf(const TView* Child) const {
  if (Child == nullptr) return -1;
  for (int32_t I = 0; I < ChildCount; ++I) {
    if (Children[I] == Child) return I;
  }
  return -1;
}

TView* TView::ChildAt(int32_t Index) const { return Index >= 0 && Index < ChildCount ? Children[Index] : nullptr; }

TView* TView::FindChild(TViewTest Test, void* Argument) const {
  for (int32_t I = 0; I < ChildCount; ++I) {
    if (Test(Children[I], Argument)) return Children[I];
  }
  return nullptr;
}

TView* TView::FindChildFromBack(TViewTest Test, void* Argument) const {
  for (int32_t I = ChildCount - 1; I >= 0; --I) {
    if (Test(Children[I], Argument)) return Children[I];
  }
  return nullptr;
}

// Action must not insert or remove children: a removal would shift the next child into the current
// index and the loop would pass over it.
void TView::ForEachChild(TViewAction Action, void* Argument) {
  for (int32_t I = 0; I < ChildCount; ++I) Action(Children[I], Argument);
}

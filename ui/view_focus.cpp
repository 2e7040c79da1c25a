// Selection and focus: the current child of each view, the focused chain from the desktop
// down, and the state changes that go with them.
#include "ui/view.h"

#include "platform/screen/screen.h"

namespace {

bool Eligible(const TView* Child) {
  return (Child->SelectOptions & soSelectable) != 0 && (Child->State & vsDisabled) == 0;
}

// The focus walk passes over hidden children too: keys must not go to a view nobody sees.
bool ReachableByFocusWalk(const TView* Child) { return Eligible(Child) && (Child->State & vsVisible) != 0; }

}  // namespace

bool TView::SetCurrent(TView* Child) {
  if (Child == Current) return true;
  if (Child != nullptr && (!Eligible(Child) || Child->Owner != this)) return false;
  TView* Old = Current;
  Current = Child;
  if (Old != nullptr) Old->SetState(vsSelected | vsFocused, false);
  if (Child != nullptr) Child->SetState(HasState(vsFocused) ? vsSelected | vsFocused : vsSelected, true);
  return true;
}

bool TView::Select() {
  if (HasState(vsSelected)) return true;
  if (Owner == nullptr || !Eligible(this)) return false;
  return Owner->SetCurrent(this);
}

bool TView::Focus() {
  if (HasState(vsFocused)) return true;
  if (Owner == nullptr || !Eligible(this)) return false;
  return Owner->Focus() && Select();
}

void TView::FocusNext(bool Backward) {
  if (ChildCount == 0) return;
  const int32_t Start = IndexOf(Current);
  // Forward walks toward the front (the child inserted next), from the back when nothing
  // is current; backward the other way. Each child is looked at once, the current one last.
  int32_t Index = Start;
  for (int32_t Step = 0; Step < ChildCount; ++Step) {
    if (Backward) {
      Index = Index < 0 ? 0 : (Index + 1) % ChildCount;
    } else {
      Index = Index <= 0 ? ChildCount - 1 : Index - 1;
    }
    if (ReachableByFocusWalk(Children[Index])) {
      SetCurrent(Children[Index]);
      return;
    }
  }
  if (Current != nullptr && !ReachableByFocusWalk(Current)) {
    TView* Old = Current;
    Current = nullptr;
    Old->SetState(vsSelected | vsFocused, false);
  }
}

bool TView::FocusNextValid(bool Backward) {
  if (Current != nullptr && (Current->SelectOptions & soValidate) != 0 && !Current->Valid(cmdCanLoseFocus)) {
    return false;
  }
  TView* Old = Current;
  FocusNext(Backward);
  return Current != Old;
}

void TView::SetState(uint16_t Bits, bool Enable) {
  const uint16_t Old = State;
  State = Enable ? uint16_t(State | Bits) : uint16_t(State & ~Bits);
  const uint16_t Changed = uint16_t(Old ^ State);

  if ((Bits & vsExposed) != 0) {
    for (int32_t I = 0; I < ChildCount; ++I) {
      if (Children[I]->HasState(vsVisible)) Children[I]->SetState(vsExposed, Enable);
    }
  }
  const uint16_t Inherited = uint16_t(Bits & (vsActive | vsDragging));
  if (Inherited != 0) {
    for (int32_t I = 0; I < ChildCount; ++I) Children[I]->SetState(Inherited, Enable);
  }
  if ((Bits & vsFocused) != 0) {
    if ((Changed & vsFocused) != 0 && Enable) {
      TEventRecord Event{};
      Event.Kind = ekCommand;
      Event.Target = this;
      Event.Message = {cmdFocusGained, reinterpret_cast<uintptr_t>(this)};
      PutEvent(Event);
    }
    if (Current != nullptr) {
      Current->SetState(vsFocused, Enable);
    } else if (Enable && HasState(vsCursorShown)) {
      SetCursor(Cursor.X, Cursor.Y, nullptr);
    }
  }
  if ((Bits & vsSelected) != 0 && Enable && (SelectOptions & soToFront) != 0) BringToFront();
  if ((Changed & vsCursorShown) != 0) {
    SetCursor(Cursor.X, Cursor.Y, nullptr);
    // The focused view at the end of the chain owns the hardware cursor.
    if (!Enable && HasState(vsFocused) && Current == nullptr) HideTextCursor();
  }
  // A disabled view does not keep the focus.
  if (Enable && HasState(vsDisabled | vsSelected) && Owner != nullptr) Owner->FocusNext(false);
  if ((Changed & vsActive) != 0) ActiveChanged(Enable);
}

void TView::SetEnabled(bool Enable) {
  if (HasState(vsDisabled) != Enable) return;
  SetState(vsDisabled, !Enable);
  Redraw();
}

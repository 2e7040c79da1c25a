#include "ui/scroll_view.h"

#include <algorithm>

namespace {

// Positions and steps are 32-bit, their sums and products are not: everything here is worked
// out in 64 bits and brought back into range before it is stored.
int32_t ClampToInt32(int64_t Value) { return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

// The contents start at the client area's top-left cell, so the last cell of the contents is
// in view when the position is the limit less the client area's size.
int32_t AxisRange(int32_t Limit, int32_t ClientSize) {
  return ClampToInt32(std::max<int64_t>(int64_t(Limit) - std::max(ClientSize, 0), 0));
}

}  // namespace

int32_t ScrollActionTarget(int32_t Action, int32_t Amount, const TScrollBar* Bar, int32_t Position, int32_t LineStep,
                           int32_t PageStep, int32_t Limit, int32_t Range) {
  int64_t Step = 0;
  switch (Action) {
    case saLineBack:
    case saLineForward: Step = LineStep; break;
    case saPageBack:
    case saPageForward: Step = PageStep; break;
    case saThumbReleased:
    case saThumbDragged:
      // The bar's Max is the range it was last given; the thumb value is scaled to today's.
      Step = Bar != nullptr && Bar->Max > 0 ? int64_t(Amount) * Range / Bar->Max : Amount;
      break;
    case saToStart: Step = Position; break;
    case saToEnd: Step = int64_t(Limit) - Position; break;
    default: return Position;
  }
  int64_t Target = Position;
  switch (Action) {
    case saLineBack:
    case saPageBack: Target = Position - Step; break;
    case saLineForward:
    case saPageForward:
    case saToEnd: Target = Position + Step; break;
    case saThumbReleased:
    case saThumbDragged: Target = Step; break;
    case saToStart: Target = 0; break;
    default: break;
  }
  // Passing an end turns the action into "to the end" or "to the start".
  return ClampToInt32(std::clamp<int64_t>(Target, 0, std::max(Range, 0)));
}

// --- TScrollHost ---

bool TScrollHost::Init(const TCellRect& Bounds, uint16_t Bars) {
  if (!TView::Init(Bounds)) return false;
  // The horizontal bar first: with both bars it runs the full width, leaving the corner cell,
  // and the vertical bar stops above it.
  if (Bars & hbHorizontal) {
    HBar = static_cast<TScrollBar*>(AddStandardScrollBar(uint16_t(sbHorizontal | (Bars & (hbVertical | hbLateKeys)))));
    if (HBar == nullptr) return false;
  }
  if (Bars & hbVertical) {
    VBar = static_cast<TScrollBar*>(AddStandardScrollBar(uint16_t(sbVertical | (Bars & hbLateKeys))));
    if (VBar == nullptr) return false;
  }
  SelectOptions |= soSelectable;
  EventMask |= ekCommand;
  return true;
}

void TScrollHost::HandleEvent(TEventRecord& Event) {
  if (Event.Kind != ekCommand) return;
  const uint32_t Command = Event.Message.Command;
  if (Command != cmdVScrollBar && Command != cmdHScrollBar) return;
  // A report delivered to an owner passes its focused chain first: a host takes only the
  // reports of its own bars, not those of a bar of the view it sits in.
  const auto* Report = reinterpret_cast<const TScrollReport*>(Event.Message.Info);
  if (Report == nullptr || Report->Bar == nullptr || Report->Bar->Owner != this) return;
  const TScrollReport Copy = *Report;
  MarkHandled(Event);
  if (Command == cmdVScrollBar) VScrollAction(Copy.Action, Copy.Amount, Copy.Bar);
  else HScrollAction(Copy.Action, Copy.Amount, Copy.Bar);
}

void TScrollHost::SyncBars() {}

void TScrollHost::VScrollAction(int32_t, int32_t, TScrollBar*) {}

void TScrollHost::HScrollAction(int32_t, int32_t, TScrollBar*) {}

// --- TScrollView ---

bool TScrollView::Init(const TCellRect& Bounds, uint16_t Bars) {
  if (!TScrollHost::Init(Bounds, Bars)) return false;
  ScrollX = ScrollY = LimitX = LimitY = 0;
  HLineStep = VLineStep = HPageStep = VPageStep = 0;
  return true;
}

int32_t TScrollView::RangeX() {
  TCellRect Client;
  GetClientRect(Client);
  return AxisRange(LimitX, Client.B.X - Client.A.X);
}

int32_t TScrollView::RangeY() {
  TCellRect Client;
  GetClientRect(Client);
  return AxisRange(LimitY, Client.B.Y - Client.A.Y);
}

TCellRect TScrollView::ClientAfterLayout() {
  TCellRect Client;
  GetLayoutRect(-1, Client);
  for (int32_t I = 0; I < ChildCount; ++I) {
    const TView* Child = Children[I];
    if (!Child->HasState(vsVisible)) continue;
    switch (Child->Align) {
      case laTop: Client.A.Y += Child->Size.Y; break;
      case laBottom: Client.B.Y -= Child->Size.Y; break;
      case laLeft: Client.A.X += Child->Size.X; break;
      case laRight: Client.B.X -= Child->Size.X; break;
      default: break;
    }
  }
  Client.B.X = std::max(Client.B.X, Client.A.X);
  Client.B.Y = std::max(Client.B.Y, Client.A.Y);
  return Client;
}

void TScrollView::StoreLimit(int32_t X, int32_t Y, const TCellRect& Client) {
  LimitX = X;
  LimitY = Y;
  const int32_t MaxX = AxisRange(LimitX, Client.B.X - Client.A.X);
  const int32_t MaxY = AxisRange(LimitY, Client.B.Y - Client.A.Y);
  ScrollX = std::min(ScrollX, MaxX);
  ScrollY = std::min(ScrollY, MaxY);
  if (HBar != nullptr) HBar->SetParams(ScrollX, MaxX, HBar->Page);
  if (VBar != nullptr) VBar->SetParams(ScrollY, MaxY, VBar->Page);
}

void TScrollView::SetBounds(const TCellRect& Bounds) {
  TScrollHost::SetBounds(Bounds);
  StoreLimit(LimitX, LimitY, ClientAfterLayout());
}

void TScrollView::SyncBars() {
  if (HBar != nullptr) HBar->SetValue(ScrollX);
  if (VBar != nullptr) VBar->SetValue(ScrollY);
}

// While the thumb is dragged the bar draws it under the pointer itself; the bars take the
// position again once it is let go.
void TScrollView::VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) {
  ScrollTo(ScrollX, ScrollActionTarget(Action, Amount, Bar, ScrollY, VLineStep, VPageStep, LimitY, RangeY()));
  if (Action != saThumbDragged) SyncBars();
}

void TScrollView::HScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) {
  ScrollTo(ScrollActionTarget(Action, Amount, Bar, ScrollX, HLineStep, HPageStep, LimitX, RangeX()), ScrollY);
  if (Action != saThumbDragged) SyncBars();
}

void TScrollView::ScrollBy(int32_t DX, int32_t DY) {
  if (DX == 0 && DY == 0) return;
  TCellRect Client;
  GetClientRect(Client);
  const TCellPoint Moved = {ClampToInt32(int64_t(Cursor.X) - DX), ClampToInt32(int64_t(Cursor.Y) - DY)};
  const bool CursorFollows = HasState(vsCursorShown) && Client.Contains(Moved);
  if (CursorFollows) Cursor = Moved;
  if (DX != 0) {
    ScrollX = ClampToInt32(int64_t(ScrollX) + DX);
    ScrollRect(Client, {ClampToInt32(int64_t(Client.A.X) + DX), Client.A.Y});
  }
  if (DY != 0) {
    ScrollY = ClampToInt32(int64_t(ScrollY) + DY);
    ScrollRect(Client, {Client.A.X, ClampToInt32(int64_t(Client.A.Y) + DY)});
  }
  if (CursorFollows) SetCursor(Cursor.X, Cursor.Y, nullptr);
}

void TScrollView::ScrollTo(int32_t X, int32_t Y) {
  if (X == ScrollX && Y == ScrollY) return;
  ScrollBy(ClampToInt32(int64_t(X) - ScrollX), ClampToInt32(int64_t(Y) - ScrollY));
}

void TScrollView::SetLimit(int32_t X, int32_t Y) {
  if (X == LimitX && Y == LimitY) return;
  LimitX = X;
  LimitY = Y;
  const int32_t MaxX = RangeX(), MaxY = RangeY();
  if (HBar != nullptr) HBar->SetMax(MaxX);
  if (VBar != nullptr) VBar->SetMax(MaxY);
  // Shrunk below the position: scroll back to the new end, the contents moving with it.
  if (ScrollX > MaxX) HScrollAction(saThumbReleased, MaxX, nullptr);
  if (ScrollY > MaxY) VScrollAction(saThumbReleased, MaxY, nullptr);
}

void TScrollView::SetVSteps(int32_t PageStep, int32_t LineStep) {
  VPageStep = PageStep;
  VLineStep = LineStep;
  SyncBars();
}

void TScrollView::SetHSteps(int32_t PageStep, int32_t LineStep) {
  HPageStep = PageStep;
  HLineStep = LineStep;
  SyncBars();
}

/*
 * Lays out, draws and navigates a scrollable list of numbered items, in one scrolled column or in
 * columns side by side. Layout derives Columns, RowsPerColumn and the scroll limits from the
 * client size and ItemCount; drawing and hit testing both map cells to items by column *
 * RowsPerColumn + row, so they depend on it being current. Keys and mouse presses end in
 * FocusItemNotify, which repaints the old and new item and tells the owner if the focus changed.
 * Descendants supply the texts and react to items through the hooks, whose defaults do nothing.
 */
#include "ui/list_view.h"

#include <algorithm>
#include <cstring>

#include "platform/input/keys.h"
#include "ui/draw_region.h"

namespace {

// Item indexes are 32-bit; column x rows and column x width are not, so they are formed in
// 64 bits and checked against the items before use.
int64_t FloorDiv(int64_t Value, int64_t Divisor) {
  // Division in C++ rounds towards zero, so cells left of the first column would fall into column
  // 0: -1 / 10 is 0, but the floor is -1.
  const int64_t Quotient = Value / Divisor;
  return (Value % Divisor != 0 && (Value < 0) != (Divisor < 0)) ? Quotient - 1 : Quotient;
}

// For a Value of zero or more and a positive Divisor: 12 items in rows of 5 give (12 + 4) / 5 = 3.
int32_t CeilDiv(int64_t Value, int64_t Divisor) { return int32_t((Value + Divisor - 1) / Divisor); }

int32_t ClampToInt32(int64_t Value) { return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

TCellPoint MousePoint(const TEventRecord& Event) { return {Event.Mouse.X, Event.Mouse.Y}; }

int32_t Width(const TCellRect& Rect) { return std::max(Rect.B.X - Rect.A.X, 0); }
int32_t Height(const TCellRect& Rect) { return std::max(Rect.B.Y - Rect.A.Y, 0); }

}  // namespace

// Limits painting to the client area while the object lives, by marking the four strips between
// the view's extent and its client as covered. The region's state is saved first, so that the
// destructor can put it back.
TClientOnly::TClientOnly(TView& Painted, TDrawRegion& Painting) : Region(Painting), Saved(Painting.Mark()) {
  Painted.GetClientRect(Client);
  const TCellRect Extent = Painted.GetExtent();
  const TCellRect Around[4] = {
      {Extent.A, {Extent.B.X, Client.A.Y}},
      {{Extent.A.X, Client.B.Y}, Extent.B},
      {{Extent.A.X, Client.A.Y}, {Client.A.X, Client.B.Y}},
      {{Client.B.X, Client.A.Y}, {Extent.B.X, Client.B.Y}},
  };
  // Strip is a copy, moved by the region's origin before it is added.
  for (TCellRect Strip : Around) {
    Strip.Move(Region.Origin.X, Region.Origin.Y);
    Region.AddCovered(Strip, Saved.CoveredCount);
  }
  Changed = Region.CoveredCount != Saved.CoveredCount;
  if (Changed) Region.BuildVisibleList();
  Painted.GetVisibleRect(&Region, Area);
  Area.Intersect(Client);
}

// Restoring the mark drops the added strips; the visible list must then be rebuilt, as it was
// built with them.
TClientOnly::~TClientOnly() {
  if (!Changed) return;
  Region.Restore(Saved);
  Region.BuildVisibleList();
}

bool TListView::Init(const TCellRect& Bounds, int32_t ItemWidth, uint16_t Bars) {
  if (!TScrollView::Init(Bounds, Bars)) return false;
  TCellRect Client;
  GetClientRect(Client);
  Focused = -1;
  Columns = 1;
  ItemCount = 0;
  RowsPerColumn = 1;
  // Without an item width one column fills the client.
  ColumnWidth = ItemWidth > 0 ? ItemWidth : Width(Client);
  Cursor = {Client.A.X + 1, Client.A.Y};
  EventMask |= ekMouseDown | ekKeyDown | ekNotify;
  State |= vsCursorShown;
  SelectOptions |= soSelectable;
  SetVSteps(0, 1);
  SetHSteps(0, ColumnWidth);
  return true;
}

bool TListView::InitSingleColumn(const TCellRect& Bounds, uint16_t Bars) {
  if (!Init(Bounds, 0, Bars)) return false;
  SetHSteps(0, 1);
  return true;
}

// --- Layout ---

void TListView::Layout(const TCellRect& Client, bool FromBounds) {
  const int32_t W = Width(Client), H = Height(Client), Step = ColumnStep();
  if (SideBySide()) {
    RowsPerColumn = std::max(H, 1);
    // Side by side, the height fixes the rows and the item count the columns: 12 items with 5 rows
    // need 3 columns if the client is wider than one. An empty list still gets one column.
    const int32_t Needed = W > ColumnWidth ? CeilDiv(ItemCount, RowsPerColumn) : ItemCount / RowsPerColumn;
    Columns = std::max(Needed, 1);
    StoreLimit(ClampToInt32(int64_t(Columns) * ColumnWidth + W % Step), 0, Client);
  } else {
    Columns = std::max(W / Step, 1);
    RowsPerColumn = CeilDiv(ItemCount, Columns);
    // A page is one row less than the height, so one row stays visible from page to page.
    VPageStep = H - 1;
    if (FromBounds && VPageStep < 1) VPageStep = 1;
    VLineStep = 1;
    StoreLimit(ColumnWidth, RowsPerColumn, Client);
  }
  if (FromBounds && HBar != nullptr) {
    // Whole columns only: a width of 25 with a step of 10 pages by 20.
    HPageStep = (W / Step) * Step;
    HLineStep = ColumnWidth;
  }
}

void TListView::SetBounds(const TCellRect& Bounds) {
  TScrollView::SetBounds(Bounds);
  // The base class must take the new bounds first, as the layout is computed from the client area
  // that results.
  Layout(ClientAfterLayout(), true);
}

void TListView::SetColumnWidth(int32_t ItemWidth) {
  ColumnWidth = ItemWidth;
  // Setting the same bounds again recomputes the columns, limits and steps for the new width.
  SetBounds(GetBounds());
}

void TListView::SetRange(int32_t Count) {
  TCellRect Client;
  GetClientRect(Client);
  ItemCount = std::max(Count, 0);
  // A focused item that no longer exists loses the focus without a report to the owner. This has
  // to follow the new ItemCount.
  if (Focused >= ItemCount) {
    Focused = -1;
    Cursor = {Client.A.X + 1, Client.A.Y};
  }
  Layout(Client, false);
}

void TListView::GetItemRect(int32_t Index, TCellRect& Rect) {
  // The rectangle stays empty for an invalid or invisible item, which DrawItem takes as nothing to
  // repaint.
  Rect = {};
  if (Index < 0 || Index >= ItemCount) return;
  TCellRect Client;
  GetClientRect(Client);
  int64_t X = 0, Y = 0;
  if (SideBySide()) {
    // With 5 rows, item 12 is in column 2, row 2. At a column width of 10 and ScrollX 10 it starts
    // 10 cells from the client's left edge.
    X = int64_t(Index / RowsPerColumn) * ColumnWidth - ScrollX;
    Y = Index % RowsPerColumn;
    if (X + ColumnWidth <= 0 || X >= Width(Client)) return;  // the column is out of view
  } else {
    Y = int64_t(Index) - ScrollY;
    if (Y < 0 || Y >= Height(Client)) return;
  }
  Rect.Assign(ClampToInt32(Client.A.X + X), ClampToInt32(Client.A.Y + Y), ClampToInt32(Client.A.X + X + ColumnWidth),
              ClampToInt32(Client.A.Y + Y + 1));
  // A column that is partly scrolled out is cut to its visible part.
  Rect.Intersect(Client);
}

int32_t TListView::ItemAt(TCellPoint Point) {
  TCellRect Client;
  GetClientRect(Client);
  if (!Client.Contains(Point)) return -1;
  const int64_t Column = (int64_t(ScrollX) + Point.X - Client.A.X) / ColumnStep();
  const int64_t Row = int64_t(ScrollY) + Point.Y - Client.A.Y;
  // Below the last row of a column the formula would run on into the next column's items.
  if (SideBySide() && Row >= RowsPerColumn) return -1;
  const int64_t Index = Column * RowsPerColumn + Row;
  return Index < ItemCount ? int32_t(Index) : -1;
}

// --- Drawing ---

void TListView::Draw(TDrawRegion& Region) {
  // Must stay alive until the end of Draw, since its destructor lifts the limit on painting.
  const TClientOnly Only(*this, Region);
  const TCellRect& Client = Only.Client;
  const TCellRect& Area = Only.Area;
  if (Area.Empty()) return;
  const int64_t Step = ColumnStep();
  // Only columns that touch the visible area are drawn, including those cut at either side.
  const int64_t FirstColumn = FloorDiv(int64_t(ScrollX) + Area.A.X - Client.A.X, Step);
  const int64_t LastColumn = FloorDiv(int64_t(ScrollX) + Area.B.X - 1 - Client.A.X, Step);
  for (int32_t Y = Area.A.Y; Y < Area.B.Y; ++Y) {
    const int64_t Row = int64_t(ScrollY) + Y - Client.A.Y;
    if (SideBySide() && Row >= RowsPerColumn) continue;
    for (int64_t Column = FirstColumn; Column <= LastColumn; ++Column) {
      const int64_t X = Client.A.X + Column * Step - ScrollX;
      const int64_t Item = Column * RowsPerColumn + Row;
      // Past the items every cell is a blank in the normal colour.
      const int32_t Index = Item >= 0 && Item < ItemCount ? int32_t(Item) : ItemCount;
      const TCellRect Cell = {{ClampToInt32(X), Y}, {ClampToInt32(X + Step), Y + 1}};
      Region.Colour = IsFocused(Index) && Index < ItemCount ? ListFocusedColour : ListNormalColour;
      DrawItemText(Region, Cell, Index);
      // The cursor goes on the first character of the text, behind the leading blank.
      if (Index == Focused) SetCursor(Cell.A.X + 1, Y, &Region);
    }
  }
}

void TListView::DrawItemText(TDrawRegion& Region, const TCellRect& Rect, int32_t Index) {
  // Room for a blank, MaxItemText characters, another blank and the terminator.
  char Text[MaxItemText + 3] = " ";
  int32_t Length = 1;
  if (Index >= 0 && Index < ItemCount) {
    const int32_t Most = std::clamp(ColumnWidth - 2, 0, MaxItemText);
    char Item[MaxItemText + 1] = {};
    // Region.Colour is passed by reference, so GetText may change the item's colour before
    // anything is written.
    GetText(Item, Index, Most, Region.Colour);
    const int32_t ItemLength = int32_t(strnlen(Item, size_t(Most)));
    std::memcpy(Text + 1, Item, size_t(ItemLength));
    Text[ItemLength + 1] = ' ';
    Length = ItemLength + 2;
  }
  if (Columns > 1 && Index < ItemCount && IsFocused(Index)) {
    // The highlight covers the text only, so that neighbouring columns stay apart.
    TCellRect Shown = Rect;
    Shown.B.X = std::min(Rect.B.X, Rect.A.X + Length);
    Region.WriteText(Shown, Text, Length);
    Region.Colour = ListNormalColour;
    Region.FillRect({{Shown.B.X, Rect.A.Y}, Rect.B}, uint8_t(ListNormalColour >> 4));
  } else {
    Region.WriteText(Rect, Text, Length);
    if (Index >= ItemCount) return;
    uint8_t Attrs[MaxItemText + 3];
    std::memset(Attrs, uint8_t(Region.Colour), size_t(Length));
    // Attrs starts out in the item's colour, so a descendant needs to change only the characters
    // it wants different. On true the text is written again with these attributes.
    if (!GetItemAttrs(Index, Attrs, Length)) return;
    TCell Cells[MaxItemText + 3];
    // The attribute is the high byte of a cell, the character the low byte.
    for (int32_t i = 0; i < Length; ++i) Cells[i] = TCell(uint16_t(Attrs[i]) << 8 | uint8_t(Text[i]));
    Region.WriteCells(Rect.A.X, Rect.A.Y, std::min(Length, Rect.B.X - Rect.A.X), 1, Cells);
  }
}

bool TListView::GetItemAttrs(int32_t, uint8_t*, int32_t) { return false; }

void TListView::DrawItem(int32_t Index) {
  TCellRect Rect;
  GetItemRect(Index, Rect);
  if (!Rect.Empty()) RedrawRect(Rect);
}

// --- Focus ---

void TListView::FocusItem(int32_t Index, bool Scroll) {
  // Any index outside the items means no focus.
  if (Index < 0 || Index >= ItemCount) Index = -1;
  const int32_t Old = Focused;
  Focused = Index;
  if (Old != Focused) {
    // Both repaints come after Focused has changed, because drawing compares against it to choose
    // the colours.
    DrawItem(Old);
    DrawItem(Focused);
  }
  if (Scroll && Focused >= 0) ScrollToFocused();
}

void TListView::FocusItemNotify(int32_t Index, bool Scroll) {
  const int32_t Old = Focused;
  FocusItem(Index, Scroll);
  // Compared after FocusItem, which may have turned an invalid index into -1; refocusing the same
  // item reports nothing.
  if (Focused != Old) FocusChanged();
}

void TListView::FocusChanged() { DeliverToOwner(ekCommand, cmdListFocusChanged, uintptr_t(this)); }

bool TListView::IsFocused(int32_t Index) { return Index == Focused; }

void TListView::ScrollToFocused() {
  if (Focused < 0) return;
  TCellRect Client;
  GetClientRect(Client);
  const int32_t W = Width(Client), H = Height(Client);
  if (!SideBySide()) {
    // One row of context above and below the focused one, except at the ends of the list.
    const int64_t Top = ScrollY, F = Focused;
    int64_t Target = Top;
    if (H <= 1) {
      // No room for context: the focused row itself must stay in view.
      if (F != Top) Target = F;
    } else if (F <= Top) {
      Target = std::max<int64_t>(F - 1, 0);
    } else if (F >= Top + H - 1) {
      if (F == LastItem()) {
        if (F > Top + H - 1) Target = F + 1 - H;
      } else {
        // With 5 rows from Top 0, focusing row 4 of a longer list scrolls to 4 + 2 - 5 = 1, which
        // leaves row 5 visible below it. Were row 4 the last, nothing would scroll.
        Target = F + 2 - H;
      }
    }
    ScrollTo(ScrollX, ClampToInt32(std::clamp<int64_t>(Target, 0, std::max(RangeY(), 0))));
  } else {
    const int64_t Step = ColumnStep();
    const int64_t Column = Focused / RowsPerColumn;
    const int64_t X = Column * Step;
    const int64_t Shown = std::max<int64_t>(W / Step, 1);
    int64_t Target = ScrollX;
    if (X < ScrollX) Target = X;
    else if (X + Step > int64_t(ScrollX) + W) Target = (Column - Shown + 1) * Step;
    ScrollTo(ClampToInt32(std::clamp<int64_t>(Target, 0, std::max(RangeX(), 0))), ScrollY);
  }
  SyncBars();
}

void TListView::SetState(uint16_t Bits, bool Enable) {
  TScrollView::SetState(Bits, Enable);
  // Gaining or losing the input focus repaints the focused item alone.
  if (Bits & vsFocused) DrawItem(Focused);
}

void TListView::HScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) {
  int32_t Target = ScrollActionTarget(Action, Amount, Bar, ScrollX, HLineStep, HPageStep, LimitX, RangeX());
  // Rounded down to a column start: 17 becomes 10 with a step of 10.
  if (SideBySide()) Target = Target / ColumnStep() * ColumnStep();
  ScrollTo(Target, ScrollY);
  // During a thumb drag the bars are left alone; they are synchronised by the actions that follow.
  if (Action != saThumbDragged) SyncBars();
}

// --- Items hooks (for descendants) ---

bool TListView::ItemMouseDown(bool) { return false; }
bool TListView::ItemMouseUp(bool) { return false; }
bool TListView::ItemDoubleClick(bool) { return false; }
// False leaves Enter on a focused item unhandled.
bool TListView::ItemEnter(bool) { return false; }

void TListView::GetText(char* Text, int32_t, int32_t, uint32_t&) { Text[0] = 0; }

// --- Events ---

void TListView::HandleEvent(TEventRecord& Event) {
  // The base class sees the event first; if it consumes it, Kind no longer matches below.
  TScrollView::HandleEvent(Event);
  if (Event.Kind == ekKeyDown && ItemCount > 0) {
    if (HandleKey(Event)) MarkHandled(Event);
  } else if (Event.Kind == ekMouseDown) {
    HandleMouseDown(Event);
  }
}

bool TListView::HandleKey(TEventRecord& Event) {
  TCellRect Client;
  GetClientRect(Client);
  const bool Narrow = Width(Client) < ColumnWidth;  // one column wider than the list
  const int64_t F = Focused, Last = LastItem();
  int64_t Target = -2;  // -2: the focus stays
  switch (Event.KeyCode()) {
    case kcEnter:
    // With nothing focused Enter is consumed without calling the hook.
    case kcCtrlEnter: return Focused < 0 || ItemEnter(true);
    case kcHome: Target = 0; break;
    case kcEnd: Target = Last; break;
    case kcUp:
      if (F > 0) Target = F - 1;
      break;
    case kcDown:
      // With no focus F is -1, so Down goes to item 0, while Up does nothing.
      if (F + 1 <= Last) Target = F + 1;
      break;
    case kcPgUp:
      if (!SideBySide()) Target = std::max<int64_t>(F - VPageStep, 0);
      break;
    case kcPgDn:
      if (!SideBySide()) Target = std::min<int64_t>(F + VPageStep, Last);
      break;
    case kcLeft:
      if (Columns > 1) {
        // Same row, one column back: with 5 rows item 12 goes to 7, and item 3 stops at 0.
        Target = std::max<int64_t>(F - RowsPerColumn, 0);
      } else if (ScrollX > 0) {
        ScrollBy(-1, 0);
        SyncBars();
      } else if (!Narrow) {
        return false;  // the owner may move the focus
      }
      break;
    case kcRight:
      if (Columns > 1) {
        Target = std::min<int64_t>(F + RowsPerColumn, Last);
      } else if (!Narrow) {
        // The whole width is already visible, so the key is left for the owner.
        return false;
      } else if (int64_t(ScrollX) + Width(Client) < ColumnWidth) {
        ScrollBy(1, 0);
        SyncBars();
      }
      break;
    default: return false;
  }
  if (Target != -2) FocusItemNotify(int32_t(Target), true);
  // A key the list knows counts as handled even when the focus is already at the end.
  return true;
}

void TListView::HandleMouseDown(TEventRecord& Event) {
  const TCellPoint At = GlobalToLocal(MousePoint(Event));
  TCellRect Client;
  GetClientRect(Client);
  if (!Client.Contains(At)) return;
  const bool Left = (Event.Mouse.Buttons & 1) != 0;
  bool Double = Event.Mouse.Double != 0;
  const int32_t Item = ItemAt(At);
  if (Item >= 0) {
    // The first press on an item only focuses it: a double click needs two on the same one.
    if (Item != Focused) Double = false;
    FocusItemNotify(Item, false);
    if (Left) {
      if (Double) {
        // A double click the hook declines is left unhandled, and no tracking starts.
        if (ItemDoubleClick(true)) MarkHandled(Event);
        return;
      }
      if (ItemMouseDown(true)) {
        MarkHandled(Event);
        return;
      }
    }
  }
  // Tracking runs its own event loop and returns after the button is released.
  if (!Double) TrackMouse(Event);
  MarkHandled(Event);
}

int32_t TListView::TrackedItem(TCellPoint Point) {
  TCellRect Client;
  GetClientRect(Client);
  const int64_t Step = ColumnStep();
  int64_t X = int64_t(Point.X) - Client.A.X, Y = int64_t(Point.Y) - Client.A.Y;
  // The pointer may leave the client along the scrolling direction only. Side by side the row is
  // held within the column, so dragging sideways reaches further columns; otherwise the horizontal
  // position is held and dragging up or down reaches hidden rows.
  if (SideBySide()) Y = std::clamp<int64_t>(Y, 0, RowsPerColumn - 1);
  else X = std::clamp<int64_t>(X, 0, std::max(Width(Client) - 1, 0));
  const int64_t Column = FloorDiv(ScrollX + X, Step);
  const int64_t Row = ScrollY + Y;
  if (Row < 0 || Row >= RowsPerColumn) return -1;
  const int64_t Index = Column * RowsPerColumn + Row;
  return Index >= 0 && Index < ItemCount ? int32_t(Index) : -1;
}

// While the button is held the item under the pointer is focused; holding it beyond an edge
// scrolls with each repeat.
void TListView::TrackMouse(const TEventRecord& Press) {
  const bool Left = (Press.Mouse.Buttons & 1) != 0;
  TEventRecord Event{};
  while (NextMouseEvent(Event, ekMouseMove | ekMouseRepeat | ekMouseUp)) {
    if ((Event.Kind & ekMouseKinds) == 0) continue;
    const TCellPoint At = GlobalToLocal(MousePoint(Event));
    const int32_t Item = TrackedItem(At);
    // Moving alone does not scroll; the next repeat or the release brings the item into view.
    if (Item >= 0 && Item != Focused) FocusItemNotify(Item, false);
    if (Event.Kind == ekMouseRepeat) ScrollToFocused();
    if (Event.Kind == ekMouseUp) {
      ScrollToFocused();
      // ItemAt is used here rather than TrackedItem, so a release outside the client passes false.
      if (Left) ItemMouseUp(Focused >= 0 && ItemAt(At) == Focused);
      break;
    }
  }
}

/*
 * Runs the pop-up list of a combo box as a modal window around one list view. The window works out
 * its place from the combo box, creates the list inside its client area and then mostly relays:
 * the list ends with a command, which reaches the window as an ekEndModal event, and the window
 * ends with the same command. The chosen row travels as the window's data, through SetData and
 * GetData. The item text stays with the caller and must outlive the box.
 */
#include "ui/drop_down.h"

#include <cstring>

#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "ui/draw_region.h"
#include "ui/multi_string.h"

namespace {

int32_t PairStep(bool TwoColumns) { return TwoColumns ? 2 : 1; }

}  // namespace

// --- The list ---

bool TDropDownList::Init(const TCellRect& Bounds, const char* ListItems, bool Pairs) {
  if (!InitSingleColumn(Bounds, 0)) return false;
  Items = ListItems;
  TwoColumns = Pairs;
  // A pair takes two strings but one row: four strings give two rows, and row 1 reads string 2.
  // The division drops a last string without a partner.
  SetRange(CountMultiString(Items) / PairStep(TwoColumns));
  return true;
}

void TDropDownList::HandleEvent(TEventRecord& Event) {
  if (Event.Kind == ekKeyDown && (Event.KeyCode() == kcEnter || Event.KeyCode() == kcEsc)) {
    EndModal(Event.KeyCode() == kcEnter ? cmdOk : cmdCancel);
    MarkHandled(Event);
    return;
  }
  TListView::HandleEvent(Event);
}

bool TDropDownList::ItemMouseUp(bool OverFocused) {
  // A button released away from the focused item leaves the box open.
  if (OverFocused) EndModal(cmdOk);
  return true;
}

void TDropDownList::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  // Emptied before the checks, so an index without an item gives an empty text. Text needs room
  // for MaxLength characters and the terminator.
  Text[0] = 0;
  const char* Item = GetMultiStringItem(Items, Index * PairStep(TwoColumns));
  if (Item == nullptr || MaxLength <= 0) return;
  const size_t Length = strnlen(Item, size_t(MaxLength));
  std::memcpy(Text, Item, Length);
  Text[Length] = 0;
}

// --- The box ---

TCellRect DropDownBounds(const TCellRect& Combo, int32_t Count, int32_t ScreenRows) {
  int32_t Height = Count + 2;  // the frame's rows
  if (Height > ScreenRows / 2) Height = ScreenRows / 2;
  const int32_t Y = Combo.A.Y;
  TCellRect Bounds = {{Combo.A.X, 0}, {Combo.B.X, 0}};
  const int32_t Below = ScreenRows - (Y + 1);
  // On 25 rows, 20 items want 22 rows and are held to 12. A combo box at row 5 gets rows 6 to 17
  // below it. At row 20 the box would end at 33, and 4 rows below are fewer than 20 above, so it
  // takes rows 8 to 19.
  if (Y + 1 + Height <= ScreenRows || Below >= Y) {
    Bounds.A.Y = Y + 1;
    Bounds.B.Y = Y + 1 + Height < ScreenRows ? Y + 1 + Height : ScreenRows;
  } else {
    if (Height > Y) Height = Y;
    Bounds.A.Y = Y - Height;
    Bounds.B.Y = Y;
  }
  return Bounds;
}

bool TDropDownWindow::Init(const TCellRect& Combo, const char* Items, bool TwoColumns) {
  const int32_t Count = CountMultiString(Items) / PairStep(TwoColumns);
  if (!TWindow::Init(DropDownBounds(Combo, Count, ScreenHeight), nullptr, 0)) return false;
  Options |= voFrame | voShadow;
  TCellRect Client;
  GetClientRect(Client);
  List = NewObject<TDropDownList>(Client, Items, TwoColumns);
  if (List == nullptr) return false;
  List->Align = laFill;
  // Until Insert succeeds the list has no other owner, so a failure deletes it here; clearing List
  // keeps the methods that test it from using a dead pointer.
  if (Insert(List) == nullptr) {
    delete List;
    List = nullptr;
    return false;
  }
  return true;
}

void TDropDownWindow::Draw(TDrawRegion& Region) {
  Region.DrawSingleFrame(GetExtent());
  TCellRect Inner = GetExtent();
  Inner.Grow(-1, -1);
  Region.Colour = DefaultRegionColour;
  Region.FillRect(Inner, DefaultBackground);
}

void TDropDownWindow::HandleEvent(TEventRecord& Event) {
  if (Event.Kind == ekMouseDown) {
    TCellRect Client;
    GetClientRect(Client);
    if (!Client.Contains(GlobalToLocal({Event.Mouse.X, Event.Mouse.Y}))) {
      EndModal(cmdCancel);
      MarkHandled(Event);
      return;
    }
  }
  if (Event.Kind == ekEndModal && Event.Target != nullptr && Event.Target == List) {
    // Read before MarkHandled, so that nothing done to the event there can change the command
    // passed on.
    const uint32_t Command = Event.Message.Command;
    MarkHandled(Event);
    EndModal(Command);
    return;
  }
  TWindow::HandleEvent(Event);
}

int32_t TDropDownWindow::DataSize() { return 4; }

void TDropDownWindow::GetData(void* Record) {
  // Without a list the record gets -1. memcpy is used so that Record need not be aligned for an
  // int32_t.
  const int32_t Focused = List != nullptr ? List->Focused : -1;
  std::memcpy(Record, &Focused, sizeof Focused);
}

void TDropDownWindow::SetData(const void* Record) {
  int32_t Index = 0;
  std::memcpy(&Index, Record, sizeof Index);
  if (List != nullptr) List->FocusItem(Index, true);
}

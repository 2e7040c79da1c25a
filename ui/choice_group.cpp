/*
 * Runs a column of check boxes or radio buttons whose whole choice lives in the 32-bit Value.
 * HandleEvent turns events into a row: arrows and the mouse go through FocusItem, which may press
 * the item, while Space and hot letters call Press directly. Press changes Value and queues
 * cmdChoiceChanged for the owner. ItemEnabled decides both what can be pressed and which colour a
 * row gets, so it depends on the EnableMask that Init derives from the height. GetData and SetData
 * copy Value as the 4-byte data share.
 */
#include "ui/choice_group.h"

#include <cstring>

#include "platform/input/keys.h"
#include "ui/dispatch.h"
#include "ui/draw_region.h"
#include "ui/hot_letter.h"
#include "ui/multi_string.h"

namespace {

// A 32-bit mask has no bit for item 32 and later.
constexpr int32_t MaskBits = 32;

}  // namespace

uint32_t ChoiceRowsMask(int32_t Rows) {
  if (Rows <= 0) return 0;
  // Shifting a 32-bit value by 32 or more is undefined in C++, so those counts are answered first.
  // For 4 rows the last line gives 16 - 1 = 0xF.
  if (Rows >= MaskBits) return 0xFFFFFFFFu;
  return (uint32_t(1) << Rows) - 1;
}

bool TChoiceGroup::Init(const TCellRect& Bounds, uint8_t GroupKind, const char* GroupItems, const char* GroupTemplate,
                        uint8_t GroupMark) {
  if (!TView::Init(Bounds)) return false;
  Kind = GroupKind;
  Items = GroupItems;
  Template = GroupTemplate;
  Mark = GroupMark;
  Value = 0;
  Focused = 0;
  // The mask follows the height, not the number of items, so rows without an item get a bit too.
  // StepFocus and the mouse code therefore also compare the row with ItemCount().
  EnableMask = ChoiceRowsMask(Rows());
  Options = voDrawnByOwner;
  EventMask |= ekMouseDown | ekKeyDown | ekKeyPreview | ekKeyLate;
  SelectOptions |= soSelectable;
  State |= vsCursorShown;
  Cursor = {1, 0};
  return true;
}

int32_t TChoiceGroup::Rows() {
  TCellRect Client;
  GetClientRect(Client);
  return Client.B.Y > Client.A.Y ? Client.B.Y - Client.A.Y : 0;
}

int32_t TChoiceGroup::ItemCount() const { return CountMultiString(Items); }

bool TChoiceGroup::ItemEnabled(int32_t Index) const {
  return Index >= 0 && Index < MaskBits && (EnableMask >> Index & 1) != 0;
}

bool TChoiceGroup::IsMarked(int32_t Index) {
  if (Kind == cgCheckBoxes) return Index >= 0 && Index < MaskBits && (Value >> Index & 1) != 0;
  // Value is an index here: 0 means that the first item is chosen, not that none is.
  return Index >= 0 && Value == uint32_t(Index);
}

void TChoiceGroup::Press(int32_t Index) {
  if (!ItemEnabled(Index)) return;
  const uint32_t Old = Value;
  if (Kind == cgCheckBoxes) {
    Value ^= uint32_t(1) << Index;
  } else {
    Value = uint32_t(Index);
  }
  if (Value != Old) Redraw();
  QueueMessage(Owner, ekCommand, cmdChoiceChanged, uintptr_t(this));
}

void TChoiceGroup::FocusItem(const TEventRecord& Event, int32_t Index) {
  Focused = Index;
  // A mouse press arrives as ekMouseDown and just moves the focus; HandleEvent calls again with
  // the release to press the item.
  if (Event.Kind == ekMouseUp || (Kind == cgRadioButtons && (Event.Kind & ekKeyKinds) != 0)) Press(Index);
  Redraw();
}

void TChoiceGroup::SetEnableMask(uint32_t Mask) {
  if (Mask == EnableMask) return;
  EnableMask = Mask;
  SetState(vsDisabled, Mask == 0);
  Redraw();
}

void TChoiceGroup::SetState(uint16_t Bits, bool Enable) {
  const uint16_t Old = State;
  TView::SetState(Bits, Enable);
  if (((Old ^ State) & vsFocused) != 0 && Focused >= 0) Redraw();
}

int32_t TChoiceGroup::DataSize() { return 4; }

void TChoiceGroup::GetData(void* Record) { std::memcpy(Record, &Value, sizeof Value); }

void TChoiceGroup::SetData(const void* Record) {
  std::memcpy(&Value, Record, sizeof Value);
  // A value beyond the items is kept in Value, but the focus stays where it was.
  if (Kind == cgRadioButtons && Value < uint32_t(ItemCount())) Focused = int32_t(Value);
  Redraw();
}

// --- Events ---

bool TChoiceGroup::StepFocus(const TEventRecord& Event, int32_t Step) {
  const int32_t Count = Rows();
  if (Count <= 0) return false;
  const int32_t Total = ItemCount();
  int32_t Row = Focused;
  // The count ends the walk when Focused is -1, which Row never equals. With 4 rows, mask 0x9 and
  // the focus on 0, Down passes 1 and 2 and stops at 3.
  for (int32_t Tried = 0; Tried < Count; ++Tried) {
    Row += Step;
    if (Row < 0) Row = Count - 1;
    if (Row >= Count) Row = 0;
    if (Row == Focused) return false;
    if (Row < Total && ItemEnabled(Row)) {
      FocusItem(Event, Row);
      return true;
    }
  }
  return false;
}

int32_t TChoiceGroup::RowAt(const TEventRecord& Event) {
  TCellRect Client;
  GetClientRect(Client);
  const TCellPoint At = GlobalToLocal({Event.Mouse.X, Event.Mouse.Y});
  return Client.Contains(At) ? At.Y - Client.A.Y : -1;
}

void TChoiceGroup::HandleEvent(TEventRecord& Event) {
  if (HasState(vsDisabled)) return;
  switch (Event.Kind) {
    case ekKeyDown: {
      const TKeyCode Key = Event.KeyCode();
      if (Key == kcSpace) {
        if (Focused >= 0) Press(Focused);
        MarkHandled(Event);
      } else if ((Key == kcUp || Key == kcDown) && StepFocus(Event, Key == kcUp ? -1 : 1)) {
        MarkHandled(Event);
      }
      return;
    }
    case ekKeyPreview:
      // A preview key counts only with Alt, so plain letters reach the focused control first;
      // ekKeyLate needs no Alt.
      if ((Event.Key.ShiftState & ksAlt) == 0) return;
      [[fallthrough]];
    case ekKeyLate: {
      const int32_t Count = ItemCount();
      for (int32_t I = 0; I < Count; ++I) {
        if (ItemEnabled(I) && HotLetterOnKey(GetMultiStringItem(Items, I), Event.Key.ScanCode)) {
          Press(I);
          MarkHandled(Event);
          return;
        }
      }
      return;
    }
    case ekMouseDown: {
      const int32_t Row = RowAt(Event);
      if (Row >= 0 && Row < ItemCount() && ItemEnabled(Row)) {
        FocusItem(Event, Row);
        TEventRecord Release{};
        while (NextMouseEvent(Release, ekMouseUp)) {
          if (Release.Kind != ekMouseUp) continue;
          // The row under the release must still be the focused one. Passing Release, not Event,
          // is what makes FocusItem press it.
          if (RowAt(Release) == Focused) FocusItem(Release, Row);
          break;
        }
      }
      // A press on a disabled or empty row is used up as well.
      MarkHandled(Event);
      return;
    }
    default: return;
  }
}

// --- Drawing ---

void TChoiceGroup::Draw(TDrawRegion& Region) {
  TCellRect Client;
  GetClientRect(Client);
  const int32_t Count = ItemCount();
  const int32_t Height = Rows();
  const bool GroupDisabled = HasState(vsDisabled);
  // At most three characters of the template are drawn, which leaves Column its closing zero; the
  // item's text starts at column 4.
  const int32_t MarkWidth = Template != nullptr ? int32_t(strnlen(Template, 3)) : 0;
  for (int32_t Row = 0; Row < Height && Row < Count; ++Row) {
    const int32_t Y = Client.A.Y + Row;
    Region.Colour = GroupDisabled || !ItemEnabled(Row) ? ChoiceDisabledColour : ChoiceColour;
    char Column[4] = {};
    std::memcpy(Column, Template, size_t(MarkWidth));
    if (MarkWidth >= 2 && IsMarked(Row)) Column[1] = char(Mark);
    Region.WriteText({{Client.A.X, Y}, {Client.A.X + MarkWidth, Y + 1}}, Column, MarkWidth);
    if (Row == Focused) SetCursor(Client.A.X + 1, Y, &Region);
    Region.WriteHotText({{Client.A.X + ChoiceTemplateWidth, Y}, {Client.B.X, Y + 1}}, GetMultiStringItem(Items, Row));
  }
}

/*
 * Shows one item of a multi-string and lets the user pick another from a drop-down box.
 * HandleEvent opens the box through RunDropDown, which presets it with Selected, runs it modally,
 * and stores and reports the choice. Selected is also the data share, so SetData and the box
 * change the same field.
 */
#include "ui/combo_box.h"

#include <cstring>

#include "platform/input/keys.h"
#include "ui/desktop.h"
#include "ui/draw_region.h"
#include "ui/drop_down.h"
#include "ui/multi_string.h"

bool TComboBox::Init(const TCellRect& Bounds, const char* ComboItems, bool Pairs) {
  if (!TView::Init(Bounds)) return false;
  Items = ComboItems;
  TwoColumns = Pairs;
  Selected = 0;
  EventMask = ekMouseDown | ekKeyDown;
  SelectOptions |= soSelectable;
  State |= vsCursorShown;
  Cursor = {1, 0};
  return true;
}

// In a paired list item n is string 2n, so index 1 reads string 2.
const char* TComboBox::GetSelectedItem() { return GetMultiStringItem(Items, TwoColumns ? Selected * 2 : Selected); }

void TComboBox::Draw(TDrawRegion& Region) {
  const uint8_t Attr = HasState(vsFocused) ? ComboFocusedAttr : ComboAttr;
  Region.Colour = Attr;
  const TCellRect Extent = GetExtent();
  Region.FillRect(Extent, uint8_t(Attr >> 4));
  const char* Item = GetSelectedItem();
  // The text keeps clear of the first and last columns; at width 2 or less no room is left for it.
  if (Item != nullptr && Size.X > 2) Region.WriteText({{1, 0}, {Size.X - 1, 1}}, Item);
  if (Size.X > 0) {
    const TCell Arrow = TCell(Attr << 8 | ComboArrowChar);
    Region.WriteCells(Size.X - 1, 0, 1, 1, &Arrow);
  }
}

void TComboBox::SetState(uint16_t Bits, bool Enable) {
  // The state is compared before and after the base call, so a call that leaves the focus bit as
  // it was does not repaint.
  const uint16_t Old = State;
  TView::SetState(Bits, Enable);
  if (((Old ^ State) & vsFocused) != 0) Redraw();
}

int32_t TComboBox::DataSize() { return 4; }

void TComboBox::GetData(void* Record) { std::memcpy(Record, &Selected, sizeof Selected); }

void TComboBox::SetData(const void* Record) {
  std::memcpy(&Selected, Record, sizeof Selected);
  Redraw();
}

TDropDownWindow* TComboBox::CreateDropDown(const TCellRect& Screen) {
  return NewObject<TDropDownWindow>(Screen, Items, TwoColumns);
}

// The box runs modally on the desktop; the combo box gives up the focus meanwhile.
void TComboBox::RunDropDown() {
  const TCellPoint At = LocalToGlobal({0, 0});
  TDropDownWindow* Box = CreateDropDown({At, {At.X + Size.X, At.Y + Size.Y}});
  if (Box == nullptr) return;
  Box->SetData(&Selected);
  SetState(vsFocused, false);
  const uint32_t Result = Desktop.ExecModal(Box);
  // -1 stands for no choice until the box fills it in; it must be read before the box is disposed
  // of.
  int32_t Chosen = -1;
  Box->GetData(&Chosen);
  // An empty list has no focused item: nothing was chosen and Selected stays.
  if (Result == cmdOk && Chosen >= 0) {
    Selected = Chosen;
    Redraw();
    // Selected is stored first, so an owner that reacts to the message already reads the new
    // index.
    DeliverToOwner(ekCommand, cmdComboChanged, uintptr_t(this));
  }
  SetState(vsFocused, true);
  DisposeView(Box);
}

void TComboBox::HandleEvent(TEventRecord& Event) {
  if (!HasState(vsFocused)) return;
  const bool Opens = Event.Kind == ekMouseDown ||
                     (Event.Kind == ekKeyDown && (Event.KeyCode() == kcDown || Event.KeyCode() == kcEnter));
  if (!Opens) return;
  // Marked before the box runs, as the modal loop handles further events before this call returns.
  MarkHandled(Event);
  RunDropDown();
}

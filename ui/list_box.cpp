/*
 * Binds a list view to a collection of records: NewList sets the item count from it, and GetText
 * fetches each item's text from its key when the view draws. SetData and GetData carry the
 * collection pointer and the focused index.
 */
#include "ui/list_box.h"

#include <cstring>

bool TListBox::Init(const TCellRect& Bounds, int32_t ItemWidth, uint16_t Bars) {
  return TListView::Init(Bounds, ItemWidth, Bars);
}

TListBox::~TListBox() { delete Collection; }

int32_t TListBox::DataSize() { return ListBoxDataSize; }

void TListBox::GetData(void* Record) {
  auto* Bytes = static_cast<uint8_t*>(Record);
  std::memcpy(Bytes, &Collection, sizeof Collection);
  std::memcpy(Bytes + sizeof Collection, &Focused, sizeof Focused);
}

void TListBox::SetData(const void* Record) {
  const auto* Bytes = static_cast<const uint8_t*>(Record);
  TRecordCollection* Loaded = nullptr;
  int32_t Index = -1;
  std::memcpy(&Loaded, Bytes, sizeof Loaded);
  std::memcpy(&Index, Bytes + sizeof Loaded, sizeof Index);
  // NewList must come first: it clears the focus, and FocusItem checks Index against the new item
  // count.
  NewList(Loaded);
  FocusItem(Index, true);
  Redraw();
}

void TListBox::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  Text[0] = 0;
  if (Collection == nullptr) return;
  const auto* Key = static_cast<const uint8_t*>(Collection->KeyAt(Index));
  if (Key == nullptr) return;
  // The first byte of the key is its length; the text follows without a terminator.
  int32_t Length = Key[0];
  if (Length > MaxLength) Length = MaxLength;
  if (Length > MaxItemText) Length = MaxItemText;
  if (Length < 0) Length = 0;
  std::memcpy(Text, Key + 1, size_t(Length));
  Text[Length] = 0;
}

void TListBox::NewList(TRecordCollection* NewCollection) {
  if (Collection != NewCollection) delete Collection;
  Collection = NewCollection;
  Focused = -1;
  SetRange(Collection != nullptr ? Collection->Records.Count : 0);
  Redraw();
}

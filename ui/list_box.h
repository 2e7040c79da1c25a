// The list box: a list view over a record collection whose keys are length-prefixed
// strings. It owns its collection. Its data share is the collection pointer (pointer-sized),
// then the focused index (32-bit); loading a share hands the collection in it over to the box.
#pragma once

#include <cstdint>

#include "platform/containers.h"
#include "platform/screen/screen_rect.h"
#include "ui/list_view.h"

constexpr int32_t ListBoxDataSize = int32_t(sizeof(TRecordCollection*) + sizeof(int32_t));

class TListBox : public TListView {
 public:
  TRecordCollection* Collection = nullptr;

  // As TListView::Init; no collection, no items.
  bool Init(const TCellRect& Bounds, int32_t ItemWidth, uint16_t Bars);
  ~TListBox() override;

  int32_t DataSize() override;
  void GetData(void* Record) override;
  void SetData(const void* Record) override;
  // The key of the item cut to MaxLength (and 255) characters; empty without a collection.
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;

  // Takes NewCollection over (nullptr for none) and disposes of the old one unless it is the
  // same; no item focused; repaints.
  virtual void NewList(TRecordCollection* NewCollection);
};

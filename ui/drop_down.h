// The drop-down box of a combo box: a framed window below (or above) the combo box holding a
// list of the combo's items. Enter or a click on an item ends it with cmdOk; Esc, or a press
// outside the list, with cmdCancel.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/list_view.h"
#include "ui/window.h"

// The items of a multi-string, one column of full width. With TwoColumns the items come in
// pairs of which only the first is shown.
class TDropDownList : public TListView {
 public:
  const char* Items = nullptr;  // not owned
  bool TwoColumns = false;

  bool Init(const TCellRect& Bounds, const char* ListItems, bool Pairs);

  // Enter ends the box with cmdOk, Esc with cmdCancel; the rest are the list's keys.
  void HandleEvent(TEventRecord& Event) override;
  bool ItemMouseUp(bool OverFocused) override;
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
};

class TDropDownWindow : public TWindow {
 public:
  TDropDownList* List = nullptr;

  // Combo: the combo box's rectangle on screen. The box is as wide; as high as its items and
  // the frame, at most half the screen; below the combo box when it fits there or there is
  // no less room below than above, else above it.
  bool Init(const TCellRect& Combo, const char* Items, bool TwoColumns);

  // A single-line frame.
  void Draw(TDrawRegion& Region) override;
  // Ends the box with the command the list ended with; a press outside the list cancels.
  void HandleEvent(TEventRecord& Event) override;
  // The list's focused index.
  int32_t DataSize() override;
  void GetData(void* Record) override;
  void SetData(const void* Record) override;
};

// Where the box of a combo box at Combo (screen) goes for Count items on a screen of
// ScreenRows rows.
TCellRect DropDownBounds(const TCellRect& Combo, int32_t Count, int32_t ScreenRows);

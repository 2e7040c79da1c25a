// The scrolling list of the framework: ItemCount items of equal width in one or more columns,
// one focused item, keys and mouse turned into focus moves and into calls of item operations
// that descendants override. Descendants keep the items and give their texts.
//
// Two layouts: with a vertical scroll bar the items run down one column and the list scrolls
// by rows; without one the item columns stand side by side, each as high as the client area,
// and the list scrolls sideways by whole columns.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/draw_region.h"
#include "ui/scroll_view.h"

// Item colours (region colours).
constexpr uint32_t ListFocusedColour = 0x0F;
constexpr uint32_t ListNormalColour = 0x8F;

// Text colour Index (0-15) over the background of the item attribute Attr.
constexpr uint8_t ListTextColour(uint8_t Attr, uint8_t Index) { return uint8_t((Attr & 0xF0) | (Index & 0x0F)); }

// The longest item text GetText is asked for.
constexpr int32_t MaxItemText = 255;

// Items paint only inside the client area: for its lifetime whatever lies around the area (a
// frame, a title row) is covered, and the region is put back afterwards. Client is the view's
// client area and Area the part of it the region shows, both in the view's coordinates.
class TClientOnly {
 public:
  TClientOnly(TView& Painted, TDrawRegion& Painting);
  ~TClientOnly();
  TClientOnly(const TClientOnly&) = delete;
  TClientOnly& operator=(const TClientOnly&) = delete;

  TCellRect Client;
  TCellRect Area;

 private:
  TDrawRegion& Region;
  TRegionMark Saved;
  bool Changed = false;
};

class TListView : public TScrollView {
 public:
  int32_t Focused = -1;  // -1: none
  int32_t Columns = 1;
  int32_t ItemCount = 0;
  int32_t ColumnWidth = 0;
  int32_t RowsPerColumn = 1;

  // ItemWidth 0: the client area's width. Bars (hb bits) as for TScrollHost.
  bool Init(const TCellRect& Bounds, int32_t ItemWidth, uint16_t Bars);
  // One column as wide as the client area, scrolled sideways cell by cell.
  bool InitSingleColumn(const TCellRect& Bounds, uint16_t Bars);

  void Draw(TDrawRegion& Region) override;
  void SetBounds(const TCellRect& Bounds) override;
  void HandleEvent(TEventRecord& Event) override;
  // A change of vsFocused repaints the focused item.
  void SetState(uint16_t Bits, bool Enable) override;
  // Side by side, the list scrolls by whole item columns.
  void HScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) override;

  // --- Operations for descendants ---

  // Stores the width and lays the list out again.
  virtual void SetColumnWidth(int32_t ItemWidth);
  // Repaints one item.
  virtual void DrawItem(int32_t Index);
  // A blank, the item's text and a blank (a single blank past the items) in Rect.
  virtual void DrawItemText(TDrawRegion& Region, const TCellRect& Rect, int32_t Index);
  // Scrolls so that the focused item is shown, with a row of context around it.
  virtual void ScrollToFocused();
  // Tells the owner: cmdListFocusChanged with Info self.
  virtual void FocusChanged();
  // The item hooks return true when they used the event; they are called with true.
  virtual bool ItemMouseDown(bool Flag);
  virtual bool ItemMouseUp(bool OverFocused);
  virtual bool ItemDoubleClick(bool Flag);
  virtual bool ItemEnter(bool Flag);
  // FocusItem, then FocusChanged when the focus moved: every move the user makes comes here.
  virtual void FocusItemNotify(int32_t Index, bool Scroll);
  // Text: room for MaxLength characters and a NUL. Colour may be changed.
  virtual void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour);
  // For an item whose parts differ in colour: Attrs[0..Length) come preset to the item's
  // attribute, Attrs[0] for the leading blank and Attrs[1 + i] for character i of its text.
  // False (here) draws the item in one colour. Single-column lists only.
  virtual bool GetItemAttrs(int32_t Index, uint8_t* Attrs, int32_t Length);
  virtual bool IsFocused(int32_t Index);
  // View coordinates, clipped to the client area; empty for an index outside the items or
  // an item not in view.
  virtual void GetItemRect(int32_t Index, TCellRect& Rect);

  // A new item count; a focus past it is dropped. Lays out again without repainting.
  void SetRange(int32_t Count);
  // An index outside the items focuses none. Repaints the old and the new item.
  void FocusItem(int32_t Index, bool Scroll);

  // The item at a cell of the client area (view coordinates), -1 for none.
  int32_t ItemAt(TCellPoint Point);
  // The layout has the items side by side in columns (no vertical bar).
  bool SideBySide() const { return VBar == nullptr; }

 private:
  // The width divided by: a zero width (an empty client area at Init) must not divide.
  int32_t ColumnStep() const { return ColumnWidth > 0 ? ColumnWidth : 1; }
  void Layout(const TCellRect& Client, bool FromBounds);
  bool HandleKey(TEventRecord& Event);
  void HandleMouseDown(TEventRecord& Event);
  void TrackMouse(const TEventRecord& Press);
  // The item a point leads to while the mouse is tracked: outside the client area it is
  // the item just beyond its edge, so that holding the button there scrolls.
  int32_t TrackedItem(TCellPoint Point);
  int32_t LastItem() const { return ItemCount - 1; }
};

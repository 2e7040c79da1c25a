// The views of a running menu: the levels, from the bar or first box (level 0) to the
// deepest open box, their drawing and geometry, and where a new box goes on the desktop.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/menu.h"
#include "ui/view.h"

// Colours of a box: the frame and the items, the highlighted item, a disabled item.
constexpr uint32_t MenuBoxColour = 0x00740070;
constexpr uint32_t MenuBoxHighlightColour = 0x000C000F;
constexpr uint8_t MenuDisabledForeground = 0x08;
constexpr uint8_t MenuCheckMark = 0xFB;
constexpr uint8_t MenuSubmenuMark = 0x10;

// The deepest level a box may open at.
constexpr int32_t MaxMenuLevel = 10;

// One level of a running menu. For a bar the view stands for a window's menu bar and is
// never inserted: its items are repainted by the window.
class TMenuView : public TView {
 public:
  TMenu* Menu = nullptr;
  bool Bar = false;
  TView* Window = nullptr;  // the window whose menu bar this level is, if any

  bool Init(const TCellRect& Bounds, TMenu* ShownMenu);
  bool IsBar() const { return Bar; }
  // The item's rectangle in the view's coordinates; empty in the base.
  virtual void GetItemRect(const TMenuItem* Item, TCellRect& Rect);
  // A bar asks its window at once (cmdRedrawMenuItem); a box repaints the item's row.
  virtual void RedrawItem(TMenuItem* Item);
};

// A box: a double-line frame with a margin, one row per item, and a shadow. Bounds.A is its
// top-left corner; the size comes from the items (MenuBoxSize).
class TMenuPopup : public TMenuView {
 public:
  bool Init(const TCellRect& Bounds, TMenu* ShownMenu);
  void Draw(TDrawRegion& Region) override;
  void GetItemRect(const TMenuItem* Item, TCellRect& Rect) override;
};

// Width and height of the box that shows Menu.
TCellPoint MenuBoxSize(const TMenu* Menu);
// The items of a box inside Rect (view coordinates), one row each.
void DrawMenuItems(TDrawRegion& Region, const TMenu* Menu, const TCellRect& Rect);

// The state of the running menu: the level views, the deepest open level, and the hint
// (MenuActive and MenuHint are declared with the views).
extern TMenuView* MenuLevels[MaxMenuLevel + 1];
extern int32_t MenuDepth;

// Where a box of Size goes for an item at ItemRect (under it for a bar item, else beside
// it), kept inside Area; all in screen coordinates.
TCellRect PlaceMenuBox(TCellPoint Size, const TCellRect& ItemRect, bool UnderBarItem, const TCellRect& Area);
// Opens Menu's box at Level (at most MaxMenuLevel): under ItemRect when UnderBarItem, else
// beside it, both in screen coordinates, kept inside the desktop's client area. The box
// highlights its default item and goes onto the desktop. False when nothing was opened.
bool OpenMenuLevel(int32_t Level, TMenu* Menu, const TCellRect& ItemRect, bool UnderBarItem);
// Closes and disposes the boxes of the levels from Level down; MenuDepth becomes Level - 1
// (never below 0). A closed box's menu has nothing highlighted.
void CloseMenuLevels(int32_t Level);
// The screen rectangle of a level's view.
TCellRect MenuLevelRect(const TMenuView& Level);

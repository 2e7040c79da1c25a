// The level views of a running menu: drawing and geometry of the boxes, and where a new box
// goes on the desktop.
#include "ui/menu_box.h"

#include "platform/screen/screen.h"
#include "ui/desktop.h"
#include "ui/dispatch.h"
#include "ui/draw_region.h"

// Keeps the views of the running menu in a table indexed by level, and sizes, places, draws, opens
// and closes its boxes. Opening a level measures the menu, fits the box into the desktop's client
// area, moves the highlight to the default item, and records the box once the desktop has taken
// it. Closing works from the deepest level upwards. The highlight is a flag in the menu items, not
// in the views, so it must be set before a box or row is painted.
TMenuView* MenuLevels[MaxMenuLevel + 1] = {};
// Also 0 when no menu runs, so the slot MenuLevels[0] tells whether a level is open.
int32_t MenuDepth = 0;

namespace {

int32_t Max(int32_t A, int32_t B) { return A > B ? A : B; }

// The colour of an item's row: the highlight, or the box colours; a disabled item's text and
// hot letter have foreground 8.
uint32_t ItemColour(const TMenuItem& Item) {
  uint32_t Colour = (Item.Flags & miLastUsed) != 0 ? MenuBoxHighlightColour : MenuBoxColour;
  if ((Item.Flags & miDisabled) != 0) {
    // The background half stays, so a disabled item still shows the highlight: 0x70 becomes 0x78,
    // 0x0F becomes 0x08.
    const uint8_t Attr = uint8_t((Colour & 0xF0) | MenuDisabledForeground);
    Colour = MakeRegionColour(Attr, Attr);
  }
  return Colour;
}

void DrawItem(TDrawRegion& Region, const TMenuItem& Item, const TCellRect& Row) {
  if (Item.Name == nullptr) {
    Region.Colour = MenuBoxColour;
    Region.DrawSeparator(Row);
    return;
  }
  Region.Colour = ItemColour(Item);
  Region.FillRect(Row, uint8_t((Region.Colour & 0xF0) >> 4));
  // A cell has its attribute in the high byte: 0x70 with the check mark gives 0x70FB.
  const uint16_t Attr = uint16_t((Region.Colour & 0xFF) << 8);
  const TCell Check = TCell(Attr | ((Item.Flags & miChecked) != 0 ? MenuCheckMark : BlankChar));
  Region.WriteCells(Row.A.X, Row.A.Y, 1, 1, &Check);
  const uint32_t Filled = Region.Colour;
  Region.Colour |= KeepBackgroundAttr;
  Region.WriteHotText({{Row.A.X + 1, Row.A.Y}, Row.B}, Item.Name);
  if (IsSubmenuItem(&Item)) {
    const TCell Mark = TCell(Attr | MenuSubmenuMark);
    Region.WriteCells(Row.B.X - 2, Row.A.Y, 1, 1, &Mark);
  } else if (Item.Shortcut != nullptr) {
    // Right-aligned, with one blank column before the row's end.
    const int32_t Left = Row.B.X - 1 - HotTextWidth(Item.Shortcut);
    Region.WriteHotText({{Left, Row.A.Y}, {Row.B.X - 1, Row.B.Y}}, Item.Shortcut);
  }
  Region.Colour = Filled;
}

}  // namespace

// --- Level views ---

bool TMenuView::Init(const TCellRect& Bounds, TMenu* ShownMenu) {
  if (!TView::Init(Bounds)) return false;
  Menu = ShownMenu;
  return true;
}

void TMenuView::GetItemRect(const TMenuItem*, TCellRect& Rect) { Rect = {}; }

// Item may be nullptr, as when a highlight moves from or to nothing.
void TMenuView::RedrawItem(TMenuItem* Item) {
  if (Item == nullptr) return;
  if (IsBar()) {
    if (Window != nullptr) DeliverMessage(Window, ekCommand, cmdRedrawMenuItem, reinterpret_cast<uintptr_t>(Item));
    return;
  }
  TCellRect Rect;
  GetItemRect(Item, Rect);
  if (!Rect.Empty()) RedrawRect(Rect);
}

bool TMenuPopup::Init(const TCellRect& Bounds, TMenu* ShownMenu) {
  const TCellPoint BoxSize = MenuBoxSize(ShownMenu);
  // Bounds.B is ignored; the items decide the size.
  if (!TMenuView::Init({Bounds.A, {Bounds.A.X + BoxSize.X, Bounds.A.Y + BoxSize.Y}}, ShownMenu)) return false;
  Options |= voShadow;
  return true;
}

void TMenuPopup::Draw(TDrawRegion& Region) {
  Region.Colour = MenuBoxColour;
  Region.DrawBox(GetExtent(), 2, DoubleLineBox, nullptr);
  DrawMenuItems(Region, Menu, GetExtent());
}

void TMenuPopup::GetItemRect(const TMenuItem* Item, TCellRect& Rect) {
  GetMenuItemRect(Menu, Item, GetExtent(), Rect, false);
}

// A text row needs its caption, plus 2 for a gap and the submenu mark, or plus the shortcut and 2.
// "Exit" with "Alt+X" needs 4 + 5 + 2 = 11, so the box is 17 wide. No menu gives 6 by 2.
TCellPoint MenuBoxSize(const TMenu* Menu) {
  int32_t Width = 0;
  int32_t Items = 0;
  for (const TMenuItem* Item = Menu != nullptr ? Menu->Items : nullptr; Item != nullptr; Item = Item->Next) {
    ++Items;
    if (Item->Name == nullptr) continue;
    int32_t Needed = HotTextWidth(Item->Name);
    if (IsSubmenuItem(Item)) {
      Needed += 2;
    } else if (Item->Shortcut != nullptr) {
      Needed += HotTextWidth(Item->Shortcut) + 2;
    }
    Width = Max(Width, Needed);
  }
  return {Width + 6, Items + 2};
}

void DrawMenuItems(TDrawRegion& Region, const TMenu* Menu, const TCellRect& Rect) {
  if (Menu == nullptr) return;
  const uint32_t Saved = Region.Colour;
  for (const TMenuItem* Item = Menu->Items; Item != nullptr; Item = Item->Next) {
    TCellRect Row;
    GetMenuItemRect(Menu, Item, Rect, Row, false);
    // Rows run downwards, so once one reaches the bottom frame row the rest lie outside too.
    if (Row.A.Y >= Rect.B.Y - 1) break;
    DrawItem(Region, *Item, Row);
  }
  Region.Colour = Saved;
}

// --- Placement ---

TCellRect PlaceMenuBox(TCellPoint Size, const TCellRect& ItemRect, bool UnderBarItem, const TCellRect& Area) {
  TCellPoint At;
  if (UnderBarItem) {
    const bool AtColumn0 = ItemRect.A.X == 0;
    At = {AtColumn0 ? 0 : ItemRect.A.X - 1, ItemRect.B.Y};
    // Goes above only if it fits there: with the item on row 20, a height of 10 starts at row 10,
    // but a height of 22 stays below at row 21.
    if (At.Y + Size.Y > Area.B.Y && Size.Y < At.Y) At.Y = ItemRect.A.Y - Size.Y;
    if (At.X + Size.X > Area.B.X) At.X = Max(ItemRect.B.X + (AtColumn0 ? 3 : 2) - Size.X, Area.A.X);
  } else {
    At = {ItemRect.B.X, ItemRect.A.Y};
    if (At.Y + Size.Y > Area.B.Y) At.Y = Max(ItemRect.B.Y - Size.Y, Area.A.Y);
    if (At.X + Size.X > Area.B.X) {
      if (Size.X <= ItemRect.A.X) {
        At.X = ItemRect.A.X - Size.X;
      } else if (ItemRect.A.X + Size.X <= Area.B.X) {
        // Covers part of the item but does not start left of it: for an item at 20 to 75, a width
        // of 30 starts at 50.
        At.X = Area.B.X - Size.X;
      } else {
        At.X = ItemRect.A.X - Size.X;
      }
      At.X = Max(At.X, Area.A.X);
    }
  }
  return {At, {At.X + Size.X, At.Y + Size.Y}};
}

bool OpenMenuLevel(int32_t Level, TMenu* Menu, const TCellRect& ItemRect, bool UnderBarItem) {
  if (Level < 0 || Level > MaxMenuLevel || Menu == nullptr) return false;
  TCellRect Area;
  Desktop.GetClientRect(Area);
  const TCellRect Bounds = PlaceMenuBox(MenuBoxSize(Menu), ItemRect, UnderBarItem, Area);
  TMenuItem* Default = FindMenuDefault(Menu);
  // Without a default this clears any old highlight.
  SetMenuLastUsed(Menu, Default);
  if (Default != nullptr) MenuHint = uint16_t(Default->HintContext);
  TMenuPopup* Box = NewObject<TMenuPopup>(Bounds, Menu);
  if (Box == nullptr) return false;
  if (Desktop.Insert(Box) == nullptr) {
    delete Box;
    return false;
  }
  // Recorded last, so a failed opening leaves the table and the depth as they were.
  MenuLevels[Level] = Box;
  MenuDepth = Level;
  return true;
}

void CloseMenuLevels(int32_t Level) {
  const int32_t From = Level < 0 ? 0 : Level;
  for (int32_t L = MaxMenuLevel; L >= From; --L) {
    TMenuView* View = MenuLevels[L];
    if (View == nullptr) continue;
    MenuLevels[L] = nullptr;
    // A bar keeps its highlight here; EndMenu clears and repaints it.
    if (!View->IsBar()) SetMenuLastUsed(View->Menu, nullptr);
    DisposeView(View);
  }
  // Closing above the deepest level changes nothing: depth 1 stays 1 for Level 3.
  if (MenuDepth >= From) MenuDepth = From > 0 ? From - 1 : 0;
}

TCellRect MenuLevelRect(const TMenuView& Level) {
  const TCellPoint At = Level.LocalToGlobal({0, 0});
  return {At, {At.X + Level.Size.X, At.Y + Level.Size.Y}};
}

// Windows: construction, frame parts, drawing, state, limits and the window commands.
#include "ui/window.h"

#include <cstring>

#include "platform/screen/screen.h"
#include "ui/draw_region.h"
#include "ui/menu.h"

// Turns the creation flags into option bits, which the later methods read along with Size to
// decide what the window has and where it lies. GetPartRect holds the frame geometry; hit testing,
// part repaints, the title and menu rows in Draw and the menu's screen position are taken from it.
// Maximize and Restore work as a pair over Maximized, SavedBounds, DragMode and Align, and rebuild
// the drag bits from WindowFlags, which they leave alone. Init must come first, since Menu and
// Options are set there.
bool TWindow::Init(const TCellRect& Bounds, const char* WindowTitle, uint8_t Flags, uint32_t) {
  if (!TView::Init(Bounds)) return false;
  WindowFlags = Flags;
  Menu = InitMenuBar();
  Maximized = false;
  Title = WindowTitle;
  EventMask = WindowEventMask;
  SelectOptions = soSelectable | soToFront;
  DragMode = uint8_t(((Flags & woMovable) != 0 ? dmMove : 0) | ((Flags & woResizable) != 0 ? dmResize : 0));
  Options = voTitleRow;
  SavedBounds = Bounds;
  if (Menu != nullptr) {
    Options |= voMenuRow;
    Menu->Flags = uint16_t(Menu->Flags | mfBar);
  }
  return true;
}

TWindow::~TWindow() {
  if (Owner != nullptr) Owner->Delete(this);
  DisposeMenu(Menu);
  Menu = nullptr;
}

TMenu* TWindow::InitMenuBar() { return nullptr; }

// --- Frame parts ---

void TWindow::GetPartRect(int32_t Part, TCellRect& Rect) {
  const int32_t W = Size.X;
  const int32_t H = Size.Y;
  const bool Framed = (Options & voFrame) != 0;
  // The zero rectangle is the answer for a part the window lacks or a number that is unknown, so
  // callers test Empty or Contains.
  Rect = {};
  if (Part >= wpTopLeft && Part <= wpRight) {
    if (!Framed) return;
    // The order follows the constants wpTopLeft to wpRight. Edges leave out the corner cells, so
    // no cell belongs to two frame parts: at 20 by 10, wpTop is (1,0) to (19,1).
    const TCellRect Frame[8] = {
        {{0, 0}, {1, 1}},     {{0, H - 1}, {1, H}}, {{W - 1, H - 1}, {W, H}}, {{W - 1, 0}, {W, 1}},
        {{1, 0}, {W - 1, 1}}, {{0, 1}, {1, H - 1}}, {{1, H - 1}, {W - 1, H}}, {{W - 1, 1}, {W, H - 1}},
    };
    Rect = Frame[Part - wpTopLeft];
    return;
  }
  if (Part >= wpMinimize && Part <= wpClose) {
    // The title buttons, laid out by the title-row height T inside the frame cell: the close
    // button first at the right, the others further left. With T = 1 they are all empty.
    const int32_t T = TitleBarMetric;
    TCellRect Button;
    Button.B.X = W - 1 - 2;
    Button.A.Y = 1 + 2;
    // With W = 20 and T = 1 this gives A = (18,3) and B = (17,0): the corners cross, and the check
    // at the end turns that into the zero rectangle.
    Button.A.X = Button.B.X - (T - 2);
    Button.B.Y = Button.A.Y + (T - 4);
    const bool Close = (WindowFlags & woClosable) != 0;
    const bool Max = (WindowFlags & woMaximizable) != 0;
    if (Part == wpClose) {
      if (Close) Rect = Button;
    } else {
      // Without a close button the others move up into its place.
      if (Close) Button.Move(-T, 0);
      if (Part == wpMaximize) {
        if (Max) Rect = Button;
      } else if ((WindowFlags & woMinimizable) != 0) {
        if (Max) Button.Move(-(T - 2), 0);
        Rect = Button;
      }
    }
    if (Rect.Empty()) Rect = {};
    return;
  }
  if (Part == wpTitle) {
    // Given for framed windows too, where it overlaps the top edge and corners.
    if ((Options & voTitleRow) != 0) Rect = {{0, 0}, {W, 1}};
    return;
  }
  if (Part == wpMenuBar && (Options & voMenuRow) != 0) {
    if (Framed) {
      Rect = {{1, 1}, {W - 1, 2}};
    } else {
      const int32_t Y = (Options & voTitleRow) != 0 ? 1 : 0;
      Rect = {{0, Y}, {W, Y + 1}};
    }
  }
}

int32_t TWindow::PartAt(TCellPoint Point) {
  // Ascending order settles overlaps: a frame's top edge wins over the title row beneath it.
  for (int32_t Part = wpTopLeft; Part <= wpMenuBar; ++Part) {
    TCellRect Rect;
    GetPartRect(Part, Rect);
    if (Rect.Contains(Point)) return Part;
  }
  return 0;
}

void TWindow::RedrawPart(int32_t Part) {
  TCellRect Rect;
  GetPartRect(Part, Rect);
  if (!Rect.Empty()) RedrawAllRect(Rect);
}

TCellRect TWindow::MenuBarScreenRect() {
  TCellRect Rect;
  GetPartRect(wpMenuBar, Rect);
  const TCellPoint At = LocalToGlobal({0, 0});
  Rect.Move(At.X, At.Y);
  return Rect;
}

// --- Drawing ---

void TWindow::Draw(TDrawRegion& Region) {
  char Text[MaxTextColumns + 1];
  GetTitle(Text, MaxTextColumns);
  TCellRect Inner = GetExtent();
  // The frame wins over the title row, since its top line carries the title. Inner shrinks by each
  // part drawn, and what is left is filled last.
  if ((Options & voFrame) != 0) {
    Region.Colour = PlainFrameAttr;
    Region.DrawLineBox(GetExtent(), Text, false);
    Inner.Grow(-1, -1);
  } else if ((Options & voTitleRow) != 0) {
    TCellRect Bar;
    GetPartRect(wpTitle, Bar);
    Region.DrawTitleBar(Bar, Text, WindowFlags, HasState(vsFocused));
    Inner.A.Y += 1;
  }
  if (Menu != nullptr) {
    TCellRect Bar;
    GetPartRect(wpMenuBar, Bar);
    Region.Colour = MenuBarColour;
    Region.FillRect(Bar, uint8_t((MenuBarColour & 0xF0) >> 4));
    Region.DrawMenuBar(Bar, *Menu);
    // If Options lacks voMenuRow, Bar is zero and Inner keeps its top.
    if (Bar.B.Y > Inner.A.Y) Inner.A.Y = Bar.B.Y;
  }
  Region.Colour = DefaultRegionColour;
  Region.FillRect(Inner, DefaultBackground);
}

// --- State, limits, validity ---

void TWindow::SetState(uint16_t Bits, bool Enable) {
  // Read before TView::SetState changes the bits, so that a call which leaves the focus as it was
  // does not touch vsActive or repaint the title.
  const bool WasFocused = HasState(vsFocused);
  const uint16_t Direct = uint16_t(Bits & ~vsActive);
  if (Direct != 0) TView::SetState(Direct, Enable);
  if ((Bits & vsFocused) != 0 && WasFocused != HasState(vsFocused)) {
    // The inherited method is called because this class's own one strips vsActive.
    TView::SetState(vsActive, Enable);
    if ((Options & voTitleRow) != 0) RedrawPart(wpTitle);
  }
}

void TWindow::GetSizeLimits(TCellPoint& Min, TCellPoint& Max) {
  TCellRect Client;
  GetClientRect(Client);
  // Size less client area is what the frame and rows take. A framed 30 by 8 window with a menu has
  // a 28 by 5 client area, so Min is (7,3).
  Min = {Size.X - (Client.B.X - Client.A.X) + 5, Size.Y - (Client.B.Y - Client.A.Y)};
  if (Owner != nullptr) {
    TCellRect Area;
    Owner->GetLayoutRect(-1, Area);
    Max = {Area.B.X - Area.A.X, Area.B.Y - Area.A.Y};
  } else {
    Max = Size;
  }
}

bool TWindow::Valid(uint32_t Command) {
  if (!TView::Valid(Command)) return false;
  if (Command == 0) return true;
  if (Command == cmdClose) return (WindowFlags & woClosable) != 0;
  return true;
}

bool TWindow::GetTitle(char* Buffer, int32_t Max) {
  if (Buffer == nullptr || Max < 0) return true;
  // Length never exceeds Max, so the closing zero lands at Buffer[Max] at the latest.
  const size_t Length = Title != nullptr ? strnlen(Title, size_t(Max)) : 0;
  if (Length > 0) std::memcpy(Buffer, Title, Length);
  Buffer[Length] = 0;
  return true;
}

// --- Window commands ---

void TWindow::Close() { DisposeView(this); }

void TWindow::Minimize() {}

void TWindow::Maximize() {
  // A second call while maximized would overwrite SavedBounds with the filled rectangle and lose
  // the way back.
  if (Owner == nullptr || (WindowFlags & woMaximizable) == 0 || Maximized) return;
  SavedBounds = GetBounds();
  // The frame goes onto the owner's client area itself, so that it stays in sight.
  TCellRect Target;
  Owner->GetClientRect(Target);
  Maximized = true;
  DragMode = uint8_t(DragMode & ~(dmMove | dmResize));
  if ((WindowFlags & woResizable) != 0) Align = laFill;
  Relocate(Target);
  RedrawPart(wpMaximize);
}

void TWindow::Restore() {
  if (Owner == nullptr || (WindowFlags & (woMaximizable | woMinimizable)) == 0 || !Maximized) return;
  Maximized = false;
  if ((WindowFlags & woMovable) != 0) DragMode |= dmMove;
  if ((WindowFlags & woResizable) != 0) {
    DragMode |= dmResize;
    // Title drags and the Ctrl+arrow moves are refused while Align is set, so they work again from
    // here.
    Align = laNone;
  }
  Relocate(SavedBounds);
  RedrawPart(wpMaximize);
}

// Goes through the virtual Restore and Maximize, so a subtype's versions take part. Unlike
// Restore, it does not accept woMinimizable in place of woMaximizable.
void TWindow::Zoom() {
  if (Owner == nullptr || (WindowFlags & woMaximizable) == 0) return;
  if (Maximized) {
    Restore();
  } else {
    Maximize();
  }
}

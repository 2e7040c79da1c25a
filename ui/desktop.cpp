// The desktop and the program's event loop.
#include "ui/desktop.h"

#include <new>

#include "platform/screen/screen.h"
#include "ui/dispatch.h"
#include "ui/draw_region.h"

namespace {

// The desktop is built in static storage and never destroyed: it outlives everything that
// might still refer to it at the program's end.
alignas(TDesktop) unsigned char DesktopStorage[sizeof(TDesktop)];

TCellRect ScreenRect() { return {{0, 0}, {ScreenWidth, ScreenHeight}}; }

}  // namespace

TDesktop& Desktop = *::new (DesktopStorage) TDesktop();
TCellRect WorkRect = {};
TView* MainViewRef = nullptr;

void TDesktop::Draw(TDrawRegion& Region) { Region.FillRect(GetExtent(), DesktopBackground); }

void TDesktop::SetBounds(const TCellRect& Bounds) {
  const TCellPoint Old = Size;
  TView::SetBounds(Bounds);
  WorkRect.B.X += Size.X - Old.X;
  WorkRect.B.Y += Size.Y - Old.Y;
}

void TDesktop::GetClientRect(TCellRect& Rect) {
  TView::GetClientRect(Rect);
  Rect.Intersect(WorkRect);
}

TView* GetMainView() { return MainViewRef != nullptr ? MainViewRef : &Desktop; }

void InitDesktop() {
  RegionNesting = 0;
  Desktop.Init(ScreenRect());
  Desktop.State = vsVisible | vsSelected | vsFocused | vsExposed;
  WorkRect = ScreenRect();
  Desktop.RedrawAll();
}

void DoneDesktop() {
  // Unexposed first, so that the children go without repainting.
  Desktop.SetState(vsExposed, false);
  Desktop.~TDesktop();
  ::new (DesktopStorage) TDesktop();
  MainViewRef = nullptr;
}

uint32_t RunEventLoop() {
  for (;;) {
    TEventRecord Event;
    FetchEvent(Event, uint16_t(ekAnyKind), true);
    if (Event.Kind == ekEndModal && (Event.Target == nullptr || Event.Target == GetMainView())) {
      return Event.Message.Command;
    }
    if (Event.Kind != ekNone) RouteEvent(&Desktop, Event);
  }
}

// The desktop: the root of the view tree, one static view over the whole screen that owns
// the main window and the modal dialogs; and the program's event loop.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

class TDesktop : public TView {
 public:
  // Fills its visible part with background 8.
  void Draw(TDrawRegion& Region) override;
  // The change of width and height also moves WorkRect's right and bottom edges.
  void SetBounds(const TCellRect& Bounds) override;
  // TView's client rectangle within WorkRect.
  void GetClientRect(TCellRect& Rect) override;
};

constexpr uint8_t DesktopBackground = 8;

// Lives for the whole run: it is never destroyed at the program's end.
extern TDesktop& Desktop;
// The area the desktop offers its children; initially the whole screen.
extern TCellRect WorkRect;
// The registered main window, or nullptr.
extern TView* MainViewRef;

// MainViewRef, or the desktop when none is registered.
TView* GetMainView();
// Builds the desktop over the screen (State vsVisible, vsSelected, vsFocused, vsExposed),
// WorkRect := the screen, and paints it. After StartVideo.
void InitDesktop();
// Destroys the desktop's children and leaves it as built, unexposed; the object stays.
void DoneDesktop();

// Fetches events (any kind, waiting) and routes them through the desktop until an
// ekEndModal whose Target is nil or the main view comes; returns its command. The ekEndModal
// events of other views are routed like any other event.
uint32_t RunEventLoop();

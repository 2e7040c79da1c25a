// Scrolling hosts. TScrollHost owns up to two standard scroll bars along its edges and turns
// their reports into two operations; TScrollView adds a scroll position, a content size and
// line and page steps, and moves its drawn contents on screen when the position changes.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/scroll_bar.h"
#include "ui/view.h"

// The bars TScrollHost::Init creates.
constexpr uint16_t hbHorizontal = 0x01;
constexpr uint16_t hbVertical = 0x02;
constexpr uint16_t hbLateKeys = 0x04;  // the bars also take the keys nobody else used

class TScrollHost : public TView {
 public:
  TScrollBar* HBar = nullptr;
  TScrollBar* VBar = nullptr;

  // Selectable, takes ekCommand; the bars asked for (hb bits) start with Max 0. False when a
  // bar asked for cannot be made.
  bool Init(const TCellRect& Bounds, uint16_t Bars);

  // Reports of the host's own bars become VScrollAction and HScrollAction.
  void HandleEvent(TEventRecord& Event) override;

  // Empty in the base.
  virtual void SyncBars();
  virtual void VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar);
  virtual void HScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar);
};

class TScrollView : public TScrollHost {
 public:
  int32_t ScrollX = 0;  // the content cell shown at the client area's top-left cell
  int32_t ScrollY = 0;
  int32_t LimitX = 0;  // the content's size
  int32_t LimitY = 0;
  int32_t HLineStep = 0;
  int32_t VLineStep = 0;
  int32_t HPageStep = 0;
  int32_t VPageStep = 0;

  bool Init(const TCellRect& Bounds, uint16_t Bars);

  // The bars' Max follow the new ranges; a position past its range is pulled back without
  // moving the screen (the view is repainted by whoever changed its bounds).
  void SetBounds(const TCellRect& Bounds) override;
  // HBar takes ScrollX, VBar ScrollY.
  void SyncBars() override;
  void VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) override;
  void HScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) override;

  // Moves the contents on screen; the position is not clamped and the bars are left alone.
  void ScrollBy(int32_t DX, int32_t DY);
  void ScrollTo(int32_t X, int32_t Y);
  // A new content size; a position past its new range scrolls back to the range's end.
  void SetLimit(int32_t X, int32_t Y);
  void SetVSteps(int32_t PageStep, int32_t LineStep);
  void SetHSteps(int32_t PageStep, int32_t LineStep);

  // max(0, limit - the client area's width or height).
  int32_t RangeX();
  int32_t RangeY();

 protected:
  // The client area as it will be once the aligned children (the bars) have followed a change
  // of bounds: SetBounds runs before they are laid out again.
  TCellRect ClientAfterLayout();
  // The new content size with the bars' Max and the positions brought into the ranges of
  // Client, without moving anything on screen.
  void StoreLimit(int32_t X, int32_t Y, const TCellRect& Client);
};

// Where a scroll action leads on one axis: the line and page steps, a thumb value (scaled
// from the bar's Max to Range when a bar reported it), the start or the end, clamped to
// 0..Range. Position: the current one.
int32_t ScrollActionTarget(int32_t Action, int32_t Amount, const TScrollBar* Bar, int32_t Position, int32_t LineStep,
                           int32_t PageStep, int32_t Limit, int32_t Range);

// The splitter: a bar between aligned views. Dragged with the mouse, it moves the shared edge
// of its neighbour, the sibling inserted just before it with the same Align mode.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

constexpr uint8_t SplitterAttr = 0x70;

class TSplitter : public TView {
 public:
  // AlignMode: the edge of the neighbour it moves (laTop: its bottom, laBottom: its top,
  // laLeft: its right, laRight: its left).
  bool Init(const TCellRect& Bounds, int32_t AlignMode);

  // Blanks in SplitterAttr.
  void Draw(TDrawRegion& Region) override;
  // A press without a matching neighbour is left alone.
  void HandleEvent(TEventRecord& Event) override;

  // The sibling right behind it with the same Align mode, or nullptr.
  TView* Neighbour() const;
};

// A static text: lines separated by CR, a line beginning with 03h centred, long lines wrapped
// at the view's width. Painted over its owner's background; takes no events and no focus.
#pragma once

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

class TStaticText : public TView {
 public:
  const char* Text = nullptr;  // not owned

  bool Init(const TCellRect& Bounds, const char* NewText);

  void Draw(TDrawRegion& Region) override;
};

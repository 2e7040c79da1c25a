// What the screen needs of the mouse pointer: screen updates hide it while there is no shadow
// buffer, and a flush takes it off the cells it rewrites.
#pragma once

#include "platform/screen/screen_rect.h"

class TScreenPointer {
 public:
  virtual ~TScreenPointer() = default;
  // The driver shows the pointer now.
  virtual bool Shown() = 0;
  // The pointer's cell, read with interrupts already disabled.
  virtual TCellPoint Cell() = 0;
  virtual void HideNow() = 0;
  virtual void ShowNow() = 0;
  // A counted hide and its release.
  virtual void AcquireHide() = 0;
  virtual void ReleaseHide() = 0;
};

// The pointer the screen works with; nullptr means no pointer. Returns the one replaced.
TScreenPointer* SetScreenPointer(TScreenPointer* Pointer);
TScreenPointer* CurrentScreenPointer();

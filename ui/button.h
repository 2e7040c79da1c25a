// The push button: a caption with a hot letter, pressed by the mouse, by Space, by its letter
// and, while it has the default look, by Enter (the dialog's cmdPressDefault). The focused
// button carries the default look; when the focus goes to a control that is not a button,
// the dialog's default button takes it back.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

// ButtonFlags.
constexpr uint8_t bfDefault = 0x01;  // the dialog's default button
constexpr uint8_t bfDeliver = 0x04;  // the command goes to the owner at once instead of being queued

// Colours.
constexpr uint8_t ButtonAttr = 0xF0;
constexpr uint8_t ButtonHotAttr = 0xF4;
constexpr uint8_t ButtonDisabledAttr = 0xF7;

class TButton : public TView {
 public:
  bool IsDefaultLook = false;  // drawn as the default button; Enter presses it
  uint16_t Command = 0;
  uint8_t ButtonFlags = 0;
  bool Pressed = false;        // drawn pressed
  const char* Text = nullptr;  // with an &-letter; not owned

  bool Init(const TCellRect& Bounds, const char* Caption, uint16_t ButtonCommand, uint8_t Flags);

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // A change of vsFocused moves the default look with the focus.
  void SetState(uint16_t Bits, bool Enable) override;

  // Sends Command: queued, or with bfDeliver delivered to the owner at once.
  virtual void Press();

  // A button that is not the default one tells its owner at once (cmdButtonDown when it
  // takes the look, cmdButtonUp when it gives it back) before the look changes.
  void SetDefaultLook(bool Look);

 private:
  // The extent less the right column, and less the bottom row when taller than one row.
  bool OnFace(const TEventRecord& Event) const;
  void ShowPressed(bool Down);
  void TrackMouse();
  void PressByKey();
};

// The mouse pointer as the screen sees it: flushes take it off the cells they rewrite, and
// screen updates without a shadow buffer hide it while they draw.
#include "platform/input/mouse.h"
#include "platform/screen/screen_pointer.h"

namespace {

class TMousePointer final : public TScreenPointer {
 public:
  bool Shown() override { return MousePresent && PointerShown; }
  // Interrupts are already disabled: the callback fields cannot change under us.
  TCellPoint Cell() override {
    if (MouseCallbackActive) return {CallbackX / 8, CallbackY / 8};
    uint16_t x = 0, y = 0, buttons = 0;
    GetMouseState(x, y, buttons);
    return {x / 8, y / 8};
  }
  void HideNow() override { HidePointerNow(); }
  void ShowNow() override { ShowPointerNow(); }
  void AcquireHide() override { AcquirePointerHide(); }
  void ReleaseHide() override { ReleasePointerHide(); }
};

TMousePointer ThePointer;

}  // namespace

void AttachScreenPointer() { SetScreenPointer(&ThePointer); }

void DetachScreenPointer() {
  if (CurrentScreenPointer() == &ThePointer) SetScreenPointer(nullptr);
}

/*
 * Turns the driver's latest coordinates and buttons into single mouse events. The callback, or a
 * direct query when there is none, supplies the raw state; PollMouse compares it with the previous
 * poll, ProcessMouseChanges folds the differences into pending bits, and the same poll hands out
 * at most one of them, leaving the rest for later calls. The state sits in the globals below, and
 * StartMouse has to set it up first: until MousePresent is true, polling and the guarded pointer
 * calls do nothing.
 */
#include "platform/input/mouse.h"

#include "platform/cpu.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/realmode.h"

bool MousePresent = false;
bool MouseCallbackActive = false;
uint16_t CallbackButtons = 0, CallbackX = 0, CallbackY = 0;
uint8_t MouseButtons = 0;
// LastButtons is what the previous poll saw, ReportedButtons what the caller has been told; they
// differ while a press or release waits to be delivered.
uint16_t LastButtons = 0;
uint16_t ReportedButtons = 0;
int32_t MouseX = 0, MouseY = 0;
int32_t PolledX = 0, PolledY = 0;
int32_t MousePrevX = 0, MousePrevY = 0;
int32_t MouseDownX = 0, MouseDownY = 0;
int32_t MouseUpX = 0, MouseUpY = 0;
// MouseChanges is collected and cleared within one poll; MousePending keeps its bits until a poll
// delivers them.
TMouseChange MouseChanges{};
TMouseChange MousePending{};
bool MouseEventPending = false;
bool DoubleClickSeen = false;
uint16_t DoubleClickTimer = 0;
uint16_t RepeatDelayTimer = 0;
uint16_t RepeatTimer = 0;
uint32_t MouseTickStamp = 0;
bool PointerWanted = false;
bool PointerShown = false;
int32_t PointerHideCount = 0;
uint32_t MouseCallbackAddress = 0;

namespace {

constexpr uint8_t kMouseInt = 0x33;
constexpr uint16_t kAllMouseEvents = 0x7F;  // movement, press and release of three buttons
constexpr uint16_t kTimerCeiling = 1000;    // timers stop growing here
constexpr int32_t kPixelsPerCell = 8;

// The callback's own register record: the DPMI host loads it on every driver event.
TRealModeRegs MouseCallbackRegs{};

// Entered with interrupts disabled; it records the driver's state and nothing else.
void MouseCallback(TRealModeRegs& Regs) {
  // Complete the real-mode far return the driver made into us.
  const uint8_t* stack = RealModePointer(Regs.SS, Regs.SP);
  // The driver's far call pushed CS, then IP, so IP lies at SP and CS at SP + 2. Loading them and
  // dropping the 4 bytes makes the host resume the driver just after its call.
  Regs.IP = uint16_t(stack[0] | stack[1] << 8);
  Regs.CS = uint16_t(stack[2] | stack[3] << 8);
  Regs.SP = uint16_t(Regs.SP + 4);
  CallbackButtons = Regs.BX();
  CallbackX = Regs.CX();
  CallbackY = Regs.DX();
}

constexpr uint32_t kCodeLockSize = 4096;

// What the callback touches must stay in memory, as a page fault at interrupt time could not be
// served. C++ gives no function size, so a fixed 4096 bytes from its start are locked.
void LockCallbackRegions(bool lock) {
  const uintptr_t data[][2] = {
      {reinterpret_cast<uintptr_t>(&MouseCallbackRegs), sizeof MouseCallbackRegs},
      {reinterpret_cast<uintptr_t>(&CallbackButtons), sizeof CallbackButtons},
      {reinterpret_cast<uintptr_t>(&CallbackX), sizeof CallbackX},
      {reinterpret_cast<uintptr_t>(&CallbackY), sizeof CallbackY},
      {reinterpret_cast<uintptr_t>(&DataSelector), sizeof DataSelector},
  };
  for (const auto& d : data) {
    if (lock) LockDataRegion(d[0], uint32_t(d[1]));
    else UnlockDataRegion(d[0], uint32_t(d[1]));
  }
  const uintptr_t code = reinterpret_cast<uintptr_t>(&MouseCallback);
  if (lock) LockCodeRegion(code, kCodeLockSize);
  else UnlockCodeRegion(code, kCodeLockSize);
}

uint16_t CallMouseDriver(uint16_t function, TRealModeRegs& regs) {
  regs.EAX = function;
  if (!CallRealModeInt(kMouseInt, regs)) return 0;
  return regs.AX();
}

void AdvanceTimer(uint16_t& timer, uint32_t delta) {
  if (timer >= kTimerCeiling) return;
  // Capped, so that a long pause cannot wrap a timer back into double-click range.
  const uint32_t next = uint32_t(timer) + delta;
  timer = uint16_t(next < kTimerCeiling ? next : kTimerCeiling);
}

void ProcessMouseChanges() {
  MouseEventPending = true;
  // Has to come before the press check below: at 8 the window counts as closed, so a press found
  // together with a move cannot complete a double click.
  if (MouseChanges & mcMoved) DoubleClickTimer = DoubleClickTicks;  // no double click across a move
  if (MouseChanges & (mcPressed | mcReleased)) RepeatTimer = 0;
  if (MouseChanges & mcPressed) RepeatDelayTimer = 0;
  if (MouseChanges & mcReleased) {
    MousePending |= mcReleased;
    // Prev still holds the cell before this poll. A button change found together with a move is
    // placed there, and the move is delivered after it.
    MouseUpX = MousePrevX;
    MouseUpY = MousePrevY;
  }
  if (MouseChanges & mcPressed) {
    MousePending |= mcPressed;
    MouseDownX = MousePrevX;
    MouseDownY = MousePrevY;
    if (!DoubleClickSeen) {
      if (DoubleClickTimer < DoubleClickTicks && PolledX == MousePrevX && PolledY == MousePrevY) {
        DoubleClickSeen = true;
        DoubleClickTimer = DoubleClickTicks;  // a third press starts anew
      } else {
        DoubleClickTimer = 0;  // this press opens a new double-click window
      }
    } else {
      DoubleClickTimer = DoubleClickTicks;
    }
  }
  MousePrevX = PolledX;
  MousePrevY = PolledY;
  if (MouseChanges & mcMoved) MousePending |= mcMoved;
  MouseX = PolledX;
  MouseY = PolledY;
  MouseChanges = TMouseChange{};
}

}  // namespace

uint16_t ResetMouseDriver() {
  TRealModeRegs regs{};
  return CallMouseDriver(0x0000, regs);
}

void GetMouseState(uint16_t& X, uint16_t& Y, uint16_t& Buttons) {
  TRealModeRegs regs{};
  CallMouseDriver(0x0003, regs);
  X = regs.CX();
  Y = regs.DX();
  Buttons = regs.BX();
}

void SetMouseEventHandler(uint32_t Address, uint16_t EventMask) {
  TRealModeRegs regs{};
  regs.ECX = EventMask;
  // ES:DX takes the segment and offset: 12345678h gives ES 1234h and DX 5678h.
  regs.ES = uint16_t(Address >> 16);
  regs.EDX = Address & 0xFFFF;
  // The driver must not call the handler while it is being changed.
  const bool state = SaveInterruptState();
  CallMouseDriver(0x000C, regs);
  RestoreInterruptState(state);
}

void ShowPointerNow() {
  TRealModeRegs regs{};
  CallMouseDriver(0x0001, regs);
  PointerShown = true;
}

void HidePointerNow() {
  TRealModeRegs regs{};
  CallMouseDriver(0x0002, regs);
  PointerShown = false;
}

void ShowMousePointer() {
  // The driver counts its own show and hide calls, so they must stay balanced; PointerWanted stops
  // a second show from being sent.
  if (!MousePresent || PointerWanted) return;
  ShowPointerNow();
  PointerWanted = true;
}

void HideMousePointer() {
  if (!MousePresent || !PointerWanted) return;
  if (PointerShown) HidePointerNow();
  PointerWanted = false;
}

void AcquirePointerHide() {
  if (!MousePresent) return;
  ++PointerHideCount;
  if (PointerShown) HidePointerNow();
}

void ReleasePointerHide() {
  if (!MousePresent) return;
  // Stops at 0, so an extra release is not saved up against a later hide.
  if (PointerHideCount > 0) --PointerHideCount;
  if (PointerHideCount <= 0 && PointerWanted && !PointerShown) ShowPointerNow();
}

void StartMouse() {
  // The vector is checked first: calling an interrupt with an empty vector would run whatever lies
  // at 0:0.
  if (GetRealModeVector(kMouseInt) == 0 || ResetMouseDriver() == 0) return;
  uint16_t x = 0, y = 0, buttons = 0;
  GetMouseState(x, y, buttons);
  // Seeds the callback's fields, so a poll before the first driver event sees the real position.
  CallbackX = x;
  CallbackY = y;
  CallbackButtons = buttons;
  MouseX = x / kPixelsPerCell;
  MouseY = y / kPixelsPerCell;

  PointerHideCount = 0;
  PointerShown = PointerWanted = MouseEventPending = DoubleClickSeen = false;
  MouseChanges = MousePending = TMouseChange{};
  ReportedButtons = 0;
  // Starting from no buttons, one already held now is found as a press by the first poll.
  MouseButtons = 0;
  LastButtons = 0;
  // No earlier press: the first one cannot complete a double click, however soon it comes.
  DoubleClickTimer = DoubleClickTicks;
  PolledX = MousePrevX = MouseDownX = MouseUpX = MouseX;
  PolledY = MousePrevY = MouseDownY = MouseUpY = MouseY;

  // Set before ShowMousePointer, which returns at once without it.
  MousePresent = true;
  ShowMousePointer();
  AttachScreenPointer();

  LockCallbackRegions(true);
  MouseCallbackAddress = AllocRealModeCallback(MouseCallback, MouseCallbackRegs);
  if (MouseCallbackAddress == 0) {
    // PollMouse asks the driver directly.
    LockCallbackRegions(false);
    return;
  }
  SetMouseEventHandler(MouseCallbackAddress, kAllMouseEvents);
  MouseCallbackActive = true;
}

void StopMouse() {
  if (!MousePresent) return;
  if (PointerWanted) HideMousePointer();
  if (MouseCallbackActive) {
    // An empty mask stops the driver's calls before the memory they need is unlocked.
    SetMouseEventHandler(MouseCallbackAddress, 0);
    LockCallbackRegions(false);
    MouseCallbackActive = false;
  }
  DetachScreenPointer();
  MousePresent = false;
}

void PollMouse(int32_t& X, int32_t& Y, uint8_t& Double, TMouseChange& Change, uint16_t& Buttons) {
  Change = TMouseChange{};
  if (!MousePresent) return;

  const uint32_t now = GetBiosTicks();
  if (MouseTickStamp == 0) MouseTickStamp = now;
  const uint32_t delta = now - MouseTickStamp;
  AdvanceTimer(DoubleClickTimer, delta);
  AdvanceTimer(RepeatDelayTimer, delta);
  AdvanceTimer(RepeatTimer, delta);
  MouseTickStamp += delta;

  uint16_t x = 0, y = 0, buttons = 0;
  if (MouseCallbackActive) {
    // The three fields of one driver event belong together.
    const bool state = SaveInterruptState();
    x = CallbackX;
    y = CallbackY;
    buttons = CallbackButtons;
    RestoreInterruptState(state);
  } else {
    GetMouseState(x, y, buttons);
  }
  PolledX = x / kPixelsPerCell;
  PolledY = y / kPixelsPerCell;
  MouseButtons = uint8_t(buttons & 7);

  if (PolledX != MousePrevX || PolledY != MousePrevY) MouseChanges |= mcMoved;
  if (MouseButtons & ~LastButtons) MouseChanges |= mcPressed;
  if (LastButtons & ~MouseButtons) MouseChanges |= mcReleased;
  LastButtons = MouseButtons;
  if (MouseChanges != 0) ProcessMouseChanges();

  Double = 0;
  Buttons = MouseButtons;
  if (!MouseEventPending && !DoubleClickSeen) {
    // Both timers must be ripe: 8 ticks since the last press, and 1 since the last repeat or
    // button change. A move resets neither, so dragging with a held button keeps repeating.
    if (MouseButtons != 0 && RepeatDelayTimer >= RepeatDelayTicks && RepeatTimer >= RepeatIntervalTicks) {
      Change = mcRepeat;
      X = MouseX;
      Y = MouseY;
      RepeatTimer = 0;
    }
    return;
  }

  // One event per poll, in a fixed order: double click, release, press, move. A release precedes
  // an ordinary press, so the caller sees the old button go up before the new one goes down.
  if (DoubleClickSeen) {
    DoubleClickSeen = false;
    MousePending &= ~mcPressed;
    ReportedButtons = MouseButtons;
    Change = mcPressed;
    X = MouseDownX;
    Y = MouseDownY;
    Buttons = ReportedButtons;
    Double = 1;
  } else if (MousePending & mcReleased) {
    MousePending &= ~mcReleased;
    // A release carries the buttons let go, a press the whole set now held.
    Buttons = uint16_t(ReportedButtons & ~MouseButtons);
    ReportedButtons &= MouseButtons;
    Change = mcReleased;
    X = MouseUpX;
    Y = MouseUpY;
  } else if (MousePending & mcPressed) {
    MousePending &= ~mcPressed;
    ReportedButtons |= MouseButtons;
    Change = mcPressed;
    X = MouseDownX;
    Y = MouseDownY;
    Buttons = ReportedButtons;
  } else if (MouseButtons != ReportedButtons) {
    ReportedButtons = MouseButtons;
    Change = mcPressed;
    X = MousePrevX;
    Y = MousePrevY;
    Buttons = ReportedButtons;
  } else if (MousePending & mcMoved) {
    MousePending = TMouseChange{};
    Change = mcMoved;
    X = MouseX;
    Y = MouseY;
  }
  // Bits left over keep the next poll delivering even if the mouse has not changed since.
  MouseEventPending = MousePending != 0;
}

void ReadMouseEvent(TEventRecord& Event) {
  if (!MousePresent) {
    Event.Kind = 0;
    return;
  }
  int32_t x = 0, y = 0;
  uint8_t dbl = 0;
  TMouseChange change{};
  uint16_t buttons = 0;
  PollMouse(x, y, dbl, change, buttons);
  Event.Kind = 0;
  if (change == 0) return;
  Event.Mouse.X = x;
  Event.Mouse.Y = y;
  Event.Mouse.Double = dbl;
  Event.Mouse.Buttons = uint8_t(buttons);
  switch (change) {
    case mcPressed: Event.Kind = ekMouseDown; break;
    case mcReleased: Event.Kind = ekMouseUp; break;
    case mcRepeat: Event.Kind = ekMouseRepeat; break;
    case mcMoved: Event.Kind = ekMouseMove; break;
    default: break;
  }
}

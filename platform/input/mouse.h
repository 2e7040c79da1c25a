// The mouse, read from the DOS mouse driver (int 33h). The driver reports each movement and
// button change to a real-mode callback that only records the latest state; PollMouse, on the
// event-loop thread, turns the differences into one event per call: presses, releases, moves,
// double clicks and auto-repeat. Positions are screen cells (the driver's pixels div 8).
#pragma once

#include <cstdint>

#include "platform/enum_flags.h"
#include "platform/input/events.h"

// In BIOS ticks.
constexpr uint16_t DoubleClickTicks = 8;     // a press sooner than this after the last, unmoved
constexpr uint16_t RepeatDelayTicks = 8;     // press to the first auto-repeat
constexpr uint16_t RepeatIntervalTicks = 1;  // between auto-repeats

// Changes: found by a poll, pending, and reported.
enum TMouseChange : uint16_t {
  mcMoved = 0x01,
  mcPressed = 0x0A,
  mcReleased = 0x14,
  mcRepeat = 0x80,
};
DEFINE_ENUM_FLAGS(TMouseChange)

extern bool MousePresent;
extern bool MouseCallbackActive;
extern uint16_t CallbackButtons, CallbackX, CallbackY;
extern uint8_t MouseButtons;  // held at the last poll: tracking loops read it
extern uint16_t LastButtons;
extern uint16_t ReportedButtons;
extern int32_t MouseX, MouseY;
extern int32_t PolledX, PolledY;
extern int32_t MousePrevX, MousePrevY;
extern int32_t MouseDownX, MouseDownY;
extern int32_t MouseUpX, MouseUpY;
extern TMouseChange MouseChanges;
extern TMouseChange MousePending;
extern bool MouseEventPending;
extern bool DoubleClickSeen;
extern uint16_t DoubleClickTimer;
extern uint16_t RepeatDelayTimer;
extern uint16_t RepeatTimer;
extern uint32_t MouseTickStamp;  // 0: none yet
extern bool PointerWanted;
extern bool PointerShown;
extern int32_t PointerHideCount;
extern uint32_t MouseCallbackAddress;  // real-mode segment:offset

// Finds and resets the driver, shows the pointer and registers the callback; without a
// driver nothing happens and the program runs without a mouse.
void StartMouse();
// Hides the pointer, unregisters the callback; MousePresent := false.
void StopMouse();
// One PollMouse as an event; Kind 0 when nothing happened or there is no mouse. Target is
// left as it was.
void ReadMouseEvent(TEventRecord& Event);
// One poll; Change 0 when nothing is to be reported.
void PollMouse(int32_t& X, int32_t& Y, uint8_t& Double, TMouseChange& Change, uint16_t& Buttons);

void ShowMousePointer();
void HideMousePointer();
void ShowPointerNow();
void HidePointerNow();
// A counted hide: the pointer comes back when the last one is released.
void AcquirePointerHide();
void ReleasePointerHide();

// Makes the screen take the pointer off the cells it rewrites (StartMouse and StopMouse).
void AttachScreenPointer();
void DetachScreenPointer();

// The driver's functions.
void GetMouseState(uint16_t& X, uint16_t& Y, uint16_t& Buttons);  // function 3: CX, DX, BX
uint16_t ResetMouseDriver();                                      // function 0: 0 = no mouse
void SetMouseEventHandler(uint32_t Address, uint16_t EventMask);  // function 0Ch

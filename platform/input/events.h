// Events: the one record every input and every command travels in, the 10-entry event queue
// with its one-shot timer event, FetchEvent (the single place the event loops get their next
// event from), and the start and stop of the input devices with their exit handler.
#pragma once

#include <cstdint>

class TView;

// Event kinds: one bit each, 0 = no event.
constexpr uint32_t ekNone = 0x0000;
constexpr uint32_t ekMouseDown = 0x0001;
constexpr uint32_t ekMouseUp = 0x0002;
constexpr uint32_t ekMouseMove = 0x0004;
constexpr uint32_t ekMouseRepeat = 0x0008;
constexpr uint32_t ekKeyDown = 0x0010;
constexpr uint32_t ekKeyUp = 0x0020;
constexpr uint32_t ekKeyPreview = 0x0040;
constexpr uint32_t ekKeyLate = 0x0080;
constexpr uint32_t ekCommand = 0x0100;
constexpr uint32_t ekNotify = 0x0200;
constexpr uint32_t ekEndModal = 0x0400;
constexpr uint32_t ekMouseKinds = 0x000F;
constexpr uint32_t ekKeyKinds = 0x0030;
constexpr uint32_t ekQueueKinds = 0x0F00;
constexpr uint32_t ekAnyKind = 0xFFFF;

// Shift bits of a key event (and of ShiftState, the keyboard's own byte). Both Shift bits are
// set in an event when either Shift is down.
constexpr uint8_t ksRightShift = 0x01;
constexpr uint8_t ksLeftShift = 0x02;
constexpr uint8_t ksShift = ksRightShift | ksLeftShift;
constexpr uint8_t ksCtrl = 0x04;
constexpr uint8_t ksAlt = 0x08;
constexpr uint8_t ksScrollLock = 0x10;
constexpr uint8_t ksNumLock = 0x20;
constexpr uint8_t ksCapsLock = 0x40;

// A key as the menus and hot keys name it: scan code high, shift bits low.
using TKeyCode = uint16_t;

constexpr TKeyCode MakeKeyCode(uint8_t ScanCode, uint8_t Shift) { return TKeyCode(ScanCode << 8 | Shift); }

// Key event flags.
constexpr uint8_t kfPasted = 0x01;  // the keystroke came from pasted text, not from a key press

struct TKeyEventData {
  uint8_t ShiftState;
  uint8_t ScanCode;
  uint8_t Char;  // 0 when the key gives no character
  uint8_t Flags;
};

struct TMouseEventData {
  uint8_t Buttons;  // 1 left, 2 right, 4 middle
  uint8_t Double;   // 1 on a double click
  int32_t X;        // screen cells
  int32_t Y;
};

struct TCommandEventData {
  uint32_t Command;
  uintptr_t Info;  // a value or a pointer
};

// An in-memory record: on a 64-bit host Target and Info are wider than on the 32-bit target.
// TEventRecord{} is all zeros, the variant included (its first member covers it whole).
struct TEventRecord {
  uint32_t Kind;
  TView* Target;  // the view the event is meant for; after handling, the view that took it
  union {
    uint8_t Bytes[sizeof(TCommandEventData)];
    TKeyEventData Key;
    TMouseEventData Mouse;
    TCommandEventData Message;
  };

  TKeyCode KeyCode() const { return MakeKeyCode(Key.ScanCode, Key.ShiftState); }
  bool Pasted() const { return (Kind & (ekKeyKinds | ekKeyPreview | ekKeyLate)) != 0 && (Key.Flags & kfPasted) != 0; }
};

// --- The event queue and the timer event ---

constexpr int kEventQueueSize = 10;

extern TEventRecord EventQueue[kEventQueueSize];
extern uint8_t EventQueueCount;
extern TEventRecord TimerEvent;  // Kind 0: not armed
extern int32_t TimerDue;         // BIOS tick count at which it comes due (compared signed)

// Called while a waiting FetchEvent finds nothing, never inside an open screen update.
using TIdleHook = void (*)();
extern TIdleHook IdleHook;

// False for Kind 0; else appends a copy, dropping the oldest entry when 10 are queued.
bool QueueEvent(const TEventRecord& Event);
// QueueEvent of an event with that kind, command and info, Target nil, the rest zero.
bool PostEvent(uint32_t Kind, uint32_t Command, uintptr_t Info);
// Arms the timer event for now + Ticks; the same kind, command and info already armed keep
// their first due time.
void ArmTimerEvent(const TEventRecord& Event, uint32_t Ticks);
// The first queued event whose Kind is in Mask; else the timer event when armed and due
// (whatever the mask), disarming it; else an all-zero event.
void TakeQueuedEvent(TEventRecord& Event, uint32_t Mask);

// One poll of queue, timer, mouse and keyboard, in that order; true when an event came. A
// mouse or key event may be of a kind of its group that Mask does not hold.
bool PollEventSources(TEventRecord& Event, uint16_t Mask);
// Without Wait one PollEventSources. With Wait, polls until an event of a kind in Mask comes
// (others are dropped), calling IdleHook between polls outside screen updates; it does not
// sleep. Also where a Ctrl+Alt+Del seen by the keyboard handler ends the program.
bool FetchEvent(TEventRecord& Event, uint16_t Mask, bool Wait);
// An event of a kind in Mask is queued, pending at the mouse or in the key buffer.
bool EventPending(uint16_t Mask);

// The BIOS tick counter at 0040h:006Ch (about 18.2 ticks a second).
uint32_t GetBiosTicks();

// --- Input start-up and the exit procedure ---

extern bool InputStarted;

// Starts the mouse, the keyboard handler and the int 2Fh handler, and registers
// InputExitHandler in the exit-handler chain.
void StartInput();
// Undoes StartInput, once, in the reverse order.
void StopInput();
// Runs at every program end: puts the handler it replaced back and stops the input devices
// when that has not been done.
void InputExitHandler();

// The program's exit-handler chain, as the run-time keeps it: one registered procedure. A
// handler that takes the slot keeps the one it replaced and puts it back when it runs, so the
// chain goes on with it. Every program end runs the chain, abnormal ends included.
using TExitHandler = void (*)();
extern TExitHandler ExitHandler;
extern TExitHandler SavedExitHandler;  // the one InputExitHandler replaced
// Makes sure the extender's exit chain runs ours (each machine's chain starts empty).
void HookExitChain();
// Runs the registered handlers one after another until none is left.
void RunExitHandlers();
// The abnormal-end path: the exit handlers run, then the program ends with Code.
[[noreturn]] void EndProgram(int Code);

/*
 * Gives the event loops their next event: from the queue first, then a due timer, the mouse and
 * the keyboard. QueueEvent and ArmTimerEvent fill the shared queue and the single timer slot,
 * TakeQueuedEvent empties them, and FetchEvent repeats PollEventSources while it waits. Queue
 * entries stay packed from index 0, oldest first.
 */
#include "platform/input/events.h"

#include <cstring>

#include "platform/cpu.h"
#include "platform/dos/realmode.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/screen/screen.h"

TEventRecord EventQueue[kEventQueueSize];
uint8_t EventQueueCount = 0;
TEventRecord TimerEvent{};
int32_t TimerDue = 0;
TIdleHook IdleHook = nullptr;

namespace {

// Needs index < EventQueueCount; on an empty queue the uint8_t count would wrap to 255.
void RemoveQueued(int index) {
  for (int i = index; i + 1 < EventQueueCount; ++i) EventQueue[i] = EventQueue[i + 1];
  --EventQueueCount;
  EventQueue[EventQueueCount] = TEventRecord{};
}

}  // namespace

uint32_t GetBiosTicks() {
  // The timer interrupt writes the count: read it whole with interrupts held off, and give a
  // pending tick its chance first.
  const bool state = SaveInterruptState();
  uint32_t ticks;
  std::memcpy(&ticks, RealModePointer(0x0040, 0x006C), sizeof ticks);
  RestoreInterruptState(state);
  return ticks;
}

bool QueueEvent(const TEventRecord& Event) {
  if (Event.Kind == 0) return false;
  if (EventQueueCount >= kEventQueueSize) RemoveQueued(0);
  EventQueue[EventQueueCount++] = Event;
  return true;
}

bool PostEvent(uint32_t Kind, uint32_t Command, uintptr_t Info) {
  TEventRecord e{};
  e.Kind = Kind;
  e.Message.Command = Command;
  e.Message.Info = Info;
  return QueueEvent(e);
}

void ArmTimerEvent(const TEventRecord& Event, uint32_t Ticks) {
  // Firing sets Kind to 0, so the same event can then be armed afresh. Target is not compared.
  if (TimerEvent.Kind != 0 && TimerEvent.Kind == Event.Kind && TimerEvent.Message.Command == Event.Message.Command &&
      TimerEvent.Message.Info == Event.Message.Info)
    return;
  TimerEvent = Event;
  // The sum may wrap: 7FFFFFFDh + 5 gives 80000002h, negative as int32_t, and one tick later the
  // distance is still -4, not due.
  TimerDue = int32_t(GetBiosTicks() + Ticks);
}

void TakeQueuedEvent(TEventRecord& Event, uint32_t Mask) {
  for (int i = 0; i < EventQueueCount; ++i) {
    if (EventQueue[i].Kind & Mask) {
      Event = EventQueue[i];
      RemoveQueued(i);
      return;
    }
  }
  // Due when the count has reached TimerDue, compared as a signed distance: a timer armed just
  // below 7FFFFFFFh must not come due at once when its due count turns negative.
  if (TimerEvent.Kind != 0 && int32_t(GetBiosTicks() - uint32_t(TimerDue)) >= 0) {
    Event = TimerEvent;
    TimerEvent.Kind = 0;
    return;
  }
  Event = TEventRecord{};
}

bool PollEventSources(TEventRecord& Event, uint16_t Mask) {
  Event = TEventRecord{};
  TakeQueuedEvent(Event, Mask);
  if (Event.Kind != 0) return true;
  // Clears the 0F00h kinds, which come from the queue just searched; with nothing else asked for,
  // no device is read.
  uint16_t mask = uint16_t(Mask & 0xF0FF);
  if (mask == 0) return false;
  if (mask & ekMouseKinds) {
    ReadMouseEvent(Event);
    if (Event.Kind != 0) return true;
    mask = uint16_t(mask & ~ekMouseKinds);
    if (mask == 0) return false;
  }
  if (mask & ekKeyKinds) {
    ReadKeyEvent(Event);
    if (Event.Kind != 0) return true;
  }
  return false;
}

bool FetchEvent(TEventRecord& Event, uint16_t Mask, bool Wait) {
  EndOnCtrlAltDel();
  if (!Wait) return PollEventSources(Event, Mask);
  for (;;) {
    if (PollEventSources(Event, Mask)) {
      if (Event.Kind & Mask) return true;
      continue;  // an event of another kind is dropped
    }
    // Asked on every empty pass, as a wait without events would not get back to the check at the
    // top.
    EndOnCtrlAltDel();
    if (ScreenUpdateDepth == 0 && IdleHook != nullptr) IdleHook();
  }
}

bool EventPending(uint16_t Mask) {
  if ((Mask & ekQueueKinds) && EventQueueCount > 0) return true;
  if ((Mask & ekMouseKinds) && MouseEventPending) return true;
  if (Mask & ekKeyKinds) {
    // The second bound keeps the index inside KeyBuffer whatever the count says.
    for (uint32_t i = 0; i < KeyBufferCount && i < uint32_t(kKeyBufferSize); ++i) {
      if (KeyBuffer[i].Kind & Mask) return true;
    }
  }
  return false;
}

/*
 * Applies queued mouse atoms to a small cell-based state and answers int 33h from that same state.
 * InstallMouse resets it, then registers MouseService for the interrupt and PumpMouse as an
 * interrupt source. PumpMouse takes atoms in order, updates position or buttons and hands the
 * condition to Report, which may run the program's handler and start a hold. While the hold lasts,
 * later atoms stay queued, so a quick press and release reach the program as two separate changes.
 * Function 3 marks a held change as sampled.
 */
#include "host/bios/mouse.h"

#include <deque>

#include "host/bios/keyboard.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/services.h"

namespace host {
namespace {

constexpr uint64_t kHoldNs = 30000000;        // 30 ms: a PC user's fastest click
constexpr uint64_t kQuiescentPolls = 3;       // headless: event-loop passes after sampling
constexpr uint64_t kUnsampledPollLimit = 64;  // polls after which an unread change is let go
constexpr uint16_t kButtonCount = 3;

bool Present = false;
bool Headless = false;
bool ResetDone = false;
int HideCounter = -1;
int X = 0, Y = 0;  // cells
uint8_t Buttons = 0;
bool HandlerSet = false;
uint16_t HandlerMask = 0, HandlerSegment = 0, HandlerOffset = 0;
std::deque<TMouseAtom> Queue;
bool Held = false;
bool Sampled = false;
uint64_t AppliedNs = 0;
uint64_t PollsAtApply = 0, PollsAtSample = 0, NoKeyAtSample = 0;

int ScreenColumns() { return ReadWord(kBdaColumns) > 0 ? ReadWord(kBdaColumns) : 80; }
int ScreenRows() { return ReadByte(kBdaRowsMinusOne) + 1; }

// Both screen limits are at least 1, so the result is a valid cell: 300 with a limit of 80 becomes
// 79.
int Clamp(int v, int limit) { return v < 0 ? 0 : v >= limit ? limit - 1 : v; }

// Without a handler the program polls function 3; a handler with mask 0 means it stopped.
bool ProgramListens() { return ResetDone && (!HandlerSet || HandlerMask != 0); }

void MarkSampled() {
  Sampled = true;
  PollsAtSample = KeyPollCount();
  NoKeyAtSample = NoKeyPollTotal();
}

bool HoldOver() {
  if (!Sampled) return KeyPollCount() - PollsAtApply >= kUnsampledPollLimit;
  if (Headless) return NoKeyPollTotal() - NoKeyAtSample >= kQuiescentPolls;
  // A program in a tracking loop waits for the mouse alone and asks no key: its silent polls
  // count, or a held button would never be let go.
  const bool Polled = KeyPollCount() > PollsAtSample || NoKeyPollTotal() > NoKeyAtSample;
  return Polled && InputNowNs() - AppliedNs >= kHoldNs;
}

uint16_t ConditionBits(uint8_t button, bool press) {
  uint16_t bits = 0;
  if (button & 1) bits |= press ? 0x02 : 0x04;
  if (button & 2) bits |= press ? 0x08 : 0x10;
  if (button & 4) bits |= press ? 0x20 : 0x40;
  return bits;
}

void Report(uint16_t condition) {
  // Comes before the early returns, so a change the program ignores or masks out still counts as
  // delivered input.
  NoteInputDelivered();
  if (!ProgramListens()) return;
  if (HandlerSet && (HandlerMask & condition) == 0) return;  // the program asked not to hear of it
  Held = true;
  Sampled = false;
  AppliedNs = InputNowNs();
  PollsAtApply = KeyPollCount();
  if (!HandlerSet) return;
  TRmRegs regs{};
  regs.SetAX(condition);
  regs.SetBX(Buttons);
  regs.SetCX(uint16_t(X * 8));
  regs.SetDX(uint16_t(Y * 8));
  // The interrupt flag is clear: PumpMouse does nothing with interrupts off, so the handler is not
  // entered again unless it enables them itself.
  regs.Flags = 0x0002;
  // The handler ran (or the address was nothing we can run): either way the driver is done.
  RunRealModeCode(HandlerSegment, HandlerOffset, regs);
  MarkSampled();
}

void PumpMouse() {
  if (!Present) {
    Queue.clear();
    Held = false;
    return;
  }
  while (InterruptsEnabled()) {
    if (Held) {
      if (!HoldOver()) return;
      Held = false;
    }
    if (Queue.empty()) return;
    // Only a run of moves at the front collapses; a press or release between two moves keeps its
    // place.
    while (Queue.size() >= 2 && Queue[0].Kind == TMouseAtomKind::Move && Queue[1].Kind == TMouseAtomKind::Move)
      Queue.pop_front();
    const TMouseAtom atom = Queue.front();
    const int column = Clamp(atom.Column, ScreenColumns()), row = Clamp(atom.Row, ScreenRows());
    if (column != X || row != Y) {
      X = column;
      Y = row;
      // A press or release stays queued here: a later pass, once any hold for the move is over,
      // finds the position equal and applies the button.
      if (atom.Kind == TMouseAtomKind::Move) Queue.pop_front();
      Report(0x01);
      continue;
    }
    Queue.pop_front();
    if (atom.Kind == TMouseAtomKind::Move) continue;
    const bool press = atom.Kind == TMouseAtomKind::Press;
    // Keeps only the bits that really change. With Buttons = 1, pressing 1 again gives 0 and is
    // dropped, while pressing 2 gives 2, makes Buttons 3 and reports 0x08.
    const uint8_t changed = uint8_t((press ? ~Buttons : Buttons) & atom.Button & 7);
    if (changed == 0) continue;
    Buttons = uint8_t(press ? Buttons | changed : Buttons & ~changed);
    Report(ConditionBits(changed, press));
  }
}

void MouseService(TRmRegs& r, uint8_t*) {
  if (!Present) {
    if (r.AX() == 0x0000) {
      r.SetAX(0);
      r.SetBX(0);
    }
    return;
  }
  switch (r.AX()) {
    case 0x0000:
      r.SetAX(0xFFFF);
      r.SetBX(kButtonCount);
      ResetDone = true;
      HideCounter = -1;
      X = ScreenColumns() / 2;
      Y = ScreenRows() / 2;
      HandlerSet = false;
      HandlerMask = 0;
      // The old hold goes with the reset, so the next queued atom does not wait for a change to be
      // read.
      Held = false;
      break;
    case 0x0001:
      if (HideCounter < 0) ++HideCounter;
      break;
    case 0x0002: --HideCounter; break;
    case 0x0003:
      r.SetBX(Buttons);
      r.SetCX(uint16_t(X * 8));
      r.SetDX(uint16_t(Y * 8));
      // Only the first read of a held change sets the baseline; otherwise a program reading in a
      // loop would keep restarting the wait.
      if (Held && !Sampled) MarkSampled();
      break;
    case 0x0004:
      X = Clamp(r.CX() / 8, ScreenColumns());
      Y = Clamp(r.DX() / 8, ScreenRows());
      break;
    case 0x000C:
      HandlerSet = true;
      HandlerMask = r.CX();
      HandlerSegment = r.ES;
      HandlerOffset = r.DX();
      break;
    default: break;
  }
}

}  // namespace

void InstallMouse(TMouseProfile profile, const TScreenDescription& screen, bool headless) {
  Present = profile != TMouseProfile::Absent;
  Headless = headless;
  ResetDone = false;
  HideCounter = -1;
  // Needs the screen size in the BIOS data area to be in place: with the row byte still 0,
  // ScreenRows gives 1 and Y ends up 0.
  X = Clamp(screen.Columns / 2, ScreenColumns());
  Y = Clamp(screen.Rows / 2, ScreenRows());
  Buttons = 0;
  HandlerSet = false;
  HandlerMask = HandlerSegment = HandlerOffset = 0;
  Queue.clear();
  Held = Sampled = false;
  AppliedNs = PollsAtApply = PollsAtSample = NoKeyAtSample = 0;
  SetRealModeService(0x33, MouseService);
  AddInterruptSource(PumpMouse);
}

void QueueMouseAtom(const TMouseAtom& atom) {
  if (Present) Queue.push_back(atom);
}

bool MousePending() { return !Queue.empty() || Held; }

TMousePointer CurrentMousePointer() { return {Present, Present && HideCounter == 0, X, Y, Buttons}; }

}  // namespace host

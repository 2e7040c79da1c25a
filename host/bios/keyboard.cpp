#include "host/bios/keyboard.h"

#include <deque>

#include "host/console/input_keys.h"
#include "host/cpu/exit.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/ports.h"
#include "host/cpu/selectors.h"
#include "host/cpu/services.h"

namespace host {
namespace {

constexpr uint32_t kBdaBreakFlag = 0x00471;  // bit 7: Ctrl+Break was pressed
// The first byte of the intra-application area: 1 while the scan codes being sent are those
// of a pasted keystroke, 0 otherwise. A PC keyboard knows no paste; the program's keyboard
// handler reads it beside the scan code, so that pasted text never presses its buttons.
constexpr uint32_t kBdaPastedKey = 0x004F0;
constexpr uint8_t kCapsLockBit = 0x40;
constexpr uint16_t kDefaultBufferStart = 0x1E;
constexpr uint16_t kDefaultBufferEnd = 0x3E;

struct TKeyAtom {
  bool Raw = false;
  TKeyStroke Stroke;
  std::vector<uint8_t> Bytes;
};

std::deque<TKeyAtom> Queue;
std::deque<TKeyAtom> Urgent;  // Ctrl+Break: not paced
std::vector<uint8_t> Burst;   // the bytes of the keystroke being sent
size_t BurstPos = 0;
bool Ready = false;  // the program has polled int 16h 01h since the last keystroke
uint8_t Latch = 0;
uint8_t Port61 = 0;
std::vector<uint8_t> Port61Log;
uint32_t Eois = 0;
uint64_t Polls = 0;
uint64_t NoKeyTotal = 0;
uint32_t NoKeyRun = 0;
// A program waiting only for the mouse (a button held in a tracking loop) never asks int 16h;
// so many interrupt points without a key poll count as one poll that found no key, else the
// headless runner and the mouse pacing, which wait for such polls, would wait for ever.
constexpr uint32_t kPointsPerSilentPoll = 64;
uint32_t PointsSincePoll = 0;
TLayoutMirror Mirror;

bool ProgramHandlerInstalled() { return GetPmVectorEntry(IrqVector(1)).Selector != kHostCodeSelector; }

// The BIOS key buffer, a ring of words in the BDA between the start and end offsets.
struct TRing {
  uint16_t Start, End, Head, Tail;
};

TRing ReadRing() {
  TRing r{ReadWord(kBdaKeyBufferStart), ReadWord(kBdaKeyBufferEnd), ReadWord(kBdaKeyHead), ReadWord(kBdaKeyTail)};
  // A program that wrote nonsense there must not send us outside the BDA page.
  const bool sane = r.Start < r.End && r.End <= 0x100 && r.Start % 2 == 0 && r.End % 2 == 0 && r.Head >= r.Start &&
                    r.Head < r.End && r.Tail >= r.Start && r.Tail < r.End && r.Head % 2 == 0 && r.Tail % 2 == 0;
  if (!sane) r = {kDefaultBufferStart, kDefaultBufferEnd, kDefaultBufferStart, kDefaultBufferStart};
  return r;
}

uint16_t Advance(const TRing& r, uint16_t at) { return uint16_t(at + 2 >= r.End ? r.Start : at + 2); }

void PushBiosKey(uint16_t word) {
  TRing r = ReadRing();
  const uint16_t next = Advance(r, r.Tail);
  if (next == r.Head) return;  // full: a PC beeps and forgets the key
  WriteWord(kBdaAddress + r.Tail, word);
  WriteWord(kBdaKeyHead, r.Head);
  WriteWord(kBdaKeyTail, next);
}

bool PeekBiosKey(uint16_t& word) {
  const TRing r = ReadRing();
  if (r.Head == r.Tail) return false;
  word = ReadWord(kBdaAddress + r.Head);
  return true;
}

bool PopBiosKey(uint16_t& word) {
  const TRing r = ReadRing();
  if (r.Head == r.Tail) return false;
  word = ReadWord(kBdaAddress + r.Head);
  WriteWord(kBdaKeyHead, Advance(r, r.Head));
  WriteWord(kBdaKeyTail, r.Tail);
  return true;
}

void BiosBreak() {
  const TRing r = ReadRing();
  WriteWord(kBdaKeyHead, r.Start);
  WriteWord(kBdaKeyTail, r.Start);
  WriteByte(kBdaBreakFlag, uint8_t(ReadByte(kBdaBreakFlag) | 0x80));
  PushBiosKey(0x0000);
}

bool CapsLockOn() { return (ReadByte(kBdaShiftFlags) & kCapsLockBit) != 0; }

// What a BIOS int 9 handler would make of raw bytes: a key word for every make code of a key
// that is not a modifier.
void BiosTakeRawBytes(const std::vector<uint8_t>& bytes) {
  bool extended = false;
  uint8_t modifiers = 0;
  for (const uint8_t b : bytes) {
    const uint8_t key = uint8_t(b & ~kScanReleaseBit);
    const bool release = (b & kScanReleaseBit) != 0;
    if (b == kScanPrefixE0 || b == 0xE1) {
      extended = true;
      continue;
    }
    uint8_t bit = 0;
    if (key == kScanLeftShift || key == kScanRightShift) bit = extended ? 0 : kmShift;
    else if (key == kScanCtrl) bit = kmCtrl;
    else if (key == kScanAlt) bit = kmAlt;
    if (bit != 0) {
      modifiers = uint8_t(release ? modifiers & ~bit : modifiers | bit);
    } else if (!release && (key != 0 || !extended)) {
      if (extended && key == kScanScrollLock && (modifiers & kmCtrl)) {
        BiosBreak();
      } else if (const uint16_t word = BiosKeyWord(key, extended, modifiers, CapsLockOn())) {
        PushBiosKey(word);
      }
    }
    extended = false;
  }
}

void StartAtom(const TKeyAtom& atom) {
  NoteInputDelivered();
  WriteByte(kBdaPastedKey, !atom.Raw && atom.Stroke.Pasted ? 1 : 0);
  const bool program = ProgramHandlerInstalled();
  if (atom.Raw) {
    if (program) {
      Burst = atom.Bytes;
      BurstPos = 0;
    } else {
      BiosTakeRawBytes(atom.Bytes);
    }
    return;
  }
  if (atom.Stroke.Kind == TStrokeKind::Break && !program) {
    BiosBreak();
    return;
  }
  TKeyBurst burst = SynthesizeStroke(atom.Stroke, CapsLockOn(), Mirror.Russian());
  if (program && !burst.Bytes.empty()) {
    Burst = std::move(burst.Bytes);
    BurstPos = 0;
  } else if (burst.BiosWord != 0) {
    PushBiosKey(burst.BiosWord);
  }
}

void PumpKeyboard() {
  while (TakeBreakRequest()) Urgent.push_back({false, BreakStroke(), {}});
  uint16_t waiting;
  if (++PointsSincePoll >= kPointsPerSilentPoll && BurstPos >= Burst.size() && !PeekBiosKey(waiting)) {
    PointsSincePoll = 0;
    ++NoKeyTotal;
    ++NoKeyRun;
  }
  while (InterruptsEnabled()) {
    if (BurstPos < Burst.size()) {
      const uint8_t b = Burst[BurstPos++];
      Mirror.Track(b);
      Latch = b;
      DeliverIrq(1);
      continue;
    }
    Burst.clear();
    BurstPos = 0;
    if (!Urgent.empty()) {
      const TKeyAtom atom = std::move(Urgent.front());
      Urgent.pop_front();
      StartAtom(atom);
    } else if (Ready && !Queue.empty()) {
      const TKeyAtom atom = std::move(Queue.front());
      Queue.pop_front();
      Ready = false;
      StartAtom(atom);
    } else {
      return;
    }
  }
}

// Functions 00h and 01h give the grey keys with character 0, as the keys of a PC/XT keyboard;
// 10h and 11h keep the E0h that tells them apart.
uint16_t ForOldFunctions(uint16_t word) {
  return (word & 0xFF) == 0xE0 && (word >> 8) != 0 ? uint16_t(word & 0xFF00) : word;
}

void KeyboardService(TRmRegs& r, uint8_t*) {
  switch (r.AH()) {
    case 0x00:
    case 0x10: {
      // The BIOS would wait for a key here; we cannot block the program, so an empty buffer
      // gives 0 (callers ask function 01h first).
      uint16_t word = 0;
      if (PopBiosKey(word) && r.AH() == 0x00) word = ForOldFunctions(word);
      r.SetAX(word);
      break;
    }
    case 0x01:
    case 0x11: {
      ++Polls;
      PointsSincePoll = 0;
      uint16_t word;
      if (PeekBiosKey(word)) {
        r.SetAX(r.AH() == 0x01 ? ForOldFunctions(word) : word);
        r.SetZero(false);
        NoKeyRun = 0;
      } else {
        // Nothing waits: the program is ready for the next keystroke.
        Ready = true;
        r.SetZero(true);
        ++NoKeyTotal;
        ++NoKeyRun;
      }
      break;
    }
    case 0x02: r.SetAL(ReadByte(kBdaShiftFlags)); break;
    case 0x12:
      r.SetAL(ReadByte(kBdaShiftFlags));
      r.SetAH(0);
      break;
    default: break;
  }
}

}  // namespace

void InstallKeyboard() {
  Queue.clear();
  Urgent.clear();
  Burst.clear();
  BurstPos = 0;
  Ready = false;
  Latch = 0;
  Port61 = 0;
  Port61Log.clear();
  Eois = 0;
  Polls = 0;
  NoKeyTotal = 0;
  NoKeyRun = 0;
  PointsSincePoll = 0;
  Mirror = TLayoutMirror();

  TPortDevice data;
  data.In8 = [](uint16_t) { return Latch; };
  data.Out8 = [](uint16_t, uint8_t) {};  // keyboard commands: nothing to do
  AddPortDevice(0x60, 0x60, data);
  TPortDevice control;
  control.In8 = [](uint16_t) { return Port61; };
  control.Out8 = [](uint16_t, uint8_t v) {
    Port61 = v;
    Port61Log.push_back(v);
  };
  AddPortDevice(0x61, 0x61, control);
  TPortDevice pic;
  pic.In8 = [](uint16_t) { return uint8_t(0); };
  pic.Out8 = [](uint16_t, uint8_t v) {
    if (v == 0x20) ++Eois;
  };
  AddPortDevice(0x20, 0x20, pic);

  SetRealModeService(0x16, KeyboardService);
  AddInterruptSource(PumpKeyboard);
}

void QueueKeyStroke(const TKeyStroke& stroke) {
  if (stroke.Kind == TStrokeKind::Break) Urgent.push_back({false, stroke, {}});
  else Queue.push_back({false, stroke, {}});
}

void QueueScanBytes(const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) Queue.push_back({true, {}, bytes});
}

bool KeyboardPending() {
  uint16_t word;
  return !Queue.empty() || !Urgent.empty() || BurstPos < Burst.size() || PeekBiosKey(word);
}

uint64_t KeyPollCount() { return Polls; }
uint64_t NoKeyPollTotal() { return NoKeyTotal; }
uint32_t NoKeyPollRun() { return NoKeyRun; }
void NoteInputDelivered() { NoKeyRun = 0; }
bool ProgramLayoutRussian() { return Mirror.Russian(); }
std::vector<uint8_t> RecordedPort61Writes() { return Port61Log; }
uint32_t RecordedEndOfInterrupts() { return Eois; }

}  // namespace host

// The IRQ 1 handler and its installation: it reads the scan-code byte, acknowledges the
// keyboard and the interrupt controller, and queues the event; it never chains to the BIOS.
#include "platform/cpu.h"
#include "platform/dos/dos_vectors.h"
#include "platform/input/keyboard.h"

namespace {

constexpr uint8_t kKeyboardInt = 0x09;
constexpr uint16_t kKeyboardDataPort = 0x60;
constexpr uint16_t kKeyboardControlPort = 0x61;
constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

TFarPointer48 SavedKeyboardVector{};
bool KeyboardIrqInstalled = false;

// The code lies wherever the compiler put it: a page for each routine covers it.
constexpr uint32_t kCodeLockSize = 4096;

struct TLockedRegion {
  uintptr_t Offset;
  uint32_t Size;
  bool Code;
};

// Everything the handler touches while it may interrupt anything: it must never fault a page in.
const TLockedRegion* HandlerRegions(int& count) {
  static const TLockedRegion regions[] = {
      {reinterpret_cast<uintptr_t>(&DataSelector), sizeof DataSelector, false},
      {reinterpret_cast<uintptr_t>(&LastScanCode), sizeof LastScanCode, false},
      {reinterpret_cast<uintptr_t>(&ShiftState), sizeof ShiftState, false},
      {reinterpret_cast<uintptr_t>(&CtrlAltDelPressed), sizeof CtrlAltDelPressed, false},
      {reinterpret_cast<uintptr_t>(&UserBreak), sizeof UserBreak, false},
      {reinterpret_cast<uintptr_t>(&ExtendedKeyPrefix), sizeof ExtendedKeyPrefix, false},
      {reinterpret_cast<uintptr_t>(&PauseBytesLeft), sizeof PauseBytesLeft, false},
      {reinterpret_cast<uintptr_t>(&KeyBufferCount), sizeof KeyBufferCount, false},
      {reinterpret_cast<uintptr_t>(&KeyHeldState), sizeof KeyHeldState, false},
      {reinterpret_cast<uintptr_t>(&KeyHandlerBusy), sizeof KeyHandlerBusy, false},
      {reinterpret_cast<uintptr_t>(&KeyBuffer[0]), sizeof KeyBuffer, false},
      {reinterpret_cast<uintptr_t>(&KeyLayouts[0][0][0]), sizeof(TKeyLayouts), false},
      {reinterpret_cast<uintptr_t>(&WriteBiosShiftFlags), kCodeLockSize, true},
      {reinterpret_cast<uintptr_t>(&TrackKeyState), kCodeLockSize, true},
      {reinterpret_cast<uintptr_t>(&QueueKeyEvent), kCodeLockSize, true},
      {reinterpret_cast<uintptr_t>(&KeyboardIrqHandler), kCodeLockSize, true},
  };
  count = int(sizeof regions / sizeof regions[0]);
  return regions;
}

void LockHandlerRegions(bool lock) {
  int count = 0;
  const TLockedRegion* regions = HandlerRegions(count);
  for (int i = 0; i < count; ++i) {
    const TLockedRegion& r = regions[i];
    if (r.Code) {
      if (lock) LockCodeRegion(r.Offset, r.Size);
      else UnlockCodeRegion(r.Offset, r.Size);
    } else if (lock) {
      LockDataRegion(r.Offset, r.Size);
    } else {
      UnlockDataRegion(r.Offset, r.Size);
    }
  }
}

}  // namespace

void KeyboardIrqHandler() {
  const uint8_t s = InPort8(kKeyboardDataPort);
  LastScanCode = s;
  TrackKeyState(s);
  const uint8_t control = InPort8(kKeyboardControlPort);
  OutPort8(kKeyboardControlPort, uint8_t(control ^ 0x80));
  OutPort8(kKeyboardControlPort, control);
  OutPort8(kPicCommandPort, kEndOfInterrupt);
  QueueKeyEvent();
}

void InstallKeyboardIrq() {
  if (KeyboardIrqInstalled) return;
  LockHandlerRegions(true);
  if (!GetInterruptHandler(kKeyboardInt, SavedKeyboardVector) ||
      !SetInterruptHandler(kKeyboardInt, reinterpret_cast<uintptr_t>(&KeyboardIrqHandler))) {
    // Keys then come through the BIOS path of ReadKeyEvent.
    LockHandlerRegions(false);
    return;
  }
  KeyboardIrqInstalled = true;
}

void RemoveKeyboardIrq() {
  if (KeyboardIrqInstalled) {
    SetProtModeVector(kKeyboardInt, SavedKeyboardVector);
    LockHandlerRegions(false);
    KeyboardIrqInstalled = false;
  }
  // DOS goes on with the lock and shift state the program last had.
  WriteBiosShiftFlags();
}

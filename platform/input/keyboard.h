// The keyboard: a protected-mode IRQ 1 handler of our own that never passes keys on to the
// BIOS. It keeps the modifier and lock state, switches between the Latin and the Russian
// layout on Ctrl+Shift, and turns every key press and release into an event in a 32-entry key
// buffer; Ctrl+Break raises UserBreak. A small real-mode int 2Fh handler answers DOS's
// single-floppy drive-swap query so that DOS shows no swap prompt.
#pragma once

#include <cstdint>

#include "platform/input/events.h"

constexpr int kKeyBufferSize = 32;
constexpr int kLayoutKeys = 57;  // scan codes 01h..39h

// Bits of KeyHeldState.
constexpr uint16_t khLeftCtrl = 0x0001;
constexpr uint16_t khLeftAlt = 0x0002;
constexpr uint16_t khScrollLock = 0x0010;
constexpr uint16_t khNumLock = 0x0020;
constexpr uint16_t khCapsLock = 0x0040;
constexpr uint16_t khRightCtrl = 0x0100;
constexpr uint16_t khRightAlt = 0x0200;
constexpr uint16_t khRussianLayout = 0x0400;

// Shift, lock and the BIOS keyboard flag byte at 0040h:0017h, which follows every change.
extern uint8_t ShiftState;
extern uint16_t KeyHeldState;
extern TEventRecord KeyBuffer[kKeyBufferSize];
extern uint32_t KeyBufferCount;
extern uint16_t LastScanCode;
extern bool ExtendedKeyPrefix;
extern uint8_t PauseBytesLeft;  // bytes of the Pause key's E1h sequence still to come
extern bool CtrlAltDelPressed;
// Set by Ctrl+Break; long disk loops clear it before they start and stop when they find it.
extern volatile bool UserBreak;
extern bool KeyHandlerBusy;
extern uint32_t SavedMultiplexVector;

// [layout][shifted][scan - 1]: layout 0 US English, 1 Russian in code page 866; 0 = no character.
using TKeyLayouts = uint8_t[2][2][kLayoutKeys];
extern const TKeyLayouts& KeyLayouts;

// The character of a key in the current layout and shift state (Caps Lock inverts Shift).
uint8_t KeyChar(uint8_t ScanCode);

// The next key event; an all-zero one when there is none.
void ReadKeyEvent(TEventRecord& Event);

void InstallKeyboardIrq();
void RemoveKeyboardIrq();
void InstallDriveSwapStub();
void RemoveDriveSwapStub();

// Scan code (01h..39h) of the first table entry giving Char: layout 0 normal, layout 0
// shifted, layout 1 normal, layout 1 shifted, each from 01h up; 0 when none.
uint8_t ScanCodeForChar(uint8_t Char);

uint8_t ReadBiosShiftFlags();
bool ReadBiosKey(uint16_t& Key);  // scan code high, character low
void WriteBiosShiftFlags();

// The handler's parts, run once per byte from port 60h.
void KeyboardIrqHandler();
void TrackKeyState(uint8_t ScanByte);
void QueueKeyEvent();

// Ends the program when the handler has seen Ctrl+Alt+Del. The handler only sets the flag:
// ending there would run the exit handlers, which call DOS and the mouse driver, inside an
// interrupt that may have come in the middle of a DOS call.
void EndOnCtrlAltDel();
constexpr int kCtrlAltDelExitCode = 3;

// The int 2Fh handler's real-mode code and where the saved vector goes in it.
constexpr int kDriveSwapStubSize = 35;
constexpr int kDriveSwapStubVectorOffset = 31;
extern const uint8_t DriveSwapStub[kDriveSwapStubSize];

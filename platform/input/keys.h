// Keys by name: the make codes of a PC keyboard (set 1, as port 60h and the BIOS give them) and
// the key codes the views, the tests and the demos compare an event's KeyCode() with. The one
// place the program names a key; the virtual PC, being the keyboard, keeps its own list of the
// make codes it sends (host/console/input_atoms.h), since neither side includes the other.
#pragma once

#include <cstdint>

#include "platform/input/events.h"

// --- Scan codes ---

constexpr uint8_t scEsc = 0x01;
constexpr uint8_t scBackspace = 0x0E;
constexpr uint8_t scTab = 0x0F;
constexpr uint8_t scEnter = 0x1C;
constexpr uint8_t scX = 0x2D;
constexpr uint8_t scC = 0x2E;
constexpr uint8_t scAlt = 0x38;
constexpr uint8_t scSpace = 0x39;
constexpr uint8_t scF1 = 0x3B;
constexpr uint8_t scF2 = 0x3C;
constexpr uint8_t scF3 = 0x3D;
constexpr uint8_t scF4 = 0x3E;
constexpr uint8_t scF5 = 0x3F;
constexpr uint8_t scF6 = 0x40;
constexpr uint8_t scF7 = 0x41;
constexpr uint8_t scF8 = 0x42;
constexpr uint8_t scF9 = 0x43;
constexpr uint8_t scF10 = 0x44;
constexpr uint8_t scHome = 0x47;
constexpr uint8_t scUp = 0x48;
constexpr uint8_t scPgUp = 0x49;
constexpr uint8_t scLeft = 0x4B;
constexpr uint8_t scRight = 0x4D;
constexpr uint8_t scEnd = 0x4F;
constexpr uint8_t scDown = 0x50;
constexpr uint8_t scPgDn = 0x51;
constexpr uint8_t scIns = 0x52;
constexpr uint8_t scDel = 0x53;
constexpr uint8_t scF11 = 0x57;
constexpr uint8_t scF12 = 0x58;

// --- Key codes: scan code high, shift bits low ---

constexpr TKeyCode kcEsc = MakeKeyCode(scEsc, 0);
constexpr TKeyCode kcBackspace = MakeKeyCode(scBackspace, 0);
constexpr TKeyCode kcTab = MakeKeyCode(scTab, 0);
constexpr TKeyCode kcShiftTab = MakeKeyCode(scTab, ksShift);
constexpr TKeyCode kcEnter = MakeKeyCode(scEnter, 0);
constexpr TKeyCode kcCtrlEnter = MakeKeyCode(scEnter, ksCtrl);
constexpr TKeyCode kcAltX = MakeKeyCode(scX, ksAlt);
constexpr TKeyCode kcCtrlC = MakeKeyCode(scC, ksCtrl);
constexpr TKeyCode kcSpace = MakeKeyCode(scSpace, 0);
// The Alt key itself, pressed alone: without and with its own shift bit.
constexpr TKeyCode kcAlt = MakeKeyCode(scAlt, 0);
constexpr TKeyCode kcAltAlone = MakeKeyCode(scAlt, ksAlt);
constexpr TKeyCode kcF1 = MakeKeyCode(scF1, 0);
constexpr TKeyCode kcF2 = MakeKeyCode(scF2, 0);
constexpr TKeyCode kcF3 = MakeKeyCode(scF3, 0);
constexpr TKeyCode kcF4 = MakeKeyCode(scF4, 0);
constexpr TKeyCode kcF5 = MakeKeyCode(scF5, 0);
constexpr TKeyCode kcF6 = MakeKeyCode(scF6, 0);
constexpr TKeyCode kcShiftF6 = MakeKeyCode(scF6, ksShift);
constexpr TKeyCode kcF7 = MakeKeyCode(scF7, 0);
constexpr TKeyCode kcF8 = MakeKeyCode(scF8, 0);
constexpr TKeyCode kcF10 = MakeKeyCode(scF10, 0);
constexpr TKeyCode kcHome = MakeKeyCode(scHome, 0);
constexpr TKeyCode kcCtrlHome = MakeKeyCode(scHome, ksCtrl);
constexpr TKeyCode kcEnd = MakeKeyCode(scEnd, 0);
constexpr TKeyCode kcCtrlEnd = MakeKeyCode(scEnd, ksCtrl);
constexpr TKeyCode kcUp = MakeKeyCode(scUp, 0);
constexpr TKeyCode kcCtrlUp = MakeKeyCode(scUp, ksCtrl);
constexpr TKeyCode kcDown = MakeKeyCode(scDown, 0);
constexpr TKeyCode kcCtrlDown = MakeKeyCode(scDown, ksCtrl);
constexpr TKeyCode kcLeft = MakeKeyCode(scLeft, 0);
constexpr TKeyCode kcCtrlLeft = MakeKeyCode(scLeft, ksCtrl);
constexpr TKeyCode kcRight = MakeKeyCode(scRight, 0);
constexpr TKeyCode kcCtrlRight = MakeKeyCode(scRight, ksCtrl);
constexpr TKeyCode kcPgUp = MakeKeyCode(scPgUp, 0);
constexpr TKeyCode kcPgDn = MakeKeyCode(scPgDn, 0);
constexpr TKeyCode kcDel = MakeKeyCode(scDel, 0);

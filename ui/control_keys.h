// The keys the dialog controls answer, as key codes: scan code high, shift bits low.
#pragma once

#include "platform/input/events.h"

constexpr TKeyCode kcEsc = 0x0100;
constexpr TKeyCode kcBackspace = 0x0E00;
constexpr TKeyCode kcTab = 0x0F00;
constexpr TKeyCode kcShiftTab = 0x0F03;
constexpr TKeyCode kcEnter = 0x1C00;
constexpr TKeyCode kcSpace = 0x3900;
constexpr TKeyCode kcHome = 0x4700;
constexpr TKeyCode kcUp = 0x4800;
constexpr TKeyCode kcLeft = 0x4B00;
constexpr TKeyCode kcRight = 0x4D00;
constexpr TKeyCode kcEnd = 0x4F00;
constexpr TKeyCode kcDown = 0x5000;
constexpr TKeyCode kcDel = 0x5300;

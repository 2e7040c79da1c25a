#pragma once

#include <cstdint>

#include "host/cpu/clock.h"

namespace host {

// Make codes of the keys the host synthesizes (set 1, as the keyboard controller gives them).
// The program names the same keys on its side of the boundary (platform/input/keys.h).
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanCtrl = 0x1D;
constexpr uint8_t kScanLeftShift = 0x2A;
constexpr uint8_t kScanRightShift = 0x36;
constexpr uint8_t kScanAlt = 0x38;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanScrollLock = 0x46;  // Break after E0h
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;
constexpr uint8_t kScanF11 = 0x57;
constexpr uint8_t kScanF12 = 0x58;
constexpr uint8_t kScanPrefixE0 = 0xE0;
constexpr uint8_t kScanReleaseBit = 0x80;

// Modifier bits of a keystroke.
constexpr uint8_t kmShift = 0x01;
constexpr uint8_t kmCtrl = 0x02;
constexpr uint8_t kmAlt = 0x04;

// One keystroke as the user made it:
// - Key: a key (its make code, Grey for the E0h keys) with explicit modifiers;
// - Char: a code page 866 character to type, whichever key and Shift state gives it in the
//   layout the program has active at the time the stroke is delivered;
// - Break: Ctrl+Break.
enum class TStrokeKind : uint8_t { Key, Char, Break };
struct TKeyStroke {
  TStrokeKind Kind = TStrokeKind::Key;
  uint8_t Scan = 0;
  bool Grey = false;
  uint8_t Modifiers = 0;
  uint8_t Char = 0;
  bool Pasted = false;  // from a bracketed paste: the program may treat it as text only
  bool operator==(const TKeyStroke&) const = default;
};

constexpr TKeyStroke KeyStroke(uint8_t scan, uint8_t modifiers = 0, bool grey = false) {
  return {TStrokeKind::Key, scan, grey, modifiers, 0};
}
constexpr TKeyStroke CharStroke(uint8_t ch) { return {TStrokeKind::Char, 0, false, 0, ch}; }
constexpr TKeyStroke BreakStroke() { return {TStrokeKind::Break, 0, false, 0, 0}; }

// One mouse report: a move to a cell, or a button going down or up at a cell.
enum class TMouseAtomKind : uint8_t { Move, Press, Release };
struct TMouseAtom {
  TMouseAtomKind Kind = TMouseAtomKind::Move;
  uint8_t Button = 0;  // 1 left, 2 right, 4 middle
  int Column = 0, Row = 0;
  bool operator==(const TMouseAtom&) const = default;
};

// Wall time for input pacing and the Esc timeout, in nanoseconds. Not an interrupt point, so
// the devices may read it while they deliver. Tests put a fake in its place.
uint64_t InputNowNs();
void SetInputClockSource(TClockSource source);  // nullptr: CLOCK_MONOTONIC

}  // namespace host

/*
 * Tests the keyboard code on a simulated PC, from raw scan bytes to the events a program reads.
 * The fixture builds a new machine and clears the keyboard globals before a test, and takes the
 * handler out afterwards. Most tests install the IRQ 1 handler, inject bytes, drain ReadKeyEvent
 * and compare the events and the modifier state. The others check the layout tables, the BIOS path
 * used without the handler, the int 2Fh stub in DOS memory, and the program end on Ctrl+Alt+Del,
 * which needs a child process.
 */
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/bios/input.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/machine.h"
#include "platform/cpu.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/realmode.h"
#include "platform/text/cp866.h"

namespace {

// The event fields the tests compare. Key.Flags is not among them, so the paste test reads its
// events with a loop of its own.
struct TKey {
  uint32_t Kind;
  uint8_t Scan;
  uint8_t Shift;
  uint8_t Char;
  bool operator==(const TKey&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails. A Kind
// other than ekKeyDown prints as "up".
void PrintTo(const TKey& k, std::ostream* os) {
  char text[64];
  std::snprintf(text, sizeof text, "{%s scan %02Xh shift %02Xh char %02Xh}", k.Kind == ekKeyDown ? "down" : "up",
                k.Scan, k.Shift, k.Char);
  *os << text;
}

// These globals outlive a test when several run in one process. The table test also calls this
// between its cases, because some leave a key held: right Ctrl is never released in its case and
// would add ksCtrl to the Alt+X events after it.
void ResetKeyboardState() {
  ShiftState = 0;
  KeyHeldState = 0;
  KeyBufferCount = 0;
  LastScanCode = 0;
  ExtendedKeyPrefix = false;
  PauseBytesLeft = 0;
  CtrlAltDelPressed = false;
  UserBreak = false;
  KeyHandlerBusy = false;
  SavedMultiplexVector = 0;
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { Build(host::TMachine{}); }
  // Needed even though the next test builds a new machine: the installed flag is a static of the
  // handler's file, and if it stayed set the next InstallKeyboardIrq would return without hooking
  // anything. Without an installed handler the call only writes the BIOS flag byte.
  void TearDown() override { RemoveKeyboardIrq(); }

  // SetUp calls this with a default machine. A test that needs faults calls it again with its own,
  // which replaces the first one before anything is installed.
  void Build(host::TMachine m) {
    m.Clock.Virtual = true;
    host::BuildMachine(m);
    InitRealModeUnit();
    ResetKeyboardState();
  }

  // Every key event until the buffer runs dry and nothing is left to send. A read with an
  // empty buffer asks int 16h, which lets the keyboard send what was injected.
  static std::vector<TKey> ReadAll() {
    std::vector<TKey> keys;
    // An empty event does not end the loop while input is still pending. The limit turns input
    // that never drains into a failed comparison instead of a hang.
    for (int polls = 0; polls < 1000; ++polls) {
      TEventRecord e;
      ReadKeyEvent(e);
      if (e.Kind != 0) keys.push_back({e.Kind, e.Key.ScanCode, e.Key.ShiftState, e.Key.Char});
      else if (!host::InputPending()) break;
    }
    return keys;
  }

  // Modifier, lock and layout state carries over from one call to the next; several tests rely on
  // this to set up a state first and check a key afterwards.
  static std::vector<TKey> Type(const std::vector<uint8_t>& bytes) {
    host::InjectScanBytes(bytes);
    return ReadAll();
  }

  static uint8_t BiosFlags() { return host::ReadByte(host::kBdaShiftFlags); }
};

constexpr uint32_t D = ekKeyDown, U = ekKeyUp;

TEST_F(Keyboard, LayoutsHoldTheKeysInCodePage866) {
  // Each row is checked against text typed in the other direction, letter by letter.
  struct {
    // First and Last are scan codes, both inclusive, and the text holds one character for each:
    // 10h..1Bh is 12 keys.
    int Layout, Shifted;
    uint8_t First, Last;
    const char* Utf8;
  } kRows[] = {
      {0, 0, 0x10, 0x1B, "qwertyuiop[]"}, {0, 1, 0x1E, 0x29, "ASDFGHJKL:\"~"},
      {0, 1, 0x02, 0x0D, "!@#$%^&*()_+"}, {1, 0, 0x10, 0x1B, "йцукенгшщзхъ"},
      {1, 1, 0x10, 0x1B, "ЙЦУКЕНГШЩЗХЪ"}, {1, 0, 0x1E, 0x29, "фывапролджэё"},
      {1, 1, 0x1E, 0x29, "ФЫВАПРОЛДЖЭЁ"}, {1, 0, 0x2B, 0x35, "\\ячсмитьбю."},
      {1, 1, 0x2B, 0x35, "/ЯЧСМИТЬБЮ,"},  {1, 1, 0x02, 0x0B, "!\"№;%:?*()"},
      {0, 0, 0x02, 0x0D, "1234567890-="}, {0, 0, 0x1E, 0x29, "asdfghjkl;'`"},
      {0, 0, 0x2B, 0x35, "\\zxcvbnm,./"}, {0, 1, 0x10, 0x1B, "QWERTYUIOP{}"},
      {0, 1, 0x2B, 0x35, "|ZXCVBNM<>?"},  {1, 0, 0x02, 0x0D, "1234567890-="},
      {1, 1, 0x0C, 0x0D, "_+"},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.Utf8);
    char expected[32] = {};
    const std::string text = r.Utf8;
    const TCp866Conversion c = Utf8ToCp866(text.data(), text.size(), expected, sizeof expected);
    ASSERT_EQ(c.Replaced, 0u);
    // Code page 866 has one byte per character, so the 24 UTF-8 bytes of the Russian Q row must
    // come out as 12.
    ASSERT_EQ(c.Length, size_t(r.Last - r.First + 1));
    for (uint8_t scan = r.First; scan <= r.Last; ++scan)
      EXPECT_EQ(KeyLayouts[r.Layout][r.Shifted][scan - 1], uint8_t(expected[scan - r.First])) << int(scan);
  }
  // Fixed byte values, because the loop above converts its expected text too and would not notice
  // a mistake shared with the table's conversion.
  EXPECT_EQ(KeyLayouts[1][1][0x04 - 1], 0xFC) << "the numero sign";
  EXPECT_EQ(KeyLayouts[1][0][0x29 - 1], 0xF1);
  EXPECT_EQ(KeyLayouts[1][1][0x29 - 1], 0xF0);
  for (int layout = 0; layout < 2; ++layout) {
    for (int shifted = 0; shifted < 2; ++shifted) {
      // Ctrl, both Shifts, keypad * and Alt have no character in any of the four rows.
      for (uint8_t scan : {0x1D, 0x2A, 0x36, 0x37, 0x38}) EXPECT_EQ(KeyLayouts[layout][shifted][scan - 1], 0);
      EXPECT_EQ(KeyLayouts[layout][shifted][0x01 - 1], 0x1B);
      EXPECT_EQ(KeyLayouts[layout][shifted][0x0E - 1], 0x08);
      EXPECT_EQ(KeyLayouts[layout][shifted][0x0F - 1], 0x09);
      EXPECT_EQ(KeyLayouts[layout][shifted][0x1C - 1], 0x0D);
      EXPECT_EQ(KeyLayouts[layout][shifted][0x39 - 1], ' ');
    }
  }
}

TEST_F(Keyboard, ScanCodeForCharSearchesBothLayouts) {
  EXPECT_EQ(ScanCodeForChar('O'), 0x18);
  EXPECT_EQ(ScanCodeForChar(0xE4), 0x1E) << "ф";
  EXPECT_EQ(ScanCodeForChar(0x94), 0x1E) << "Ф";
  // The full stop is on 34h in the Latin layout and on 35h in the Russian one; layout 0 is
  // searched first, so 34h wins.
  EXPECT_EQ(ScanCodeForChar('.'), 0x34) << "the Latin full stop comes first";
  EXPECT_EQ(ScanCodeForChar(0xC4), 0) << "a box character is on no key";
  EXPECT_EQ(ScanCodeForChar(0), 0) << "no key gives NUL: Ctrl, which has no character, is no match";
}

// An event carries the Ctrl, Alt and Shift bits from before its own byte: a Ctrl press shows 0 and
// its release still shows ksCtrl. QueueKeyEvent skips the raw bytes 2Ah and 36h only, so a Shift
// release (AAh, B6h) does give an event. The prefix E0h has the release bit set and is queued as a
// release of 60h.
TEST_F(Keyboard, ScanCodesBecomeEvents) {
  InstallKeyboardIrq();
  struct {
    const char* What;
    std::vector<uint8_t> Bytes;
    std::vector<TKey> Events;
  } kCases[] = {
      {"A pressed and released", {0x1E, 0x9E}, {{D, 0x1E, 0, 'a'}, {U, 0x1E, 0, 'a'}}},
      {"Shift+A: nothing on the Shift press, both Shift bits",
       {0x2A, 0x1E, 0x9E, 0xAA},
       {{D, 0x1E, 0x03, 'A'}, {U, 0x1E, 0x03, 'A'}, {U, 0x2A, 0x03, 0}}},
      {"right Shift alone", {0x36, 0xB6}, {{U, 0x36, 0x03, 0}}},
      {"Ctrl+A keeps the letter", {0x1D, 0x1E, 0x9D}, {{D, 0x1D, 0, 0}, {D, 0x1E, ksCtrl, 'a'}, {U, 0x1D, ksCtrl, 0}}},
      {"grey Up: E0h as a release of 60h, then the keypad's 48h",
       {0xE0, 0x48, 0xE0, 0xC8},
       {{U, 0x60, 0, 0}, {D, 0x48, 0, 0}, {U, 0x60, 0, 0}, {U, 0x48, 0, 0}}},
      {"right Ctrl with Up",
       {0xE0, 0x1D, 0xE0, 0x48},
       {{U, 0x60, 0, 0}, {D, 0x1D, 0, 0}, {U, 0x60, ksCtrl, 0}, {D, 0x48, ksCtrl, 0}}},
      {"Alt+X", {0x38, 0x2D}, {{D, 0x38, 0, 0}, {D, 0x2D, ksAlt, 'x'}}},
      {"F10", {0x44, 0xC4}, {{D, 0x44, 0, 0}, {U, 0x44, 0, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.What);
    ResetKeyboardState();
    EXPECT_EQ(Type(c.Bytes), c.Events);
  }
}

// The virtual PC marks the keystrokes of a bracketed paste; their events carry kfPasted, the
// keys typed after the paste do not.
TEST_F(Keyboard, PastedKeystrokesGiveMarkedEvents) {
  InstallKeyboardIrq();
  const std::string Input = "\x1B[200~a\r\x1B[201~b";
  host::FeedTerminalInput(reinterpret_cast<const uint8_t*>(Input.data()), Input.size());
  std::vector<std::pair<uint8_t, bool>> Got;
  // Only presses are collected. A release has a nonzero Kind, so it fails both conditions and the
  // loop goes on.
  for (int Polls = 0; Polls < 1000; ++Polls) {
    TEventRecord e;
    ReadKeyEvent(e);
    if (e.Kind == ekKeyDown) Got.push_back({e.Key.Char, e.Pasted()});
    else if (e.Kind == 0 && !host::InputPending()) break;
  }
  EXPECT_EQ(Got, (std::vector<std::pair<uint8_t, bool>>{{'a', true}, {'\r', true}, {'b', false}}));
}

TEST_F(Keyboard, CapsLockInvertsShiftForEveryKey) {
  InstallKeyboardIrq();
  Type({0x3A, 0xBA});
  ASSERT_EQ(ShiftState & ksCapsLock, ksCapsLock);
  // Caps Lock acts on the digit row as well, so the 1 key gives '!'. The event's shift stays 0
  // because only the low four bits of ShiftState reach it.
  EXPECT_EQ(Type({0x02}), (std::vector<TKey>{{D, 0x02, 0, '!'}}));
  EXPECT_EQ(Type({0x2A, 0x1E}), (std::vector<TKey>{{D, 0x1E, 0x03, 'a'}}));
}

// The switch happens on the Shift press, and only if Ctrl is already down; either Shift key does
// it. The layout bit stays after both keys are released.
TEST_F(Keyboard, CtrlShiftTogglesTheLayout) {
  InstallKeyboardIrq();
  Type({0x1D, 0x2A, 0xAA, 0x9D});
  EXPECT_EQ(Type({0x1E}), (std::vector<TKey>{{D, 0x1E, 0, 0xE4}})) << "ф";
  Type({0x1D, 0x36, 0xB6, 0x9D});
  EXPECT_EQ(Type({0x1E}), (std::vector<TKey>{{D, 0x1E, 0, 'a'}}));
  // Ctrl pressed while Shift is down switches nothing.
  Type({0x2A, 0x1D, 0x9D, 0xAA});
  EXPECT_EQ(KeyHeldState & khRussianLayout, 0);
}

// The steps build on each other with no reset between them, so an expected value includes the
// locks and held keys left by the rows above it.
TEST_F(Keyboard, LockKeysToggleOncePerPressAndMirrorTheBios) {
  InstallKeyboardIrq();
  struct {
    std::vector<uint8_t> Bytes;
    uint8_t Shift;
  } kSteps[] = {
      {{0x45, 0x45, 0x45}, ksNumLock},  // held: the typematic repeat toggles once
      {{0xC5}, ksNumLock},
      {{0x45, 0xC5}, 0},  // pressed again: off
      {{0x46, 0xC6, 0x3A}, ksScrollLock | ksCapsLock},
      {{0x1D, 0x38}, ksScrollLock | ksCapsLock | ksCtrl | ksAlt},
      {{0x9D}, ksScrollLock | ksCapsLock | ksAlt},
      {{0xE0, 0x38}, ksScrollLock | ksCapsLock | ksAlt},  // right Alt too
      {{0xB8}, ksScrollLock | ksCapsLock | ksAlt},        // the left one went up; the right still holds
      {{0xE0, 0xB8}, ksScrollLock | ksCapsLock},
      {{0x2A}, ksScrollLock | ksCapsLock | ksLeftShift},
      {{0xE0, 0x2A}, ksScrollLock | ksCapsLock | ksLeftShift},  // a grey key's fake Shift changes nothing
  };
  for (const auto& s : kSteps) {
    Type(s.Bytes);
    EXPECT_EQ(ShiftState, s.Shift);
    EXPECT_EQ(BiosFlags(), s.Shift) << "0040h:0017h follows every change";
  }
}

// Taken as ordinary keys, 1Dh would set left Ctrl and 45h would toggle Num Lock. TrackKeyState
// skips the two bytes after E1h, but QueueKeyEvent still runs for them, hence six events.
TEST_F(Keyboard, PauseLeavesNumLockAndCtrlAlone) {
  InstallKeyboardIrq();
  const std::vector<TKey> events = Type({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  EXPECT_EQ(ShiftState, 0);
  EXPECT_EQ(BiosFlags(), 0);
  EXPECT_EQ(KeyHeldState, 0);
  // Its bytes are still queued like any other, the prefix as a release of 61h.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0], (TKey{U, 0x61, 0, 0}));
  // The key after it is an ordinary key again.
  Type({0x45});
  EXPECT_EQ(ShiftState, ksNumLock);
}

TEST_F(Keyboard, TheThirtyThirdKeyIsLost) {
  InstallKeyboardIrq();
  std::vector<uint8_t> bytes;
  // The codes run 02h..0Bh and start over. The last one, 04h for i = 32, finds the buffer full and
  // is dropped; the 32 older keys stay in order.
  for (int i = 0; i < 33; ++i) bytes.push_back(uint8_t(0x02 + i % 10));
  const std::vector<TKey> events = Type(bytes);
  ASSERT_EQ(events.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(events[i].Scan, 0x02 + i % 10) << i;
}

TEST_F(Keyboard, CtrlBreakDiscardsPendingKeysAndRaisesUserBreak) {
  InstallKeyboardIrq();
  const std::vector<TKey> events = Type({0x1E, 0x9E, 0x30, 0xB0, 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
  EXPECT_TRUE(UserBreak);
  for (const TKey& k : events) EXPECT_TRUE(k.Scan != 0x1E && k.Scan != 0x30) << "a key before the break survived";
  ASSERT_FALSE(events.empty());
  // TrackKeyState empties the buffer before QueueKeyEvent runs for the same byte, so the 46h press
  // itself is the first event to survive, and the E0h before it is gone.
  EXPECT_EQ(events[0], (TKey{D, 0x46, ksCtrl, 0}));
}

TEST_F(Keyboard, BiosPathGivesPressThenRelease) {
  // No handler installed: the keyboard fills the BIOS buffer.
  std::string error;
  ASSERT_TRUE(host::InjectKey("Ctrl+A", error)) << error;
  std::vector<TKey> events = ReadAll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, D);
  EXPECT_EQ(events[0].Scan, 0x1E);
  // ReadKeyEvent falls back to KeyChar only when the BIOS gives character 0, so 01h is not
  // replaced by 'a'.
  EXPECT_EQ(events[0].Char, 0x01) << "the BIOS control character stays";
  // The BIOS reports no release here: ReadKeyEvent puts a copy of the press, marked as a key up,
  // at the front of the buffer for the next read.
  EXPECT_EQ(events[1].Kind, U);
  EXPECT_EQ(events[1].Char, 0x01);

  ASSERT_TRUE(host::InjectKey("F1", error)) << error;
  events = ReadAll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (TKey{D, 0x3B, 0, 0}));
}

TEST_F(Keyboard, InstallAndRemoveRestoreTheVectorAndTheBiosFlags) {
  TFarPointer48 before{};
  ASSERT_TRUE(GetInterruptHandler(9, before));
  InstallKeyboardIrq();
  TFarPointer48 during{};
  ASSERT_TRUE(GetInterruptHandler(9, during));
  EXPECT_EQ(during.Offset, reinterpret_cast<uintptr_t>(&KeyboardIrqHandler));
  Type({0x3A});
  host::WriteByte(host::kBdaShiftFlags, 0);  // DOS or a TSR wrote there meanwhile
  RemoveKeyboardIrq();
  TFarPointer48 after{};
  ASSERT_TRUE(GetInterruptHandler(9, after));
  EXPECT_EQ(after.Selector, before.Selector);
  EXPECT_EQ(after.Offset, before.Offset);
  EXPECT_EQ(BiosFlags(), ksCapsLock) << "DOS goes on with the program's lock state";
  // The handler acknowledged the keyboard (bit 7 toggled and back) and the interrupt controller.
  const std::vector<uint8_t> acks = host::Port61Writes();
  // One injected byte means one run of the handler: two writes to port 61h and one end of
  // interrupt.
  ASSERT_EQ(acks.size(), 2u);
  EXPECT_EQ(acks[0] ^ acks[1], 0x80);
  EXPECT_EQ(host::EndOfInterruptCount(), 1u);
}

// The int 2Fh handler, run through real-mode int 2Fh as DOS would call it.
TRealModeRegs Multiplex(uint16_t ax, uint16_t cx) {
  TRealModeRegs r{};
  r.EAX = ax;
  r.ECX = cx;
  EXPECT_TRUE(CallRealModeInt(0x2F, r));
  return r;
}

TEST_F(Keyboard, DriveSwapStubAnswersTheQueryAndPassesTheRestOn) {
  const uint32_t original = GetRealModeVector(0x2F);
  // Taken before the stub is in place, to compare with the answer that later has to come through
  // it.
  const uint16_t windowsAnswer = Multiplex(0x1600, 0).AX();
  InstallDriveSwapStub();
  const uint32_t stub = GetRealModeVector(0x2F);
  ASSERT_NE(stub, original);
  EXPECT_EQ(stub & 0xFFFF, 0u) << "at offset 0 of its block";
  EXPECT_EQ(SavedMultiplexVector, original);
  // The bytes in DOS memory: the code, then the saved vector as offset and segment.
  const uint8_t* code = RealModePointer(uint16_t(stub >> 16), 0);
  // Only the first 31 bytes match the template; the last four of the 35 are filled with the saved
  // vector at installation.
  for (int i = 0; i < kDriveSwapStubVectorOffset; ++i) EXPECT_EQ(code[i], DriveSwapStub[i]) << i;
  EXPECT_EQ(uint32_t(code[31] | code[32] << 8 | code[33] << 16 | code[34] << 24), (original & 0xFFFF) | (original >> 16)
                                                                                                            << 16);

  EXPECT_EQ(Multiplex(0x4A00, 0).CX(), 0xFFFF);
  EXPECT_EQ(Multiplex(0x4A00, 1).CX(), 1) << "another CX is not the query";
  EXPECT_EQ(Multiplex(0x1600, 0).AX(), windowsAnswer) << "other calls reach the saved handler";

  RemoveDriveSwapStub();
  EXPECT_EQ(GetRealModeVector(0x2F), original);
}

TEST_F(Keyboard, DriveSwapStubWithoutDosMemoryLeavesTheVector) {
  host::TMachine m;
  // DPMI function 0100h allocates DOS memory, which the stub needs for its code.
  m.Extender.Faults.push_back({0x0100, 1, true, 0});
  Build(m);
  const uint32_t original = GetRealModeVector(0x2F);
  InstallDriveSwapStub();
  EXPECT_EQ(GetRealModeVector(0x2F), original);
  RemoveDriveSwapStub();
  EXPECT_EQ(GetRealModeVector(0x2F), original);
}

TEST_F(Keyboard, DriveSwapStubIsNotInstalledWithoutAVectorToPassCallsOn) {
  host::TMachine m;
  m.Extender.Faults.push_back({0x0300, 1, false, 0});  // the int 21h 3500h that reads the vector
  Build(m);
  const uint32_t original = GetRealModeVector(0x2F);
  InstallDriveSwapStub();
  // Makes sure the fault struck the read of the old vector; otherwise the unchanged vector below
  // would prove nothing about this case.
  ASSERT_EQ(SavedMultiplexVector, 0u) << "the fault did not hit the vector read";
  EXPECT_EQ(GetRealModeVector(0x2F), original) << "a stub that would chain to 0000:0000";
  RemoveDriveSwapStub();
  EXPECT_EQ(GetRealModeVector(0x2F), original);
}

TEST_F(Keyboard, CtrlAltDelEndsTheProgramAtTheNextFetchNotInTheHandler) {
  // The child must exit with code 3 and print both lines in this order, which shows that the
  // handler came back before the exit handlers ran. Exit code 10 means the flag was not set or the
  // buffer did not hold exactly the Ctrl and Alt presses, since the 53h byte that sets the flag is
  // not queued. Code 11 means FetchEvent returned. std::_Exit skips the exit handlers on those two
  // paths.
  EXPECT_EXIT(
      {
        ExitHandler = [] { std::fputs("exit handlers ran\n", stderr); };
        HookExitChain();
        InstallKeyboardIrq();
        host::InjectScanBytes({0x1D, 0x38, 0x53});
        TRealModeRegs r{};
        r.EAX = 0x0100;
        ProtModeInt(0x16, r);  // the program asks: the keyboard sends the bytes
        host::InterruptPoint();
        if (!CtrlAltDelPressed || KeyBufferCount != 2) std::_Exit(10);
        std::fputs("handler returned\n", stderr);
        TEventRecord e;
        FetchEvent(e, ekAnyKind, false);
        std::_Exit(11);
      },
      ::testing::ExitedWithCode(kCtrlAltDelExitCode), "handler returned\nexit handlers ran");
}

}  // namespace

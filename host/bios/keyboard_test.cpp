#include "host/bios/keyboard.h"

#include <gtest/gtest.h>

#include "host/bios/input.h"
#include "host/cpu/dpmi.h"
#include "host/cpu/exit.h"
#include "host/cpu/extender.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/ports.h"
#include "host/cpu/selectors.h"
#include "host/machine.h"

namespace host {
namespace {

using TBytes = std::vector<uint8_t>;

// The program's IRQ 1 handler as a PC program writes it: read the byte, acknowledge it at
// port 61h, send the EOI.
TBytes Received;
TBytes PastedMarks;  // the paste byte of the intra-application area beside each byte
std::vector<bool> HandlerSawInterrupts;

void ProgramKeyboardHandler() {
  HandlerSawInterrupts.push_back(InterruptsEnabled());
  PastedMarks.push_back(ReadByte(0x4F0));
  Received.push_back(In8(0x60));
  const uint8_t v = In8(0x61);
  Out8(0x61, uint8_t(v | 0x80));
  Out8(0x61, v);
  Out8(0x20, 0x20);
}

TRmRegs Int16(uint8_t function) {
  TRmRegs r{};
  r.SetAH(function);
  EXPECT_TRUE(PassThroughInt(0x16, r).Ok);
  return r;
}

// One pass of the program's event loop: its buffer is empty, so it asks function 01h.
void Poll() { Int16(0x01); }

class HostKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMachine(TMachine{});
    Received.clear();
    PastedMarks.clear();
    HandlerSawInterrupts.clear();
  }
  void InstallHandler() {
    ASSERT_TRUE(SetProtModeVector(9, {kCodeSelector, reinterpret_cast<uintptr_t>(&ProgramKeyboardHandler)}).Ok);
  }
  // Lets the keyboard deliver one keystroke and gives the bytes the handler got for it.
  TBytes NextBurst() {
    Received.clear();
    Poll();
    In8(0x64);  // any later host call is an interrupt point
    return Received;
  }
  static void Type(const char* bytes) {
    const std::string s = bytes;
    FeedTerminalInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
};

TEST_F(HostKeyboard, BytesReachTheHandlerOneACallOnlyWithInterruptsOn) {
  InstallHandler();
  std::string error;
  ASSERT_TRUE(InjectKey("Alt+D", error));
  Cli();
  Poll();
  In8(0x64);
  uint16_t segment, offset;
  GetRealModeVector(0x10, segment, offset);
  EXPECT_TRUE(Received.empty()) << "nothing while IF=0";
  Sti();
  EXPECT_EQ(Received, (TBytes{0x38, 0x20, 0xA0, 0xB8}));
  EXPECT_EQ(HandlerSawInterrupts, std::vector<bool>(4, false)) << "one call per byte, each as an IRQ";
  EXPECT_EQ(EndOfInterruptCount(), 4u);
  EXPECT_EQ(Port61Writes(), (TBytes{0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}));
}

TEST_F(HostKeyboard, NextKeystrokeWaitsForAPoll) {
  InstallHandler();
  InjectText("ab");
  In8(0x64);
  EXPECT_TRUE(Received.empty()) << "the program has not asked yet";
  Poll();
  In8(0x64);
  In8(0x64);
  EXPECT_EQ(Received, (TBytes{0x1E, 0x9E})) << "one keystroke per poll";
  EXPECT_TRUE(InputPending());
  EXPECT_EQ(NextBurst(), (TBytes{0x30, 0xB0}));
  EXPECT_FALSE(InputPending());
}

// The program tells pasted keystrokes from typed ones by the byte at 4F0h, which holds while
// their scan codes are sent: a pasted line end is text, never a press of its Enter key.
TEST_F(HostKeyboard, PastedKeystrokesAreMarkedWhileTheyAreSent) {
  InstallHandler();
  Type("\x1B[200~a\r\x1B[201~b");
  EXPECT_EQ(NextBurst(), (TBytes{0x1E, 0x9E}));
  EXPECT_EQ(PastedMarks, (TBytes{1, 1}));
  PastedMarks.clear();
  EXPECT_EQ(NextBurst(), (TBytes{0x1C, 0x9C}));
  EXPECT_EQ(PastedMarks, (TBytes{1, 1}));
  PastedMarks.clear();
  EXPECT_EQ(NextBurst(), (TBytes{0x30, 0xB0}));
  EXPECT_EQ(PastedMarks, (TBytes{0, 0}));
}

TEST_F(HostKeyboard, LayoutSwitchFollowsWhatWasSent) {
  InstallHandler();
  Type(
      "a\xD1\x84\xD1\x8B"
      "b");  // a, ф, ы, b from the terminal
  EXPECT_EQ(NextBurst(), (TBytes{0x1E, 0x9E}));
  EXPECT_EQ(NextBurst(), (TBytes{0x1D, 0x2A, 0xAA, 0x9D, 0x1E, 0x9E})) << "ф after a Latin key";
  EXPECT_TRUE(ProgramLayoutRussian());
  EXPECT_EQ(NextBurst(), (TBytes{0x1F, 0x9F})) << "ы: already Russian";
  EXPECT_EQ(NextBurst(), (TBytes{0x1D, 0x2A, 0xAA, 0x9D, 0x30, 0xB0}));
  EXPECT_FALSE(ProgramLayoutRussian());
  // Raw bytes count as well: the user's own Ctrl+Shift.
  InjectScanBytes({0x1D, 0x2A, 0xAA, 0x9D});
  NextBurst();
  Type("\xD1\x84");
  EXPECT_EQ(NextBurst(), (TBytes{0x1E, 0x9E}));
}

TEST_F(HostKeyboard, CapsLockIsReadWhenTheKeyIsSent) {
  InstallHandler();
  InjectText("AA");
  EXPECT_EQ(NextBurst(), (TBytes{0x2A, 0x1E, 0x9E, 0xAA}));
  WriteByte(kBdaShiftFlags, 0x40);  // the program turned Caps Lock on after the first
  EXPECT_EQ(NextBurst(), (TBytes{0x1E, 0x9E}));
}

TEST_F(HostKeyboard, CtrlBreakGoesAtOnce) {
  InstallHandler();
  InjectText("xyz");
  Type("\x1C");  // Ctrl+\ from a raw-mode terminal
  In8(0x64);
  EXPECT_EQ(Received, (TBytes{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D})) << "ahead of the keys, without a poll";
  Received.clear();
  RequestBreak();  // SIGINT
  In8(0x64);
  EXPECT_EQ(Received, (TBytes{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}));
  EXPECT_FALSE(TakeBreakRequest()) << "the keyboard took the request";
  Type("\x03");
  Received.clear();
  In8(0x64);
  EXPECT_EQ(NextBurst(), (TBytes{0x2D, 0xAD})) << "x was first in the queue";
}

TEST_F(HostKeyboard, CtrlCStaysCtrlC) {
  InstallHandler();
  Type("\x03");
  EXPECT_EQ(NextBurst(), (TBytes{0x1D, 0x2E, 0xAE, 0x9D}));
}

TEST_F(HostKeyboard, BiosBufferWithoutAProgramHandler) {
  std::string error;
  ASSERT_TRUE(InjectKey("Alt+D", error));
  ASSERT_TRUE(InjectKey("Up", error));
  ASSERT_TRUE(InjectKey("Ctrl+A", error));
  TRmRegs r = Int16(0x01);
  EXPECT_TRUE(r.Zero()) << "no key yet; the poll lets the first one come";
  r = Int16(0x01);
  EXPECT_FALSE(r.Zero());
  EXPECT_EQ(r.AX(), 0x2000);
  r = Int16(0x01);
  EXPECT_EQ(r.AX(), 0x2000) << "01h does not take the key";
  EXPECT_EQ(Int16(0x00).AX(), 0x2000);
  EXPECT_TRUE(Int16(0x01).Zero()) << "the next key comes one poll later";
  EXPECT_EQ(Int16(0x10).AX(), 0x48E0) << "10h keeps the grey key's E0h";
  Int16(0x01);
  EXPECT_EQ(Int16(0x00).AX(), 0x1E01) << "Ctrl+letter keeps its control character";
  EXPECT_TRUE(Int16(0x01).Zero());
  EXPECT_FALSE(InputPending());
  // Function 00h on an empty buffer cannot wait here: it gives no key.
  EXPECT_EQ(Int16(0x00).AX(), 0);
}

TEST_F(HostKeyboard, GreyKeysLoseE0hForTheOldFunctions) {
  std::string error;
  ASSERT_TRUE(InjectKey("Down", error));
  Poll();
  EXPECT_EQ(Int16(0x01).AX(), 0x5000);
  EXPECT_EQ(Int16(0x00).AX(), 0x5000);
}

TEST_F(HostKeyboard, CharactersOfNeitherLayoutUseTheBiosEvenWithAHandler) {
  InstallHandler();
  InjectText("\xE2\x94\x80");  // ─, C4h
  Poll();
  const TRmRegs r = Int16(0x01);
  EXPECT_TRUE(Received.empty());
  EXPECT_FALSE(r.Zero());
  EXPECT_EQ(r.AX(), 0x00C4);
}

TEST_F(HostKeyboard, BreakWithoutAHandlerEmptiesTheBiosBuffer) {
  InjectText("q");
  Poll();
  In8(0x64);
  ASSERT_FALSE(Int16(0x01).Zero());
  RequestBreak();
  In8(0x64);
  EXPECT_EQ(Int16(0x00).AX(), 0x0000) << "the queued q is gone, the break word is there";
  EXPECT_TRUE(Int16(0x01).Zero());
  EXPECT_NE(ReadByte(0x471) & 0x80, 0);
}

TEST_F(HostKeyboard, RawBytesWithoutAHandlerMakeKeyWords) {
  InjectScanBytes({0x2A, 0x1E, 0x9E, 0xAA, 0xE0, 0x4B, 0xE0, 0xCB});
  Poll();
  In8(0x64);
  EXPECT_EQ(Int16(0x00).AX(), 0x1E41) << "Shift+A";
  EXPECT_EQ(Int16(0x10).AX(), 0x4BE0) << "grey Left";
  EXPECT_TRUE(Int16(0x01).Zero());
}

TEST_F(HostKeyboard, FullBiosBufferDropsAndNeverOverruns) {
  TBytes twenty;  // one raw burst of twenty z keys
  for (int i = 0; i < 20; ++i) twenty.insert(twenty.end(), {0x2C, 0xAC});
  InjectScanBytes(twenty);
  Poll();
  In8(0x64);
  int keys = 0;
  while (!Int16(0x01).Zero()) {
    EXPECT_EQ(Int16(0x00).AX(), 0x2C7A);
    ++keys;
  }
  EXPECT_EQ(keys, 15) << "16 words, one always free";
  EXPECT_EQ(ReadWord(0x43E), 0u) << "nothing written past the buffer";
}

TEST_F(HostKeyboard, NoKeyPollsAreCountedForTheRunner) {
  InstallHandler();
  const uint64_t before = NoKeyPollCount();
  Poll();
  Poll();
  Poll();
  EXPECT_EQ(NoKeyPollCount(), before + 3);
  EXPECT_EQ(ConsecutiveNoKeyPolls(), 3u);
  InjectText("k");
  EXPECT_TRUE(InputPending());
  In8(0x64);
  EXPECT_EQ(ConsecutiveNoKeyPolls(), 0u) << "a delivered key starts the run anew";
  EXPECT_FALSE(InputPending());
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A program in a mouse-tracking loop asks no key: its interrupt points still count as polls
// that found none, so the headless runner and the mouse pacing see it waiting.
TEST(HostKeyboardPolls, InterruptPointsWithoutKeyPollsCountAsSilentPolls) {
  BuildMachine(TMachine{});
  const uint64_t before = NoKeyPollCount();
  for (int i = 0; i < 64 * 3; ++i) In8(0x64);
  EXPECT_EQ(NoKeyPollCount() - before, 3u);
  EXPECT_GE(ConsecutiveNoKeyPolls(), 3u);

  // A key waiting in the BIOS buffer is no silent poll.
  InjectText("a");
  TRmRegs r{};
  r.SetAH(0x01);
  ASSERT_TRUE(PassThroughInt(0x16, r).Ok);  // the program asks once: the key is delivered
  const uint64_t withKey = NoKeyPollCount();
  for (int i = 0; i < 64 * 3; ++i) In8(0x64);
  EXPECT_EQ(NoKeyPollCount(), withKey);
}

}  // namespace
}  // namespace host

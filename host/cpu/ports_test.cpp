/*
 * Exercises the port bus: how claims on port ranges are granted, refused and given back, and how
 * byte, word and string accesses reach the claimant. Tests start from an empty bus, claim ranges
 * with std::function devices or with plain handlers and a context pointer, then issue In and Out
 * calls and compare what was returned or recorded. A claim yields a nonzero id, which
 * RemovePortDevice takes; 0 means it was refused.
 */
#include "host/cpu/ports.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/machine.h"

namespace host {
namespace {

class HostPorts : public ::testing::Test {
 protected:
  // The bus alone: the machine's own devices (CMOS, ATA channels) give their ports back.
  void SetUp() override {
    BuildMachine(TMachine{});
    // Has to follow BuildMachine: the machine's own claims would otherwise still hold ranges that
    // the tests claim.
    ResetPorts();
  }
};

TEST_F(HostPorts, UnclaimedPortsFloatHigh) {
  EXPECT_EQ(In8(0x1F7), 0xFF);
  EXPECT_EQ(In16(0x1F0), 0xFFFF);
  Out8(0x80, 1);  // lost, harmlessly
}

TEST_F(HostPorts, ByteDeviceSeesWordAccessLowPortFirst) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  const int id = AddPortDevice(0x70, 0x71,
                               {[](uint16_t port) { return uint8_t(port == 0x70 ? 0x12 : 0x34); },
                                [&](uint16_t port, uint8_t v) {
                                  writes.push_back({port, v});
                                },
                                nullptr, nullptr});
  ASSERT_NE(id, 0);
  // Port 70h supplies the low byte 12h and 71h the high byte 34h, giving 3412h.
  EXPECT_EQ(In16(0x70), 0x3412);
  Out16(0x70, 0xBBAA);
  EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x70, 0xAA}, {0x71, 0xBB}}));
  EXPECT_EQ(In16(0x71), 0xFF34) << "half on the device, half unclaimed";
  RemovePortDevice(id);
  EXPECT_EQ(In8(0x70), 0xFF);
}

TEST_F(HostPorts, WordDeviceGetsWholeWords) {
  uint16_t data = 0;
  ASSERT_NE(AddPortDevice(0x1F0, 0x1F7,
                          {[](uint16_t) { return uint8_t(0x50); }, nullptr, [&](uint16_t) { return uint16_t(0xA55A); },
                           [&](uint16_t, uint16_t v) { data = v; }}),
            0);
  // The word handler takes precedence: two byte reads would have given 5050h.
  EXPECT_EQ(In16(0x1F0), 0xA55A);
  Out16(0x1F0, 0x1234);
  EXPECT_EQ(data, 0x1234);
  EXPECT_EQ(In8(0x1F7), 0x50);
}

TEST_F(HostPorts, StringAccessOfAWordDeviceIsItsWordsInTurn) {
  uint16_t next = 1;
  std::vector<uint16_t> written;
  // With word handlers alone, the bus has to call them once per word; the counter exposes a
  // skipped, repeated or reordered call.
  ASSERT_NE(AddPortDevice(0x1F0, 0x1F7,
                          {nullptr, nullptr, [&](uint16_t) { return next++; },
                           [&](uint16_t, uint16_t v) { written.push_back(v); }}),
            0);
  uint16_t words[3] = {};
  In16String(0x1F0, words, 3);
  EXPECT_EQ(std::vector<uint16_t>(words, words + 3), (std::vector<uint16_t>{1, 2, 3}));
  Out16String(0x1F0, words, 3);
  EXPECT_EQ(written, (std::vector<uint16_t>{1, 2, 3}));
}

TEST_F(HostPorts, OverlappingClaimsAreRefused) {
  ASSERT_NE(AddPortDevice(0x1F0, 0x1F7, {}), 0);
  // Both ends of a range are inclusive, so sharing the single port 1F7h is already an overlap.
  EXPECT_EQ(AddPortDevice(0x1F7, 0x1F8, {}), 0);
  EXPECT_EQ(AddPortDevice(0x1E0, 0x1F0, {}), 0);
  // A range whose first port lies above its last is refused too.
  EXPECT_EQ(AddPortDevice(0x20, 0x1F, {}), 0);
  // Touching ranges do not overlap, and the refused claim on 1F7h-1F8h must have left 1F8h free.
  EXPECT_NE(AddPortDevice(0x1F8, 0x1F8, {}), 0);
}

// A device on plain handlers: each access reaches its own context, with the same splitting of
// word accesses as a std::function device.
struct TLatch {
  uint8_t Low = 0, High = 0;
  std::vector<std::pair<uint16_t, uint8_t>> Writes;
};

// The claim holds a bare pointer to the latch, which must therefore outlive any access through it.
// Even ports read Low and odd ones High.
TPortHandlers LatchHandlers(TLatch& latch) {
  TPortHandlers h;
  h.Context = &latch;
  h.In8 = [](void* c, uint16_t port) {
    const TLatch& l = *static_cast<TLatch*>(c);
    return port % 2 == 0 ? l.Low : l.High;
  };
  h.Out8 = [](void* c, uint16_t port, uint8_t v) { static_cast<TLatch*>(c)->Writes.push_back({port, v}); };
  return h;
}

TEST_F(HostPorts, HandlerDevicesReachTheirOwnContext) {
  TLatch a{0x11, 0x22, {}}, b{0x33, 0x44, {}};
  ASSERT_NE(AddPortHandlers(0x170, 0x177, LatchHandlers(a)), 0);
  ASSERT_NE(AddPortHandlers(0x1F0, 0x1F7, LatchHandlers(b)), 0);
  EXPECT_EQ(AddPortHandlers(0x177, 0x178, LatchHandlers(a)), 0) << "overlaps a claimed range";
  EXPECT_EQ(In16(0x170), 0x2211);
  EXPECT_EQ(In8(0x1F1), 0x44);
  Out16(0x1F6, 0xBBAA);
  EXPECT_EQ(b.Writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x1F6, 0xAA}, {0x1F7, 0xBB}}));
  EXPECT_TRUE(a.Writes.empty());
  uint16_t words[2] = {};
  // No word or string handler is set, so each word is put together from byte reads: 11h from 170h,
  // 22h from 171h.
  In16String(0x170, words, 2);
  EXPECT_EQ(words[0], 0x2211);
  EXPECT_EQ(words[1], 0x2211);
}

TEST_F(HostPorts, ARangeGivenBackCanBeClaimedAgainWhileOthersStay) {
  TLatch a{0x11, 0x22, {}}, b{0x33, 0x44, {}};
  const int first = AddPortHandlers(0x1F0, 0x1F7, LatchHandlers(a));
  ASSERT_NE(AddPortHandlers(0x3F6, 0x3F6, LatchHandlers(b)), 0);
  ASSERT_NE(first, 0);
  RemovePortDevice(first);
  EXPECT_EQ(In8(0x1F0), 0xFF);
  EXPECT_EQ(In8(0x3F6), 0x33) << "another claim keeps its ports";
  // The freed range can go to the other kind of device.
  ASSERT_NE(AddPortDevice(0x1F0, 0x1F7, {[](uint16_t) { return uint8_t(0x5A); }, nullptr, nullptr, nullptr}), 0);
  EXPECT_EQ(In8(0x1F7), 0x5A);
  const int again = AddPortHandlers(0x1F8, 0x1F8, LatchHandlers(a));
  ASSERT_NE(again, 0);
  // 1F8h is even, so the latch answers with Low, 11h.
  EXPECT_EQ(In8(0x1F8), 0x11);
  EXPECT_EQ(In8(0x1F7), 0x5A);
}

}  // namespace
}  // namespace host

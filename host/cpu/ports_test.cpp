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
  EXPECT_EQ(In16(0x1F0), 0xA55A);
  Out16(0x1F0, 0x1234);
  EXPECT_EQ(data, 0x1234);
  EXPECT_EQ(In8(0x1F7), 0x50);
}

TEST_F(HostPorts, StringAccessOfAWordDeviceIsItsWordsInTurn) {
  uint16_t next = 1;
  std::vector<uint16_t> written;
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
  EXPECT_EQ(AddPortDevice(0x1F7, 0x1F8, {}), 0);
  EXPECT_EQ(AddPortDevice(0x1E0, 0x1F0, {}), 0);
  EXPECT_EQ(AddPortDevice(0x20, 0x1F, {}), 0);
  EXPECT_NE(AddPortDevice(0x1F8, 0x1F8, {}), 0);
}

}  // namespace
}  // namespace host

// The EDC and parity of a mode 1 sector, against values worked out by hand from the standard's
// definitions (tests/diskprobe/cd_raw_check.py --values solves each code word's equations).
#include "host/devices/cd_sector_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The sector at address 00:02:00 (block 0) whose user data is zero.
std::vector<uint8_t> ZeroSector() {
  std::vector<uint8_t> sector(host::kRawCdSector, 0);
  for (int i = 1; i <= 10; ++i) sector[i] = 0xFF;
  sector[13] = 0x02, sector[15] = 0x01;
  return sector;
}

const char* const kZeroP =
    "00f700f500000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000005235b87d000000000000000000f500f400000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000009726d05600000000"
    "00000000";
const char* const kZeroQ =
    "004100000000000000000000000000000000000000002d172e1bb148b24400000000000000000000000000000000006500c200e600430000"
    "000000000000000000000000000000000000453c5375332b256200000000000000000000000000000000009000c10012";

TEST(CdSectorCode, ZeroUserDataSectorGetsTheStandardsEdcAndParity) {
  std::vector<uint8_t> sector = ZeroSector();
  sector[2070] = 0x5A;  // the eight bytes after the EDC are zero whatever they held
  host::PutCdSectorCode(sector.data());
  EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 2064, sector.begin() + 2068), Hex("c513682b"));
  EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 2068, sector.begin() + 2076), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 2076, sector.begin() + 2248), Hex(kZeroP));
  EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 2248, sector.end()), Hex(kZeroQ));
  // Sync, header and data are left as they were.
  const std::vector<uint8_t> before = ZeroSector();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 2064, sector.begin()));
}

}  // namespace

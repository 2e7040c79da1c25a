/*
 * Runs the zero store through its public calls: reads of untouched sectors, a write at the very
 * end of a huge disk, and the limits that refuse a write. Failures are compared as text, so a
 * mismatch shows the sector and the outcome.
 */
#include "host/stores/zero_store.h"

#include <gtest/gtest.h>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

// Disks past the 28-bit (300000000) and 32-bit (5000000000) sector limits, with no backing.
TEST(HostZeroStore, HugeDisksReadAsZerosAndKeepWhatIsWritten) {
  for (const uint64_t count : {uint64_t(300000000), uint64_t(5000000000)}) {
    SCOPED_TRACE(count);
    TZeroStore store(count);
    EXPECT_EQ(store.SectorCount(), count);
    EXPECT_EQ(store.SectorSize(), 512u);
    // Filled with 0xEE so that a read which left the buffer alone would not pass for zeros.
    std::vector<uint8_t> buffer(4 * 512, 0xEE);
    for (const uint64_t lba : {uint64_t(0), count / 2, count - 4}) {
      EXPECT_TRUE(store.Read(lba, 4, buffer.data()).Ok());
      EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0));
    }
    // The range starts on the last sector, so its second one is missing: 300000000 is reported for
    // the smaller disk.
    EXPECT_EQ(FailureText(store.Read(count - 1, 2, buffer.data())), std::to_string(count) + ":not found");

    const std::vector<uint8_t> data = PatternBytes(2 * 512);
    EXPECT_TRUE(store.Write(count - 2, 2, data.data()).Ok());
    EXPECT_EQ(store.WrittenSectors(), 2u);
    std::vector<uint8_t> back(4 * 512);
    EXPECT_TRUE(store.Read(count - 4, 4, back.data()).Ok());
    // Four sectors from count - 4 cover two untouched ones, then the two just written.
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 1024), std::vector<uint8_t>(1024, 0));
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 1024, back.end()), data);
    // Zeros written give the sectors back.
    const std::vector<uint8_t> zeros(2 * 512, 0);
    EXPECT_TRUE(store.Write(count - 2, 2, zeros.data()).Ok());
    EXPECT_EQ(store.WrittenSectors(), 0u);
  }
}

TEST(HostZeroStore, WritesBeyondTheMapAndToAReadOnlyStoreFail) {
  TZeroStore store(100000);
  const std::vector<uint8_t> data(TZeroStore::kMaxWrittenSectors * 512, 0x11);
  // One write fills the map exactly, so sector 90000, though inside the store, fails for lack of
  // room.
  EXPECT_TRUE(store.Write(0, uint32_t(TZeroStore::kMaxWrittenSectors), data.data()).Ok());
  EXPECT_EQ(FailureText(store.Write(90000, 1, data.data())), "90000:device fault");
  EXPECT_TRUE(store.Write(5, 1, data.data()).Ok()) << "a sector already kept can be written again";

  TZeroStore readOnly(1000, 512, true);
  EXPECT_EQ(FailureText(readOnly.Write(7, 1, data.data())), "7:write protected");
  EXPECT_EQ(readOnly.WrittenSectors(), 0u);
}

}  // namespace
}  // namespace host

/*
 * Checks the sector arithmetic of slices over stores kept in memory. The recording store lists the
 * commands it receives, so the tests can tell a sector that failed inside the slice from one that
 * was passed on. Other cases put a fault store or a read-only store underneath, to see that its
 * failures return in the slice's numbering.
 */
#include "host/stores/slice_store.h"

#include <gtest/gtest.h>

#include "host/stores/fault_store.h"
#include "host/stores/stores_testing.h"

namespace host {
namespace {

TEST(HostSliceStore, ASliceMustLieInsideItsStore) {
  TRecordingStore disk(1000);
  // The two cases with UINT64_MAX both add up to 1 in 64 bits, so a check on the sum of start and
  // count would wrongly accept them.
  struct {
    uint64_t Start, Count;
    bool Made;
  } kCases[] = {
      {0, 1000, true},  {999, 1, true}, {100, 900, true},       {100, 901, false},
      {1000, 1, false}, {10, 0, false}, {UINT64_MAX, 2, false}, {2, UINT64_MAX, false},
  };
  for (const auto& c : kCases) {
    const std::unique_ptr<TSliceStore> slice = TSliceStore::Make(disk, c.Start, c.Count);
    EXPECT_EQ(slice != nullptr, c.Made) << c.Start << "+" << c.Count;
    if (slice) {
      EXPECT_EQ(slice->SectorCount(), c.Count);
    }
  }
}

TEST(HostSliceStore, TransfersAreMovedByTheStartAndStopAtTheEnd) {
  TRecordingStore disk(1000);
  const std::unique_ptr<TSliceStore> slice = TSliceStore::Make(disk, 100, 50);
  ASSERT_NE(slice, nullptr);
  std::vector<uint8_t> buffer(4 * 512);
  // The last two sectors of the slice, and two past its end that never reach the disk.
  const TStoreResult read = slice->Read(48, 4, buffer.data());
  EXPECT_EQ(FailureText(read), "50:not found 51:not found");
  // Has to stop the test when it fails, since the next lines index the first command.
  ASSERT_EQ(disk.Commands.size(), 1u);
  EXPECT_EQ(disk.Commands[0].Lba, 148u);
  EXPECT_EQ(disk.Commands[0].Count, 2u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 512), disk.Sector(148));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 1024, buffer.end()), std::vector<uint8_t>(1024, 0));

  const std::vector<uint8_t> data = PatternBytes(512, 4);
  EXPECT_TRUE(slice->Write(0, 1, data.data()).Ok());
  EXPECT_EQ(disk.Sector(100), data);
  EXPECT_EQ(FailureText(slice->Read(50, 1, buffer.data())), "50:not found");
  // Still the first read and the write: a read wholly past the end sends nothing down, not even a
  // command of zero sectors.
  EXPECT_EQ(disk.Commands.size(), 2u);
}

TEST(HostSliceStore, FailuresInsideComeBackInTheSlicesNumbers) {
  TFaultPlan plan;
  // The rule counts in disk sectors; with the slice starting at 200, sectors 205 and 206 must come
  // back as 5 and 6.
  plan.Rules.push_back({TFaultOp::Any, 205, 206, TSectorOutcome::Unreadable});
  TFaultStore disk(std::make_unique<TRecordingStore>(1000), plan);
  const std::unique_ptr<TSliceStore> slice = TSliceStore::Make(disk, 200, 100);
  ASSERT_NE(slice, nullptr);
  std::vector<uint8_t> buffer(10 * 512);
  EXPECT_EQ(FailureText(slice->Read(0, 10, buffer.data())), "5:unreadable 6:unreadable");
}

TEST(HostSliceStore, WritesAreRefusedWhenTheSliceOrItsStoreIsReadOnly) {
  TRecordingStore disk(1000), lockedDisk(1000, true);
  const std::unique_ptr<TSliceStore> locked = TSliceStore::Make(disk, 10, 10, true);
  const std::unique_ptr<TSliceStore> onLocked = TSliceStore::Make(lockedDisk, 10, 10);
  ASSERT_TRUE(locked && onLocked);
  const std::vector<uint8_t> data(512, 1);
  EXPECT_TRUE(locked->ReadOnly());
  EXPECT_EQ(FailureText(locked->Write(3, 1, data.data())), "3:write protected");
  // A slice that is itself read-only refuses before its store sees the command.
  EXPECT_TRUE(disk.Commands.empty());
  EXPECT_TRUE(onLocked->ReadOnly());
  // This slice was made writable, so the write goes down as sector 13; the disk refuses it, and
  // Merge turns the number back into 3.
  EXPECT_EQ(FailureText(onLocked->Write(3, 1, data.data())), "3:write protected");
}

}  // namespace
}  // namespace host

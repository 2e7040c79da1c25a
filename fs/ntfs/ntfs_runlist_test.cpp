/*
 * Exercises the reading side of runlists: decoding single pairs from byte strings, chaining
 * extents into one numbered list of runs, converting between VCN and LCN, and moving data through
 * the runs of a small volume. The fixture holds the volume and the descriptors, and its teardown
 * frees the records the descriptors own. A record that AddAttrExtent accepts belongs to the
 * descriptors, while a refused one must be released by the test. Clusters are 512 bytes, so
 * transfers can be compared directly with the fake disk's sectors.
 */
#include "fs/ntfs/ntfs_runlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/disk_testing.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_testing.h"

using namespace ntfstest;

namespace {

// Lcn and Consumed are checked for refused pairs too; Length and Sparse count only when Result is
// 0.
struct TPairCase {
  std::vector<uint8_t> Bytes;
  int32_t Result, Length, Lcn;
  bool Sparse;
  int32_t Consumed;
};

TEST(NtfsRunPair, DecodesPairsAndRefusesWhatDoesNotFit) {
  // In the first row 21h means one length byte and two offset bytes, so 34 56 is read as 5634h and
  // added to the starting LCN 100. A refused pair that fits is still consumed, as with the
  // five-byte fields, whereas a pair longer than the bytes left moves nothing. The row of length 0
  // shows that the LCN may already have advanced, to 105, when the result is -1.
  const TPairCase Cases[] = {
      {{0x21, 0x18, 0x34, 0x56, 0}, 0, 0x18, 0x5634 + 100, false, 4},
      {{0x11, 0x05, 0xFF, 0}, 0, 5, 99, false, 3},  // delta -1
      {{0x01, 0x08, 0}, 0, 8, 100, true, 2},
      {{0x41, 0x01, 0x00, 0x00, 0x00, 0x80, 0},
       0,
       1,
       int32_t(100u + 0x80000000u),
       false,
       6},  // four bytes, no sign extension
      {{0x31, 0x01, 0xFF, 0xFF, 0x7F, 0}, 0, 1, 100 + 0x7FFFFF, false, 5},
      {{0x05, 1, 2, 3, 4, 5, 0}, -1, 0, 100, false, 6},     // length field of 5 bytes
      {{0x51, 1, 1, 2, 3, 4, 5, 0}, -1, 0, 100, false, 7},  // offset field of 5 bytes
      {{0x10, 0x05, 0}, -1, 0, 100, false, 2},              // no length field
      {{0x11, 0x00, 0x05, 0}, -1, 0, 105, false, 3},        // length 0
      {{0x00, 0x11}, -1, 0, 100, false, 0},                 // end marker
      {{0x21, 0x18, 0x34}, -1, 0, 100, false, 0},           // pair longer than the bytes left
      {{0x01}, -1, 0, 100, false, 0},                       // one byte left
  };
  for (const TPairCase& c : Cases) {
    const uint8_t* Cursor = c.Bytes.data();
    // Starting from 100 instead of 0 shows that the offset is added to the LCN and does not
    // replace it.
    int32_t Left = int32_t(c.Bytes.size()), Length = 0, Lcn = 100;
    bool Sparse = false;
    EXPECT_EQ(DecodeRunPair(Cursor, Left, Length, Lcn, Sparse), c.Result) << int(c.Bytes[0]);
    if (c.Result == 0) {
      EXPECT_EQ(Length, c.Length);
      EXPECT_EQ(Sparse, c.Sparse);
    }
    EXPECT_EQ(Lcn, c.Lcn) << int(c.Bytes[0]);
    EXPECT_EQ(Cursor - c.Bytes.data(), c.Consumed) << int(c.Bytes[0]);
  }
}

class NtfsRunlist : public disktest::TFakeDiskTest<256> {
 protected:
  TNtfsFs Fs{};
  std::vector<TAttrDesc> Descs;

  void SetUp() override {
    // The base class goes first because SmallVolume builds on its Disk; TearDown runs in the
    // reverse order.
    TFakeDiskTest::SetUp();
    SmallVolume(Fs, Disk);
  }
  void TearDown() override {
    FreeDescs(Descs);
    TFakeDiskTest::TearDown();
  }
  // Two extents: VCN 0-9 at LCN 20, 10-13 sparse, 14-15 at LCN 5; then VCN 16-23 whose list
  // gives out after 3 clusters at LCN 40 (a filler run of 5 follows).
  void LoadTwoExtents() {
    Descs = NonResidentDescs(2);
    // F1h is -15 and counts from LCN 20, as the sparse run between leaves the LCN alone: 20 - 15 =
    // 5.
    ASSERT_TRUE(AddAttrExtent(Descs.data(), NonResidentRecord(0, 15, {0x11, 10, 20, 0x01, 4, 0x11, 2, 0xF1}), Reports));
    // The pair 61h asks for a six-byte offset and cannot be decoded. The record claims 8 clusters
    // and 3 were decoded, so the filler run covers the other 5. The LCN base starts again at 0
    // here.
    ASSERT_TRUE(AddAttrExtent(Descs.data(), NonResidentRecord(16, 23, {0x11, 3, 40, 0x61, 1}), Reports));
  }
};

TEST_F(NtfsRunlist, ChainsExtentsWithAFillerRun) {
  LoadTwoExtents();
  EXPECT_EQ(Descs[0].RunCount, 3);
  EXPECT_EQ(Descs[1].RunCount, 2);
  EXPECT_EQ(RunlistRunCount(Descs.data()), 5);
  EXPECT_EQ(AttrEndVcn(Descs.data()), 24);
  // Run numbers continue across extents: 3 is the first run of the second extent.
  const int32_t Want[5][2] = {{20, 10}, {-1, 4}, {5, 2}, {40, 3}, {-1, 5}};
  for (int32_t n = 0; n < 5; n++) {
    int32_t Lcn = 0, Length = 0;
    ASSERT_TRUE(RunlistGetRun(Descs.data(), n, Lcn, Length));
    EXPECT_EQ(Lcn, Want[n][0]) << n;
    EXPECT_EQ(Length, Want[n][1]) << n;
  }
  int32_t Lcn = 0, Length = 0;
  EXPECT_FALSE(RunlistGetRun(Descs.data(), 5, Lcn, Length));

  int32_t Left = 0;
  // VCN 3 is three clusters into the run at LCN 20, which leaves 7 of its 10, the cluster itself
  // included.
  EXPECT_EQ(FindRunOfVcn(Descs.data(), 3, Lcn, Left), 0);
  EXPECT_EQ(Lcn, 23);
  EXPECT_EQ(Left, 7);
  EXPECT_EQ(FindRunOfVcn(Descs.data(), 17, Lcn, Left), 3);
  EXPECT_EQ(Lcn, 41);
  EXPECT_EQ(Left, 2);
  // The filler run maps VCN 19-23, so four clusters are left from VCN 20 on.
  EXPECT_EQ(FindRunOfVcn(Descs.data(), 20, Lcn, Left), 4);
  EXPECT_EQ(Lcn, -1);
  EXPECT_EQ(Left, 4);
  EXPECT_EQ(FindRunOfVcn(Descs.data(), 24, Lcn, Left), -1);
  EXPECT_EQ(VcnToLcn(Descs.data(), 15), 6);
  EXPECT_EQ(VcnToLcn(Descs.data(), 11), -1);
  EXPECT_EQ(LcnToVcn(Descs.data(), 6), 15);
  // LCN 42 is the last cluster of the run at 40, and 43 belongs to no run.
  EXPECT_EQ(LcnToVcn(Descs.data(), 42), 18);
  EXPECT_EQ(LcnToVcn(Descs.data(), 43), -1);
  // Sparse runs report LCN -1, yet looking up -1 must not match them.
  EXPECT_EQ(LcnToVcn(Descs.data(), -1), -1);
  UnloadAttrExtents(Descs.data());
  EXPECT_EQ(RunlistRunCount(Descs.data()), 0);
  EXPECT_EQ(AttrEndVcn(Descs.data()), 0);
}

TEST_F(NtfsRunlist, RefusesAnExtentThatDoesNotContinueTheRuns) {
  Descs = NonResidentDescs(2);
  ASSERT_TRUE(AddAttrExtent(Descs.data(), NonResidentRecord(0, 89, {0x11, 90, 20}), Reports));
  // The first extent ends at VCN 89, so the next has to start at 90; 100 would leave a gap.
  uint8_t* Second = NonResidentRecord(100, 120, {0x11, 21, 30});
  EXPECT_FALSE(AddAttrExtent(Descs.data(), Second, Reports));
  // The refused record was not taken over and is still the test's to release.
  ReleaseBlock(Second);
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"Extended record runlist error"});
  EXPECT_EQ(Descs[0].LoadedExtents, 1);
}

TEST_F(NtfsRunlist, TakesAnExtentOnlyWhenItsVcnsAreARange) {
  // An empty extent ends one VCN before its start; the VCN after the last must fit 32 bits.
  const struct {
    int32_t Last;
    bool Taken;
  } Cases[] = {{-1, true}, {INT32_MAX - 1, true}, {-2, false}, {INT32_MIN, false}, {INT32_MAX, false}};
  for (const auto& c : Cases) {
    Descs = NonResidentDescs(1);
    uint8_t* Record = NonResidentRecord(0, c.Last, {0x11, 4, 20});
    EXPECT_EQ(AddAttrExtent(Descs.data(), Record, Reports), c.Taken) << c.Last;
    // The end comes from the record's last VCN, not from the clusters decoded: the list maps 4 in
    // every row, yet the second row ends at INT32_MAX.
    if (c.Taken) EXPECT_EQ(AttrEndVcn(Descs.data()), c.Last + 1) << c.Last;
    else ReleaseBlock(Record);
    FreeDescs(Descs);
  }
  // The loop has freed the descriptors already; emptying the vector leaves TearDown nothing to
  // free again.
  Descs.clear();
}

TEST_F(NtfsRunlist, ReadsThroughRunsWithHolesAsZeros) {
  LoadTwoExtents();
  // Filled with EEh so that zeros in the result must have been written by the transfer.
  std::vector<uint8_t> Out(24 * 512, 0xEE);
  // The buffer starts 100 bytes into Out to match the byte offset 100 in VCN 0, so Out and Want
  // can be compared at equal positions.
  TTransferBuffer Buffer{0, Out.data() + 100, uint32_t(Out.size() - 100)};
  EXPECT_EQ(TransferAttrClusters(Fs, Descs.data(), 0, 100, Buffer), 0);
  EXPECT_EQ(Buffer.Count, Out.size() - 100);
  std::vector<uint8_t> Want(24 * 512, 0);
  auto Put = [&](int32_t Vcn, int32_t Lcn, int32_t Count) {
    std::memcpy(Want.data() + Vcn * 512, Device.At(uint32_t(Lcn)), size_t(Count) * 512);
  };
  // VCN 10-13 (sparse) and 19-23 (filler) get no data and stay zero in Want.
  Put(0, 20, 10);
  Put(14, 5, 2);
  Put(16, 40, 3);
  EXPECT_TRUE(std::equal(Out.begin() + 100, Out.end(), Want.begin() + 100));
  // Past the runs: zeros, not counted.
  TTransferBuffer Past{0, Out.data(), 1024};
  EXPECT_EQ(TransferAttrClusters(Fs, Descs.data(), 23, 0, Past), 0);
  EXPECT_EQ(Past.Count, 512u);
  // Byte 600 lies in the second cluster asked for, past the end at VCN 24: it is cleared although
  // Count leaves it out.
  EXPECT_EQ(Out[600], 0);
}

TEST_F(NtfsRunlist, AWriteThroughAHoleFailsAndKeepsTheSource) {
  LoadTwoExtents();
  std::vector<uint8_t> Source(3 * 512, 0xA5);
  const std::vector<uint8_t> Before = Device.Bytes(0, 256);
  TTransferBuffer Buffer{1, Source.data(), uint32_t(Source.size())};
  EXPECT_EQ(TransferAttrClusters(Fs, Descs.data(), 9, 0, Buffer), fseBadStructure);  // VCN 9 at LCN 29, then the hole
  EXPECT_EQ(Source, std::vector<uint8_t>(3 * 512, 0xA5));
  std::vector<uint8_t> After = Device.Bytes(0, 256);
  // The cluster in front of the hole is written and stays written when the transfer fails.
  EXPECT_TRUE(std::equal(After.begin() + 29 * 512, After.begin() + 30 * 512, Source.begin()));
  // Putting the old bytes of LCN 29 back lets one comparison prove that nothing else on the volume
  // changed.
  std::memcpy(After.data() + 29 * 512, Before.data() + 29 * 512, 512);
  EXPECT_EQ(After, Before);
  // The filler run is a hole too.
  TTransferBuffer Filler{1, Source.data(), 512};
  EXPECT_EQ(TransferAttrClusters(Fs, Descs.data(), 20, 0, Filler), fseBadStructure);
  EXPECT_EQ(Source, std::vector<uint8_t>(3 * 512, 0xA5));
}

TEST_F(NtfsRunlist, ClusterIoStopsAtTheVolumeEnd) {
  std::vector<uint8_t> Out(512, 0xEE);
  TTransferBuffer Last{0, Out.data(), 512};
  // Cluster 255 is the last of 256, and a transfer that ends exactly at the volume's end is
  // allowed.
  EXPECT_EQ(ClusterIo(Fs, 255, 0, Last), 0);
  EXPECT_EQ(Out, Device.Bytes(255, 1));
  EXPECT_TRUE(Reports.StatusTexts.empty());
  TTransferBuffer Beyond{0, Out.data(), 512};
  // One byte of offset pushes the last byte past the end. The whole buffer then reads as zeros,
  // including the part that lies on the volume, and the pointer advances despite the error.
  EXPECT_EQ(ClusterIo(Fs, 255, 1, Beyond), fseIoError);
  EXPECT_EQ(Beyond.Data, Out.data() + 512);
  EXPECT_EQ(Out, std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"read/write beyond the end of volume"});
  // A write past the end leaves the caller's bytes alone.
  std::vector<uint8_t> Source(512, 0x77);
  TTransferBuffer Write{1, Source.data(), 512};
  EXPECT_EQ(ClusterIo(Fs, 256, 0, Write), fseIoError);
  EXPECT_EQ(Source, std::vector<uint8_t>(512, 0x77));
  // A negative cluster number is refused with the same error as one past the end.
  EXPECT_EQ(ClusterIo(Fs, -1, 0, Write), fseIoError);
}

}  // namespace

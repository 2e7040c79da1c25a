/*
 * Edits the runlists of small records built in memory and checks the result both as raw bytes and
 * as the runs a fresh load decodes from it. Tests of the record functions hold one block through a
 * pointer that an edit may replace, so they release the pointer as it stands after the last edit.
 * Tests of the attribute functions hand their records to descriptors with AddAttrExtent and free
 * them with FreeDescs. Refusals are checked as closely as successes: a refused edit has to leave
 * bytes, counts and state as they were.
 */
#include "fs/ntfs/ntfs_runlist_edit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_testing.h"
#include "platform/memblock.h"

using namespace ntfstest;

namespace {

using TRuns = std::vector<std::pair<int32_t, int32_t>>;  // LCN (-1 without clusters), length

// The runs of Record as a fresh load decodes them.
TRuns Decode(const uint8_t* Record) {
  // AddAttrExtent takes over the block it is given, so the load gets a clone and Record stays with
  // the caller. A refused load returns the single run {-2, -2}, which equals no model used here,
  // so the comparison in the calling test fails.
  std::vector<TAttrDesc> d = NonResidentDescs(1);
  TRuns Runs;
  if (!AddAttrExtent(d.data(), static_cast<uint8_t*>(CloneBlock(Record)), QuietReports())) return {{-2, -2}};
  for (int32_t n = 0; n < RunlistRunCount(d.data()); n++) {
    int32_t Lcn = 0, Length = 0;
    RunlistGetRun(d.data(), n, Lcn, Length);
    Runs.push_back({Lcn, Length});
  }
  FreeDescs(d);
  return Runs;
}

// Covers the whole block, not just the record length stored at offset 4, so a comparison also
// notices a block that changed its size.
std::vector<uint8_t> Bytes(const uint8_t* Record) { return {Record, Record + GetBlockSize(Record)}; }

// Pair is the expected encoding: the header's low half gives the bytes of the length field, its
// high half those of the offset field, then both values follow low byte first.
struct TWidthCase {
  int32_t Length;
  int32_t Delta;  // from the LCN of the run before; Sparse: a run without clusters
  std::vector<uint8_t> Pair;
};
// Marks a row without an offset; no real delta in the table has this value.
constexpr int32_t Sparse = INT32_MIN;

TEST(NtfsRunlistEdit, AppendedPairsTakeTheNarrowestFields) {
  // High enough that the largest negative delta, -0x800000, still gives a positive LCN.
  constexpr int32_t Base = 0x1000000;
  // Rows sit on both sides of each size limit. A length of 0x7F takes one byte and 0x80 takes two,
  // because the top bit of a field is kept clear. The offset size goes by the absolute value, so
  // -0x80 takes two bytes just as 0x80 does.
  const TWidthCase Cases[] = {
      {0x7F, 0x7F, {0x11, 0x7F, 0x7F}},
      {0x80, -0x7F, {0x12, 0x80, 0x00, 0x81}},
      {0x7FFF, 0x80, {0x22, 0xFF, 0x7F, 0x80, 0x00}},
      {0x8000, -0x80, {0x23, 0x00, 0x80, 0x00, 0x80, 0xFF}},
      {0x7FFFFF, 0x7FFF, {0x23, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F}},
      {0x800000, -0x7FFF, {0x24, 0x00, 0x00, 0x80, 0x00, 0x01, 0x80}},
      {1, 0x8000, {0x31, 0x01, 0x00, 0x80, 0x00}},
      {1, 0x7FFFFF, {0x31, 0x01, 0xFF, 0xFF, 0x7F}},
      {1, -0x7FFFFF, {0x31, 0x01, 0x01, 0x00, 0x80}},
      {1, 0x800000, {0x41, 0x01, 0x00, 0x00, 0x80, 0x00}},
      {1, -0x800000, {0x41, 0x01, 0x00, 0x00, 0x80, 0xFF}},
      {0x800000, Sparse, {0x04, 0x00, 0x00, 0x80, 0x00}},
  };
  for (const TWidthCase& c : Cases) {
    // Last VCN -1 with start VCN 0 is an empty list: the walk has nothing to pass and the first
    // pair lands at the start of the runlist.
    uint8_t* Record = NonResidentRecord(0, -1, {});
    ASSERT_EQ(AppendRunPair(Record, Base, 10), 0);
    const int32_t Lcn = c.Delta == Sparse ? -1 : Base + c.Delta;
    ASSERT_EQ(AppendRunPair(Record, Lcn, c.Length), 0) << c.Length << " " << c.Delta;
    // The first pair is 41 0A 00 00 00 01 at 40h; the new one follows it, then the end marker.
    const std::vector<uint8_t> All = Bytes(Record);
    std::vector<uint8_t> Want = c.Pair;
    Want.push_back(0);
    EXPECT_EQ(std::vector<uint8_t>(All.begin() + 0x46, All.begin() + 0x46 + long(Want.size())), Want)
        << c.Length << " " << c.Delta;
    const uint32_t Length = NtLoad32(Record + 4);
    EXPECT_EQ(Length % 8, 0u);
    // The first row puts 3 bytes at 46h and the marker at 49h, so 4Ah bytes are needed; FitRecord
    // computes (46h + 2 + 9) & ~7 = 50h.
    EXPECT_GE(Length, 0x46 + Want.size());
    // The first run maps VCN 0-9, so the new one starts at VCN 10.
    EXPECT_EQ(NtLoad64(Record + 0x18), 10 + c.Length - 1);
    EXPECT_EQ(Decode(Record), (TRuns{{Base, 10}, {Lcn, c.Length}}));
    ReleaseBlock(Record);
  }
}

// One attribute edited step by step; after each step a fresh decode of the record must give
// the model, and the descriptor's counts must agree with it.
TEST(NtfsRunlistEdit, EditsRoundTripAgainstAModel) {
  std::vector<TAttrDesc> d = NonResidentDescs(1);
  ASSERT_TRUE(AddAttrExtent(d.data(), NonResidentRecord(0, -1, {}), QuietReports()));
  enum { Append, Extend, Truncate };
  // Ok is the result the edit must give; Model is the list after the step, which for a refused
  // step repeats the one before.
  struct TStep {
    int Op;
    int32_t A, B;  // Append: LCN, length; Extend: clusters; Truncate: VCN
    bool Ok;
    TRuns Model;
  };
  // Steps build on each other, so their order matters. Cutting at VCN 18 passes 5 + 3 clusters and
  // keeps 10 of the third run, dropping the run behind it. The later append at LCN 7 stores the
  // offset -93, since the run without clusters leaves the base at 100. The last step shows that an
  // emptied list can be filled again.
  const TStep Steps[] = {
      {Append, 100, 5, true, {{100, 5}}},
      {Append, -1, 3, true, {{100, 5}, {-1, 3}}},
      {Append, 50, 0x90, true, {{100, 5}, {-1, 3}, {50, 0x90}}},
      {Extend, 0x8000, 0, true, {{100, 5}, {-1, 3}, {50, 0x8090}}},  // the length field widens
      {Append, 0x123456, 7, true, {{100, 5}, {-1, 3}, {50, 0x8090}, {0x123456, 7}}},
      {Truncate, 18, 0, true, {{100, 5}, {-1, 3}, {50, 10}}},  // inside the third run
      {Truncate, 8, 0, true, {{100, 5}, {-1, 3}}},             // at a run boundary
      {Extend, 2, 0, false, {{100, 5}, {-1, 3}}},              // the last run has no clusters
      {Truncate, 8, 0, false, {{100, 5}, {-1, 3}}},            // past the last VCN
      {Append, 7, 1, true, {{100, 5}, {-1, 3}, {7, 1}}},       // the offset counts from LCN 100
      {Truncate, 0, 0, true, {}},
      {Extend, 1, 0, false, {}},
      {Append, 9, 4, true, {{9, 4}}},
  };
  int n = 0;
  for (const TStep& s : Steps) {
    // Reset before each step, so that 2 afterwards can come only from this step's edit.
    d[0].State = 1;
    const bool Ok = s.Op == Append   ? AppendAttrRun(d.data(), s.A, s.B)
                    : s.Op == Extend ? ExtendAttrLastRun(d.data(), s.A)
                                     : TruncateAttrRuns(d.data(), s.A);
    EXPECT_EQ(Ok, s.Ok) << "step " << n;
    EXPECT_EQ(d[0].State, s.Ok ? 2 : 1) << "step " << n;
    EXPECT_EQ(Decode(d[0].Record), s.Model) << "step " << n;
    EXPECT_EQ(d[0].RunCount, int32_t(s.Model.size())) << "step " << n;
    EXPECT_EQ(RunlistRunCount(d.data()), int32_t(s.Model.size())) << "step " << n;
    // The extent starts at VCN 0, so its end is the sum of the run lengths; an emptied list gives
    // end 0 and last VCN -1.
    int32_t End = 0;
    for (const auto& r : s.Model) End += r.second;
    EXPECT_EQ(AttrEndVcn(d.data()), End) << "step " << n;
    EXPECT_EQ(NtLoad64(d[0].Record + 0x18), End - 1) << "step " << n;
    EXPECT_EQ(NtLoad32(d[0].Record + 4) % 8, 0u) << "step " << n;
    // The block may be larger than the record, as FitRecord accepts a failed shrink, but it must
    // not be smaller.
    EXPECT_LE(NtLoad32(d[0].Record + 4), uint32_t(GetBlockSize(d[0].Record))) << "step " << n;
    // An empty list is the end marker alone, not a pair of length 0.
    if (s.Model.empty()) {
      EXPECT_EQ(d[0].Record[NtLoad16(d[0].Record + 0x20)], 0) << "step " << n;
    }
    n++;
  }
  FreeDescs(d);
}

TEST(NtfsRunlistEdit, RefusesRecordsItCannotEditAndLeavesThemAlone) {
  uint8_t* Resident = NonResidentRecord(0, 4, {0x11, 5, 10});
  Resident[8] = 0;
  uint8_t* Named = NonResidentRecord(0, 4, {0x11, 5, 10});
  Named[9] = 2;
  Store16(Named + 0x0A, 0x3E);  // the name's second unit lies on the runlist
  uint8_t* Broken = NonResidentRecord(0, 9, {0x11, 5, 10, 0x05, 1, 2, 3, 4, 5});  // a five-byte length
  uint8_t* Short = NonResidentRecord(0, 9, {0x11, 5, 10});                        // ends before VCN 9
  uint8_t* Hole = NonResidentRecord(0, 4, {0x01, 5});
  uint8_t* Later = NonResidentRecord(16, 20, {0x11, 5, 10});
  // Append, Extend and Truncate are the expected results; TruncateAt is the VCN to cut at.
  struct TCase {
    uint8_t* Record;
    int32_t Append, Extend, TruncateAt, Truncate;
  };
  // Broken and Short are cut at VCN 7 because their first pair maps VCN 0-4: only a cut behind it
  // makes the walk reach the part that fails. Hole ends at VCN 4 and Later starts at 16, so 5 and
  // 15 lie just outside them.
  const TCase Cases[] = {
      {Resident, fseNotFound, fseNotFound, 2, fseNotFound},
      {Named, fseNotFound, fseNotFound, 2, fseNotFound},
      {Broken, fseNotFound, fseNotFound, 7, fseNotFound},
      {Short, fseNotFound, fseNotFound, 7, fseNotFound},
      {Hole, 0, fseNotFound, 5, fseNotFound},
      {Later, 0, 0, 15, fseNotFound},
  };
  for (const TCase& c : Cases) {
    uint8_t* r = static_cast<uint8_t*>(CloneBlock(c.Record));
    const std::vector<uint8_t> Before = Bytes(r);
    int32_t Kept = -1;
    // The three edits run on the same copy, so the append sees what the extend left: Later grows
    // to VCN 23 first and then gets its new run.
    EXPECT_EQ(ExtendLastRunPair(r, 3), c.Extend) << int(&c - Cases);
    if (c.Extend != 0) {
      EXPECT_EQ(Bytes(r), Before);
    }
    EXPECT_EQ(TruncateRunPairs(r, c.TruncateAt, Kept), c.Truncate) << int(&c - Cases);
    EXPECT_EQ(AppendRunPair(r, 30, 2), c.Append) << int(&c - Cases);
    // With all three edits refused, the copy must still equal the original, which covers the
    // truncate and the append as well.
    if (c.Extend != 0 && c.Append != 0) {
      EXPECT_EQ(Bytes(r), Before);
    }
    ReleaseBlock(r);
    ReleaseBlock(c.Record);
  }
}

TEST(NtfsRunlistEdit, AppendingAfterAnEmptyLaterExtentStartsAtItsVcn) {
  // Start 16 and last 15 describe an empty extent. The appended run maps VCN 16-19, and its offset
  // counts from LCN 0, so 40 is stored unchanged.
  uint8_t* Record = NonResidentRecord(16, 15, {});
  ASSERT_EQ(AppendRunPair(Record, 40, 4), 0);
  EXPECT_EQ(NtLoad64(Record + 0x18), 19);
  EXPECT_EQ(std::vector<uint8_t>(Record + 0x40, Record + 0x44), (std::vector<uint8_t>{0x11, 4, 40, 0}));
  ReleaseBlock(Record);
}

TEST(NtfsRunlistEdit, OnlyTheLastExtentIsCut) {
  std::vector<TAttrDesc> d = NonResidentDescs(2);
  ASSERT_TRUE(AddAttrExtent(d.data(), NonResidentRecord(0, 9, {0x11, 10, 20}), QuietReports()));
  ASSERT_TRUE(AddAttrExtent(d.data(), NonResidentRecord(10, 19, {0x11, 4, 40, 0x11, 6, 10}), QuietReports()));
  // VCN 5 is mapped, but by the first extent, so the cut is refused.
  EXPECT_FALSE(TruncateAttrRuns(d.data(), 5));
  EXPECT_EQ(RunlistRunCount(d.data()), 3);
  // VCN 12 lies in the run of VCN 10-13: two of its clusters stay and the run behind it goes.
  EXPECT_TRUE(TruncateAttrRuns(d.data(), 12));
  EXPECT_EQ(d[1].RunCount, 1);
  EXPECT_EQ(RunlistRunCount(d.data()), 2);
  EXPECT_EQ(AttrEndVcn(d.data()), 12);
  EXPECT_EQ(d[0].State, 1);
  EXPECT_EQ(d[1].State, 2);
  EXPECT_TRUE(AppendAttrRun(d.data(), 41, 3));
  EXPECT_EQ(RunlistRunCount(d.data()), 3);
  EXPECT_EQ(AttrEndVcn(d.data()), 15);
  // Offsets start again from LCN 0 in the second extent, hence 40 and not 60. The appended run is
  // stored as offset 1 from the start of the run at 40.
  const int32_t Want[3][2] = {{20, 10}, {40, 2}, {41, 3}};
  for (int32_t i = 0; i < 3; i++) {
    int32_t Lcn = 0, Length = 0;
    EXPECT_TRUE(RunlistGetRun(d.data(), i, Lcn, Length));
    EXPECT_EQ(Lcn, Want[i][0]) << i;
    EXPECT_EQ(Length, Want[i][1]) << i;
  }
  FreeDescs(d);
  // With no extent loaded, LastExtent finds no record to edit.
  std::vector<TAttrDesc> None = NonResidentDescs(1);
  EXPECT_FALSE(AppendAttrRun(None.data(), 1, 1));
  EXPECT_FALSE(ExtendAttrLastRun(None.data(), 1));
  EXPECT_FALSE(TruncateAttrRuns(None.data(), 0));
}

TEST(NtfsRunlistEdit, ACopyThatCannotGrowFailsUnchanged) {
  uint8_t* Record = NonResidentRecord(0, 4, {0x11, 5, 10});  // 48h bytes, the end marker at 43h
  const std::vector<uint8_t> Before = Bytes(Record);
  {
    TCountingBlockHeap Heap;
    TBlockHeapScope Scope(Heap);
    Heap.FailRequest(1, true);
    // The new pair needs three bytes for each field, so the list would end at 4Ah and the record
    // must grow to 50h. FitRecord runs before any byte is written, which is why the failure leaves
    // the copy unchanged.
    EXPECT_EQ(AppendRunPair(Record, 0x123456, 0x123456), fseNoMemory);
    EXPECT_EQ(Bytes(Record), Before);
    // A pair that fits needs no new memory.
    EXPECT_EQ(ExtendLastRunPair(Record, 1), 0);
  }
  EXPECT_EQ(AppendRunPair(Record, 0x123456, 0x123456), 0);
  EXPECT_EQ(NtLoad32(Record + 4), 0x50u);
  EXPECT_EQ(Decode(Record), (TRuns{{10, 6}, {0x123456, 0x123456}}));
  ReleaseBlock(Record);
}

}  // namespace

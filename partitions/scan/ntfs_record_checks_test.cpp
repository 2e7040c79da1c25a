/*
 * Checks the record analysis against records built byte by byte in memory, so no disk is involved.
 * TRecord lays out a FILE record and appends attributes, keeping the end marker behind the last
 * one; the tests then patch single fields and call the functions under test. Covered are where the
 * record number comes from, cluster arithmetic, limits of the sequence count, reduced sequence
 * numbers and the bounds of INDX entries.
 */
#include "partitions/scan/ntfs_record_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fs/ntfs/ntfs_bytes.h"

namespace {

// Low half first, as NTFS stores its numbers little-endian.
void NtStore32(uint8_t* p, uint32_t v) {
  NtStore16(p, v);
  NtStore16(p + 2, v >> 16);
}
void NtStore64(uint8_t* p, int64_t v) {
  NtStore32(p, uint32_t(uint64_t(v)));
  NtStore32(p + 4, uint32_t(uint64_t(v) >> 32));
}

// A FILE record of 1024 bytes (update sequence already applied) that attributes are appended to.
class TRecord {
 public:
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(1024);
  // Where the next attribute goes. It starts at 0x38, the same value the constructor writes at
  // 0x14 as the offset of the first attribute.
  uint32_t End = 0x38;

  // A SequenceOffset below 0x30 imitates the older header, in which Number must be ignored even
  // though it is written.
  explicit TRecord(uint32_t SequenceOffset = 0x30, int32_t Number = 40) {
    std::memcpy(Bytes.data(), "FILE", 4);
    NtStore16(&Bytes[4], SequenceOffset);
    // A count of 3 means two sectors, which matches the 1024 bytes at 512 per sector.
    NtStore16(&Bytes[6], 3);
    NtStore16(&Bytes[0x10], 1);
    NtStore16(&Bytes[0x14], 0x38);
    NtStore16(&Bytes[0x16], 1);
    NtStore32(&Bytes[0x2C], uint32_t(Number));
    Close();
  }
  // Length has to include the name and be a multiple of 8, and the total must stay within the 1024
  // bytes; nothing here checks that. The returned pointer stays valid across later calls because
  // Bytes is never resized.
  uint8_t* Add(uint32_t Type, uint32_t Length, bool NonResident, const char* Name = nullptr) {
    uint8_t* a = &Bytes[End];
    // Also wipes the end marker that the previous Close left at this spot; the call below writes a
    // new one behind the attribute.
    std::memset(a, 0, Length);
    NtStore32(a, Type);
    NtStore32(a + 4, Length);
    a[8] = NonResident;
    if (Name != nullptr) {
      a[9] = uint8_t(std::strlen(Name));
      NtStore16(a + 10, NonResident ? 0x40 : 0x18);
      for (size_t i = 0; Name[i] != 0; i++) NtStore16(a + (NonResident ? 0x40 : 0x18) + 2 * i, uint8_t(Name[i]));
    }
    End += Length;
    Close();
    return a;
  }
  // A non-resident attribute with Runs (bytes) from VCN 0 to Last.
  uint8_t* NonResident(uint32_t Type, int64_t Allocated, int64_t Last, const std::vector<uint8_t>& Runs,
                       const char* Name = nullptr) {
    // The 8 bytes between 0x40 and 0x48 hold exactly four UTF-16 units, enough for "$I30"; the
    // runs would overwrite the tail of a longer name.
    const uint32_t RunsAt = Name != nullptr ? 0x48 : 0x40;
    // One byte is reserved for the zero that ends the runs, then the sum is rounded up to 8: three
    // run bytes give 0x40 + 3 + 1 = 68, stored as 72.
    const uint32_t Length = (RunsAt + uint32_t(Runs.size()) + 1 + 7) / 8 * 8;
    uint8_t* a = Add(Type, Length, true, Name);
    NtStore64(a + 0x18, Last);
    NtStore16(a + 0x20, RunsAt);
    NtStore64(a + 0x28, Allocated);
    if (!Runs.empty()) std::memcpy(a + RunsAt, Runs.data(), Runs.size());
    return a;
  }
  uint8_t* FileName(uint32_t Parent, const char* Name) {
    const uint32_t NameLength = uint32_t(std::strlen(Name));
    const uint32_t ValueLength = 0x42 + 2 * NameLength;
    uint8_t* a = Add(0x30, (0x18 + ValueLength + 7) / 8 * 8, false);
    NtStore32(a + 0x10, ValueLength);
    NtStore16(a + 0x14, 0x18);
    uint8_t* v = a + 0x18;
    // Only the low 32 bits of the parent reference are set; its sequence number stays 0.
    NtStore32(v, Parent);
    v[0x40] = uint8_t(NameLength);
    for (uint32_t i = 0; i < NameLength; i++) NtStore16(v + 0x42 + 2 * i, uint8_t(Name[i]));
    return a;
  }

 private:
  void Close() { NtStore32(&Bytes[End], 0xFFFFFFFF); }
};

TEST(NtfsRecordChecks, OldHeaderTakesTheNumberFromSystemNameOrRootIndex) {
  // The header number 99 is a decoy: an offset of 0x2A must make the analysis fall back to the
  // name.
  TRecord Named(0x2A, 99);
  Named.FileName(5, "$MFTMirr");
  TFileRecordFacts Facts;
  ASSERT_TRUE(AnalyseFileRecord(Named.Bytes.data(), 512, Facts));
  EXPECT_EQ(Facts.MftNumber, 1);
  EXPECT_EQ(Facts.RecordSectors, 2u);

  TRecord Elsewhere(0x2A, 99);
  Elsewhere.FileName(6, "$MFTMirr");  // not in the root: no system file
  ASSERT_TRUE(AnalyseFileRecord(Elsewhere.Bytes.data(), 512, Facts));
  EXPECT_EQ(Facts.MftNumber, -1);

  TRecord Root(0x2A, 99);
  // 0x18 for the header and 8 for the name put the value at 0x20, followed by 0x50 + 0x60 bytes of
  // value.
  uint8_t* a = Root.Add(0x90, 0x18 + 8 + 0x50 + 0x60, false, "$I30");
  NtStore32(a + 0x10, 0x50 + 0x60);
  NtStore16(a + 0x14, 0x20);
  uint8_t* v = a + 0x20;
  NtStore32(v + 8, 4096);
  NtStore32(v + 0x10, 0x10);         // entries behind the node header
  // Entries at 0x20 and 0x50 of the value end at 0x80, exactly where the node's stated size ends,
  // so the walk stops there without a last-entry marker.
  NtStore32(v + 0x14, 0x10 + 0x60);  // two entries of 0x30
  for (int e = 0; e < 2; e++) {
    uint8_t* Entry = v + 0x20 + 0x30 * e;
    NtStore16(Entry + 8, 0x30);
    NtStore32(Entry + 0x10, 77);
  }
  ASSERT_TRUE(AnalyseFileRecord(Root.Bytes.data(), 512, Facts));
  EXPECT_EQ(Facts.MftNumber, 77);
  // 4096 bytes of index record over 512 per sector.
  EXPECT_EQ(Facts.IndexSectors, 8u);

  // The name alone would give number 0, so 42 shows that the header takes precedence.
  TRecord Modern(0x30, 42);
  Modern.FileName(5, "$MFT");
  ASSERT_TRUE(AnalyseFileRecord(Modern.Bytes.data(), 512, Facts));
  EXPECT_EQ(Facts.MftNumber, 42);
}

TEST(NtfsRecordChecks, ClusterSizeAndHighestClusterFromTheRuns) {
  struct TCase {
    int64_t Allocated;
    int64_t Last;
    std::vector<uint8_t> Runs;
    uint32_t Cluster;
    int32_t Highest;
    int32_t FirstLcn;
  };
  // In a run's first byte the low half counts length bytes and the high half offset bytes: 0x11,
  // 2, 100 is two clusters at LCN 100, while 0x01, 1 has no offset and is one sparse cluster.
  const TCase Cases[] = {
      {8192, 1, {0x11, 2, 100}, 8, 101, 100},            // 4 KiB clusters
      {3 * 4096, 0, {0x11, 3, 10}, 8, 12, 10},           // last VCN 0: by the clusters decoded
      {4096, 0, {}, 0, 0, -1},                           // no runs: no estimate, no division by 0
      {4096, -1, {0x00}, 0, 0, -1},                      // end marker only
      {3 * 1536, 2, {0x11, 3, 50}, 3, 52, 50},           // 3 sectors: no cluster size
      {2 * 4096, 1, {0x01, 1, 0x11, 1, 20}, 8, 20, -1},  // sparse first run
  };
  for (const TCase& C : Cases) {
    TRecord R;
    R.NonResident(0x80, C.Allocated, C.Last, C.Runs);
    TFileRecordFacts Facts;
    ASSERT_TRUE(AnalyseFileRecord(R.Bytes.data(), 512, Facts));
    // The table writes 3 for the raw quotient 4608 / 3 / 512; as it is no power of two, the
    // analysis has to report 0.
    const uint32_t Expected = C.Cluster == 3 ? 0 : C.Cluster;
    EXPECT_EQ(Facts.ClusterSectors, Expected) << C.Allocated;
    EXPECT_EQ(Facts.HighestCluster, C.Highest) << C.Allocated;
    EXPECT_EQ(Facts.FirstLcn, C.FirstLcn) << C.Allocated;
  }
}

TEST(NtfsRecordChecks, SequenceCountOutOfRangeIsNoRecord) {
  TRecord R;
  TFileRecordFacts Facts;
  // Counts of 0 and 1 leave no sector for the record itself; 129 would be the largest accepted
  // here.
  const uint32_t Counts[] = {0, 1, 130};  // 130: 129 sectors, more than 64 KiB
  for (uint32_t u : Counts) {
    NtStore16(&R.Bytes[6], u);
    EXPECT_FALSE(AnalyseFileRecord(R.Bytes.data(), 512, Facts)) << u;
  }
}

TEST(NtfsRecordChecks, FirstIndexRunAndReducedSequence) {
  TRecord R;
  R.NonResident(0xA0, 4096, 0, {0x11, 1, 33}, "$I30");
  NtStore16(&R.Bytes[0x10], 5);
  uint16_t Sequence = 0;
  EXPECT_EQ(FirstIndexRunLcn(R.Bytes.data(), 1024, frnIndexAlloc, Sequence), 33);
  EXPECT_EQ(Sequence, 5);
  // The record holds only an index allocation, so asking for $DATA must not return its run.
  EXPECT_EQ(FirstIndexRunLcn(R.Bytes.data(), 1024, frnData, Sequence), -1);
  NtStore16(&R.Bytes[0x16], 0);  // not in use: the children carry the sequence before
  FirstIndexRunLcn(R.Bytes.data(), 1024, frnIndexAlloc, Sequence);
  EXPECT_EQ(Sequence, 4);
  // Going back from 1 must skip 0 and land on 0xFFFF.
  NtStore16(&R.Bytes[0x10], 1);
  FirstIndexRunLcn(R.Bytes.data(), 1024, frnIndexAlloc, Sequence);
  EXPECT_EQ(Sequence, 0xFFFF);
}

TEST(NtfsRecordChecks, IndxParentReferenceStaysInsideTheRecord) {
  // One entry at 0x40: file reference 30, parent 12 with sequence 3, a name of 4 units.
  std::vector<uint8_t> Indx(4096);
  std::memcpy(Indx.data(), "INDX", 4);
  // 0x28 counted from the node header at 0x18 places the entry at 0x40.
  NtStore32(&Indx[0x18], 0x28);
  uint8_t* Entry = &Indx[0x40];
  NtStore32(Entry, 30);
  NtStore16(Entry + 10, 0x42 + 8);
  NtStore32(Entry + 0x10, 12);
  NtStore16(Entry + 0x16, 3);
  Entry[0x50] = 4;
  uint16_t Sequence = 0;
  EXPECT_EQ(IndxParentReference(Indx.data(), 4096, Sequence), 12);
  EXPECT_EQ(Sequence, 3);
  struct TCase {
    uint32_t Size;
    const char* Why;
  };
  // Each size is cut just short of a limit: 0x40 + 0x52 is the least for an entry header, and the
  // four name units need 8 more bytes, of which 7 are given.
  const TCase Short[] = {{0x40 + 0x51, "entry header cut"}, {0x40 + 0x52 + 7, "name cut"}, {0x10, "no node header"}};
  for (const TCase& C : Short) EXPECT_EQ(IndxParentReference(Indx.data(), C.Size, Sequence), -1) << C.Why;
  NtStore32(&Indx[0x18], 0xFFFFFFF0);  // an entry offset that wraps
  EXPECT_EQ(IndxParentReference(Indx.data(), 4096, Sequence), -1);
  // Each damaged field is restored before the next is broken, so that every -1 has a single cause.
  NtStore32(&Indx[0x18], 0x28);
  Entry[12] = 2;  // the last-entry marker names no file
  EXPECT_EQ(IndxParentReference(Indx.data(), 4096, Sequence), -1);
  Entry[12] = 0;
  NtStore16(Entry + 10, 0x42 + 7);  // key too short for the name
  EXPECT_EQ(IndxParentReference(Indx.data(), 4096, Sequence), -1);
}

}  // namespace

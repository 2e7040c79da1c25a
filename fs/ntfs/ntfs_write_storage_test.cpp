#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_free_clusters.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "fs/ntfs/ntfs_write_testing.h"
#include "fs/ntfs/ntfs_write_tools.h"

using namespace ntfstest;

namespace {

int64_t CountClear(const std::vector<bool>& Used) {
  int64_t n = 0;
  for (bool b : Used) n += b ? 0 : 1;
  return n;
}

std::vector<uint8_t> Pattern(size_t Size, uint32_t Seed) {
  std::vector<uint8_t> v(Size);
  for (size_t i = 0; i < Size; i++) v[i] = uint8_t((i * 131 + Seed * 7 + i / 251) & 0xFF);
  return v;
}

using NtfsWriteBitmap = TNtfsWriteTest;

// Ranges over several 1024-byte windows of the bitmap, set and cleared, read back by the
// reference; the free count follows them.
TEST_P(NtfsWriteBitmap, RangesAndCountsMatchTheReference) {
  ASSERT_TRUE(PrepareNtfsWrite(*Fs));
  const std::vector<bool> Before = ReferenceBitmap();
  int64_t Longest = 0;
  EXPECT_EQ(CountFreeClusters(*Fs->Bitmap, Longest), CountClear(Before));
  EXPECT_GT(Longest, 0);
  // The longest free run but for a few clusters at its ends, so that no end is a byte's.
  int32_t First = 0, Count = INT32_MAX;
  ASSERT_EQ(FindFreeClusters(*Fs->Bitmap, First, Count, ffFromStart), 0);
  First += 3;
  Count -= 8;
  ASSERT_GT(Count, 0);
  ASSERT_EQ(SetBitmapRange(*Fs->Bitmap, First, Count, true), 0);
  std::vector<bool> Want = Before;
  for (int32_t c = First; c < First + Count; c++) Want[size_t(c)] = true;
  EXPECT_EQ(ReferenceBitmap(), Want);
  EXPECT_EQ(CountFreeClusters(*Fs->Bitmap, Longest), CountClear(Before) - Count);
  ASSERT_EQ(SetBitmapRange(*Fs->Bitmap, First, Count, false), 0);
  EXPECT_EQ(ReferenceBitmap(), Before);
  // A range past the volume's end changes nothing.
  EXPECT_EQ(SetBitmapRange(*Fs->Bitmap, NtfsClusterCount(*Fs) - 2, 5, true), fseNotFound);
  EXPECT_EQ(ReferenceBitmap(), Before);
  ExpectSound();
}

// The hint is taken when it is free; with only the MFT zone free, the zone's end gives way.
TEST_P(NtfsWriteBitmap, AllocationTriesTheHintThenTheZoneEnd) {
  ASSERT_TRUE(PrepareNtfsWrite(*Fs));
  ASSERT_LT(Fs->MftZoneFirst, Fs->MftZoneEnd);
  const std::vector<bool> Before = ReferenceBitmap();
  int32_t Start = -1, Count = 2;
  ASSERT_EQ(AllocClusters(*Fs, Start, Count, 0), 0);
  EXPECT_EQ(Count, 2);
  EXPECT_TRUE(Start < int32_t(Fs->MftZoneFirst) || Start >= int32_t(Fs->MftZoneEnd)) << Start;
  int32_t Next = Start + 2, More = 1;
  ASSERT_EQ(AllocClusters(*Fs, Next, More, acExactCount), 0);
  EXPECT_EQ(Next, Start + 2);
  std::vector<bool> Used = ReferenceBitmap();
  for (int32_t c = Start; c < Start + 3; c++) EXPECT_TRUE(Used[size_t(c)]) << c;
  EXPECT_EQ(FreeClusters(*Fs, Start, 3), 0);
  EXPECT_EQ(ReferenceBitmap(), Before);

  // Everything outside the zone taken: the next run comes from the zone's end.
  for (;;) {
    int32_t s = -1, n = INT32_MAX;
    if (FindFreeClusters(*Fs->Bitmap, s, n, 0) != 0 && n == 0) break;
    ASSERT_EQ(SetBitmapRange(*Fs->Bitmap, s, n, true), 0);
  }
  const uint32_t ZoneEnd = Fs->MftZoneEnd;
  const int32_t Want = int32_t(ZoneEnd - Fs->MftZoneFirst) / 4;
  Start = -1, Count = Want;
  ASSERT_EQ(AllocClusters(*Fs, Start, Count, acExactCount), 0);
  EXPECT_EQ(Count, Want);
  EXPECT_EQ(Fs->MftZoneEnd, ZoneEnd - uint32_t(Want));
  EXPECT_EQ(Start, int32_t(Fs->MftZoneEnd));
  // More than the zone holds is refused, and the zone stays as it was.
  Start = -1, Count = int32_t(ZoneEnd);
  EXPECT_EQ(AllocClusters(*Fs, Start, Count, acExactCount), fseNoSpace);
  EXPECT_EQ(Fs->MftZoneEnd, ZoneEnd - uint32_t(Want));
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsWriteBitmap, ::testing::Values(512u, 4096u, 65536u));

using NtfsWriteAttr = TNtfsWriteTest;

// The unnamed $DATA of a root file, opened in File.
int32_t OpenData(TNtfsFile& File, TNtfsFs& Fs, int32_t Record) {
  if (OpenNtfsFile(File, Fs, Record) != 0) return -1;
  int32_t Index = -1;
  return GetAttrDesc(File, atData, nullptr, 0, Index) != nullptr ? Index : -1;
}

// A resident value grows into clusters, grows on, shrinks, and goes back to an empty resident
// one; after each step the reference reads the file and the volume as sound.
TEST_P(NtfsWriteAttr, DataMovesIntoClustersAndBack) {
  ASSERT_TRUE(PrepareNtfsWrite(*Fs));
  const int32_t Record = RecordOf("/file2.txt");
  ASSERT_GT(Record, 23);
  const std::vector<bool> Before = ReferenceBitmap();
  TNtfsFile File{};
  int32_t Index = OpenData(File, *Fs, Record);
  ASSERT_GE(Index, 0);
  EXPECT_EQ(File.Descs[Index].NonResident, 0);
  const std::string Icat = "icat IMG " + std::to_string(Record);

  // More than the record holds: the value moves into clusters.
  std::vector<uint8_t> Bytes = Pattern(5000, 1);
  TTransferBuffer Write{1, Bytes.data(), uint32_t(Bytes.size())};
  ASSERT_EQ(WriteNtfsAttrValue(File, Index, 0, Write), 0);
  EXPECT_EQ(Write.Count, 5000u);
  EXPECT_EQ(File.Descs[Index].NonResident, 1);
  ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  ExpectSound();
  EXPECT_EQ(Tool(Icat), std::string(Bytes.begin(), Bytes.end()));

  // Grown without data, stale bytes in the new clusters, then a write at the end: what lies
  // between reads as zeros.
  ASSERT_EQ(SetNtfsAttrSize(File, Index, 70000), 0);
  const TAttrDesc& d = File.Descs[Index];
  EXPECT_EQ(d.InitializedSize, 5000);
  EXPECT_GE(d.AllocatedSize, 70000);
  std::vector<uint8_t> Junk(Fs->BytesPerCluster, 0xA5);
  for (int32_t Vcn = int32_t(5000 / Fs->BytesPerCluster) + 1; Vcn < AttrEndVcn(&d); Vcn++) {
    TTransferBuffer Stale{1, Junk.data(), uint32_t(Junk.size())};
    ASSERT_EQ(ClusterIo(*Fs, VcnToLcn(&d, Vcn), 0, Stale), 0);
  }
  std::vector<uint8_t> Tail = Pattern(100, 2);
  Write = {1, Tail.data(), uint32_t(Tail.size())};
  ASSERT_EQ(WriteNtfsAttrValue(File, Index, 69900, Write), 0);
  ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  std::vector<uint8_t> Want = Bytes;
  Want.resize(69900, 0);
  Want.insert(Want.end(), Tail.begin(), Tail.end());
  ExpectSound();
  EXPECT_EQ(Tool(Icat), std::string(Want.begin(), Want.end()));
  std::vector<bool> Used = ReferenceBitmap();
  for (int32_t Vcn = 0; Vcn < AttrEndVcn(&d); Vcn++) EXPECT_TRUE(Used[size_t(VcnToLcn(&d, Vcn))]) << Vcn;

  // Shrunk: the clusters behind the new end are free again.
  const int32_t OldEnd = AttrEndVcn(&d);
  std::vector<int32_t> Lcns;
  for (int32_t Vcn = 0; Vcn < OldEnd; Vcn++) Lcns.push_back(VcnToLcn(&d, Vcn));
  ASSERT_EQ(SetNtfsAttrSize(File, Index, 3000), 0);
  ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  ExpectSound();
  EXPECT_EQ(Tool(Icat), std::string(Bytes.begin(), Bytes.begin() + 3000));
  Used = ReferenceBitmap();
  const int32_t Kept = int32_t((3000 + Fs->BytesPerCluster - 1) / Fs->BytesPerCluster);
  for (int32_t Vcn = 0; Vcn < OldEnd; Vcn++) EXPECT_EQ(Used[size_t(Lcns[size_t(Vcn)])], Vcn < Kept) << Vcn;

  // A shrink within the last cluster changes no cluster.
  ASSERT_EQ(SetNtfsAttrSize(File, Index, 2999), 0);
  EXPECT_EQ(AttrEndVcn(&d), Kept);

  // Size 0: an empty resident value, every cluster free as before.
  ASSERT_EQ(SetNtfsAttrSize(File, Index, 0), 0);
  EXPECT_EQ(File.Descs[Index].NonResident, 0);
  ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  ExpectSound();
  EXPECT_EQ(Tool(Icat), "");
  EXPECT_EQ(ReferenceBitmap(), Before);
  FreeNtfsFile(File);
}

// What the engine refuses changes nothing.
TEST_P(NtfsWriteAttr, RefusalsLeaveTheFileAsItWas) {
  ASSERT_TRUE(PrepareNtfsWrite(*Fs));
  const int32_t Record = RecordOf("/file1.txt");
  TNtfsFile File{};
  int32_t Index = OpenData(File, *Fs, Record);
  ASSERT_GE(Index, 0);
  int32_t Added = -1;
  EXPECT_EQ(AddResidentAttr(File, atData, nullptr, 0, "x", 1, Added), fseExists);
  // A sparse attribute is never written, and the caller's bytes stay as they were.
  File.Descs[Index].Flags = 0x8000;
  uint8_t Bytes[4] = {1, 2, 3, 4};
  TTransferBuffer Write{1, Bytes, 4};
  EXPECT_EQ(WriteNtfsAttrValue(File, Index, 0, Write), fseNotSupported);
  EXPECT_EQ(Write.Count, 0u);
  EXPECT_EQ(Bytes[0], 1);
  EXPECT_EQ(SetNtfsAttrSize(File, Index, 10), fseNotSupported);
  File.Descs[Index].Flags = 0;
  // A named attribute that fits is added; one larger than the record is not.
  const uint16_t Name[] = {'s', 't'};
  EXPECT_EQ(AddResidentAttr(File, atData, Name, 2, "stream", 6, Added), 0);
  std::vector<uint8_t> Big(Fs->BytesPerMftRecord, 1);
  int32_t Other = -1;
  EXPECT_EQ(AddResidentAttr(File, 0x100, nullptr, 0, Big.data(), uint32_t(Big.size()), Other), fseNoRoom);
  ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  ExpectSound();
  EXPECT_EQ(Tool("icat IMG " + std::to_string(Record) + "-128-" + std::to_string(File.Descs[Added].Instance)),
            "stream");
  FreeNtfsFile(File);
}

// Free space in single clusters: a copy whose runs no record could hold is refused, and leaves
// neither a name nor a cluster taken behind.
TEST_P(NtfsWriteAttr, ACopyTooFragmentedForItsRecordLeavesNothing) {
  ASSERT_TRUE(PrepareNtfsWrite(*Fs));
  for (int32_t Next = 0;;) {
    int32_t Start = Next, Count = 1;
    if (FindFreeClusters(*Fs->Bitmap, Start, Count, ffFromStart) != 0) break;
    ASSERT_EQ(SetBitmapRange(*Fs->Bitmap, Start + 1, Start + 2 < NtfsClusterCount(*Fs) ? 1 : 0, true), 0);
    Next = Start + 2;
  }
  const std::vector<bool> Before = ReferenceBitmap();
  const int64_t Clusters = CountClear(Before) - 40;
  if (Clusters < 400) GTEST_SKIP() << "too few clusters to scatter";
  const std::vector<uint8_t> Bytes = Pattern(size_t(Clusters * Fs->BytesPerCluster), 3);
  struct TSource {
    const std::vector<uint8_t>* Bytes;
    size_t At;
  } From{&Bytes, 0};
  TNtfsSource Source{&From,
                     [](void* Context, uint8_t* Data, uint32_t Count) -> int64_t {
                       auto* f = static_cast<TSource*>(Context);
                       const size_t n = std::min(size_t(Count), f->Bytes->size() - f->At);
                       std::memcpy(Data, f->Bytes->data() + f->At, n);
                       f->At += n;
                       return int64_t(n);
                     },
                     int64_t(Bytes.size())};
  EXPECT_EQ(NtfsCopyIn(*Fs, "/scattered.bin", Source), fseNoRoom);
  ExpectSound();
  EXPECT_EQ(Tool("ntfsls IMG").find("scattered"), std::string::npos);
  // Only what the MFT may have grown by is taken.
  const std::vector<bool> After = ReferenceBitmap();
  int32_t Taken = 0;
  for (size_t c = 0; c < After.size(); c++) Taken += After[c] && !Before[c] ? 1 : 0;
  EXPECT_LE(Taken, 4);
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsWriteAttr, ::testing::Values(512u, 4096u, 65536u));

}  // namespace

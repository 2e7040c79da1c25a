// The owners of clusters, against the reference's answers.
#include "fs/ntfs/ntfs_cluster_owner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "disk/sector_io.h"
#include "fs/extent_map.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_image_testing.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/base_object.h"

using namespace ntfstest;

namespace {

// The recorder that answers the Nth break check (1: the first) with Esc.
class TBreakingReports : public disktest::TReportRecorder {
 public:
  int32_t EscAt = 0;
  int32_t Checks = 0;
  int Break() override { return ++Checks == EscAt ? 1 : 0; }
};

std::string ScanLine(int32_t Record, int32_t Percent) {
  char Line[80];
  std::snprintf(Line, sizeof Line, " MFT record: %11d %d%%  Press <ESC> to cancel", Record, Percent);
  return Line;
}

class NtfsClusterOwner : public TNtfsImageTest {
 protected:
  // The first cluster of /big.bin and the instance of its $DATA.
  int32_t BigLcn = -1, BigInstance = -1;

  void OpenWithBigFile() {
    Open();
    TNtfsFile Big{};
    ASSERT_EQ(OpenNtfsFile(Big, *Fs, BigFileRecord), 0);
    int32_t Index = -1, Length = 0;
    const TAttrDesc* Data = GetAttrDesc(Big, atData, nullptr, 0, Index);
    ASSERT_NE(Data, nullptr);
    ASSERT_TRUE(RunlistGetRun(Data, 0, BigLcn, Length));
    ASSERT_GE(Length, 3);
    BigInstance = Data->Instance;
    FreeNtfsFile(Big);
  }

  // A free cluster near the volume's end.
  int32_t FreeCluster() {
    int32_t Index = -1;
    const TAttrDesc* Bits = GetAttrDesc(*Fs->Bitmap, atData, nullptr, 0, Index);
    EXPECT_NE(Bits, nullptr);
    int32_t c = int32_t(NtfsClusterCount(*Fs)) - 10;
    while (c > 0 && TestBitmapBit(*Fs->Bitmap, *Bits, c)) c--;
    return c;
  }

  // The byte of the image where MFT record Number lies.
  uint32_t RecordByte(int32_t Number) {
    int32_t Index = -1;
    const TAttrDesc* Data = FindAttrDesc(*Fs->Mft, atData, nullptr, 0, Index);
    const uint32_t B = Fs->BytesPerCluster, At = uint32_t(Number) * Fs->BytesPerMftRecord;
    return uint32_t(VcnToLcn(Data, int32_t(At / B))) * B + At % B;
  }
};

// ifind -d for every allocated cluster (every Stride-th one on small clusters, which are many),
// its "RECORD-TYPE-ID" against the owner and the instance found by the scan.
TEST_P(NtfsClusterOwner, ScanFindsWhatTheReferenceFinds) {
  if (!Shell("command -v icat && command -v ifind")) GTEST_SKIP() << "no sleuthkit";
  Open();
  const int32_t Stride = GetParam() >= 4096 ? 1 : 7;
  const std::vector<bool> Used = ReferenceBitmap();
  std::string List;
  int32_t Asked = 0;
  for (size_t c = 0; c < Used.size(); c++)
    if (Used[c] && Asked++ % Stride == 0) List += std::to_string(c) + "\n";
  std::ofstream(HostPath("clusters").string()) << List;
  std::istringstream Answers(
      Tool("xargs -P 4 -I{} sh -c 'echo {} $(ifind -d {} IMG)' < " + HostPath("clusters").string()));
  std::map<int32_t, std::string> Want;
  int32_t Cluster = 0;
  std::string Answer;
  while (Answers >> Cluster && std::getline(Answers, Answer)) Want[Cluster] = Answer.substr(1);
  ASSERT_EQ(int32_t(Want.size()), (Asked + Stride - 1) / Stride);
  int32_t Owned = 0;
  for (const auto& [c, Reference] : Want) {
    int32_t Record = 0, Instance = 0;
    const int32_t Owner = MftClusterToRecord(Fs, c, 0, Record, Instance, true);
    int32_t WantOwner = -1, WantType = 0, WantInstance = -1;
    if (std::sscanf(Reference.c_str(), "%d-%d-%d", &WantOwner, &WantType, &WantInstance) != 3) {
      // The reference leaves out the clusters $MFT holds past its last record; they are still
      // $MFT's, and the record number is past the count.
      if (Owner == 0) {
        EXPECT_GE(Record, int32_t(Fs->MftRecordCount)) << c << ": " << Reference;
      } else {
        EXPECT_EQ(Owner, -1) << c << ": " << Reference;
        EXPECT_EQ(Record, -1) << c;
      }
      continue;
    }
    Owned++;
    EXPECT_EQ(Owner, WantOwner) << c << ": " << Reference;
    EXPECT_EQ(Instance, WantInstance) << c << ": " << Reference;
  }
  EXPECT_GT(Owned, 10);
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
}

TEST_P(NtfsClusterOwner, ClustersOfTheMftNameTheRecordStoredThere) {
  Open();
  const uint32_t B = Fs->BytesPerCluster;
  int32_t Index = -1;
  const TAttrDesc* Data = FindAttrDesc(*Fs->Mft, atData, nullptr, 0, Index);
  ASSERT_NE(Data, nullptr);
  struct TCase {
    int32_t Vcn;
    uint32_t Offset;
    int32_t Record512, Record4096;  // with 512-byte and 4 KiB clusters
  };
  const TCase Cases[] = {{0, 0, 0, 0}, {1, 0, 0, 4}, {2, 0, 1, 8}, {3, 3000, 1, 14}, {7, 1024, 3, 29}, {9, 0, 4, 36}};
  for (const TCase& c : Cases) {
    int32_t Record = 0, Instance = 0;
    EXPECT_EQ(MftClusterToRecord(Fs, VcnToLcn(Data, c.Vcn), c.Offset, Record, Instance, false), 0) << c.Vcn;
    EXPECT_EQ(Record, B == 512 ? c.Record512 : c.Record4096) << c.Vcn;
    EXPECT_EQ(Instance, 1);  // as the formatter numbers $MFT's $DATA
  }
  EXPECT_TRUE(Reports.ProgressTexts.empty());
}

TEST_P(NtfsClusterOwner, TheClusterMapAnswersWithoutAScan) {
  OpenWithBigFile();
  const int32_t Free = FreeCluster();
  Fs->MftClusterMap = NewObject<TExtentMap>();
  ASSERT_NE(Fs->MftClusterMap, nullptr);
  TExtentMap& Map = *Fs->MftClusterMap;
  ASSERT_GE(Map.Insert(BigLcn, 2, BigFileRecord), 0);
  ASSERT_GE(Map.Insert(Free, 1, BigFileRecord + 1), 0);  // a record that does not map it
  ASSERT_GE(Map.Insert(Free + 2, 1, 0), 0);              // no record
  struct TCase {
    int32_t Lcn, Owner, Instance;
  };
  const TCase Cases[] = {
      {BigLcn + 1, BigFileRecord, BigInstance},
      {Free, -1, -1},
      {Free + 2, -1, -1},
      {Free + 5, -1, -1},    // in no entry
      {BigLcn + 2, -1, -1},  // nor is this one
  };
  for (const TCase& c : Cases) {
    int32_t Record = 0, Instance = 0;
    EXPECT_EQ(MftClusterToRecord(Fs, c.Lcn, 0, Record, Instance, true), c.Owner) << c.Lcn;
    EXPECT_EQ(Record, c.Owner) << c.Lcn;
    EXPECT_EQ(Instance, c.Instance) << c.Lcn;
  }
  EXPECT_TRUE(Reports.ProgressTexts.empty());
  // A map that ran full may miss an owner: the scan is asked then.
  for (int32_t s = 0x100000; Map.Count < ExtentMapCapacity; s++) ASSERT_GE(Map.Insert(s, 1, 5), 0);
  int32_t Record = 0, Instance = 0;
  EXPECT_EQ(MftClusterToRecord(Fs, BigLcn + 1, 0, Record, Instance, true), BigFileRecord);
  EXPECT_TRUE(Reports.ProgressTexts.empty());
  EXPECT_EQ(MftClusterToRecord(Fs, BigLcn + 2, 0, Record, Instance, true), BigFileRecord);
  EXPECT_EQ(Instance, BigInstance);
  EXPECT_FALSE(Reports.ProgressTexts.empty());
}

TEST_P(NtfsClusterOwner, ARecordInUseWinsOverAFreeCopyAndEscStopsTheScan) {
  // A copy of /big.bin's record in the free record 20, as a deleted file's record is; the
  // records change through the disk, so that its cache sees them.
  OpenWithBigFile();
  const uint32_t R = Fs->BytesPerMftRecord, At20 = RecordByte(20), AtBig = RecordByte(BigFileRecord);
  std::vector<uint8_t> Copy(R);
  ASSERT_EQ(ReadSectors(*Disk, 0, AtBig, Copy.data(), R), 0u);
  Copy[0x16] &= 0xFE;
  ASSERT_EQ(WriteSectors(*Disk, 0, At20, Copy.data(), R), 0u);
  int32_t Record = 0, Instance = 0;
  EXPECT_EQ(MftClusterToRecord(Fs, BigLcn, 0, Record, Instance, true), BigFileRecord);
  EXPECT_EQ(Record, BigFileRecord);
  ASSERT_EQ(WriteSectors(*Disk, 0, AtBig + 0x16, &Copy[0x16], 1), 0u);  // now neither is in use: the first answers
  EXPECT_EQ(MftClusterToRecord(Fs, BigLcn, 0, Record, Instance, true), 20);
  EXPECT_EQ(Record, 20);
  EXPECT_EQ(Instance, BigInstance);

  // The scan shows progress every 64 records; Esc at the second check (before record 64)
  // abandons it, the answer of record 20 too.
  const int32_t Count = int32_t(Fs->MftRecordCount), Free = FreeCluster();
  ASSERT_GT(Count, 64);
  TBreakingReports Breaking;
  Breaking.EscAt = 2;
  Disk->Reports = &Breaking;
  EXPECT_EQ(MftClusterToRecord(Fs, BigLcn, 0, Record, Instance, true), -1);
  EXPECT_EQ(Record, -1);
  EXPECT_EQ(Breaking.Checks, 2);
  EXPECT_EQ(Breaking.ProgressTexts,
            (std::vector<std::string>{ScanLine(0, 0), ScanLine(64, 64 * 100 / Count), "(end)"}));
  // A free cluster has every record read.
  Breaking.EscAt = 0;
  Breaking.ProgressTexts.clear();
  EXPECT_EQ(MftClusterToRecord(Fs, Free, 0, Record, Instance, true), -1);
  EXPECT_EQ(Record, -1);
  EXPECT_EQ(Breaking.Checks, 2 + (Count + 63) / 64);
  // Without the scan flag nothing is read.
  EXPECT_EQ(MftClusterToRecord(Fs, BigLcn, 0, Record, Instance, false), -1);
  EXPECT_EQ(Breaking.Checks, 2 + (Count + 63) / 64);
  Disk->Reports = &Reports;
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsClusterOwner, ::testing::Values(512u, 4096u));

}  // namespace

// The layout worked out for a scan candidate from what the scan learnt of it.
#include "app/fat_candidate_geometry.h"

#include <gtest/gtest.h>

#include "app/dialogs/fat_params.h"
#include "disk/disk.h"
#include "partitions/scan/fat_scan.h"

namespace {

TFatCandidate Candidate(int32_t Spc, int64_t DataStart) {
  TFatCandidate C{};
  C.SectorsPerCluster = Spc;
  C.DataStart = DataStart;
  C.RootAreaStart = C.RootCluster = C.FatStart = C.BootSector = -1;
  C.Votes = 1;
  return C;
}

class FatCandidateGeometryTest : public ::testing::Test {
 protected:
  TDisk Disk{};
  void SetUp() override {
    Disk.Geometry.BytesPerSector = 512;
    Disk.Geometry.SectorsPerTrack = 63;
    Disk.Geometry.TotalSectors = 262144;
  }
};

TEST_F(FatCandidateGeometryTest, AFat32WithBothCopiesFoundSplitsTheirSpace) {
  TFatCandidate C = Candidate(1, 32 + 2 * 1000);
  C.FatStart = 32;
  C.Fat1Found = C.Fat2Found = 1;
  C.BootSector = 0;
  C.RootCluster = 2;
  C.FsType = fstFat32;
  C.Evaluated = 1;
  const TFatGeometry G = FatGeometryFromCandidate(Disk, C);
  EXPECT_EQ(G.FatType, ftFat32);
  EXPECT_EQ(G.SectorsPerFat, 1000u);
  EXPECT_EQ(G.FatCount, 2);
  EXPECT_EQ(G.ReservedSectors, 32);
  EXPECT_EQ(G.RootEntries, 0);
  EXPECT_EQ(G.FatCopyOption, fcDetectFat);
}

TEST_F(FatCandidateGeometryTest, AFat16WithoutFatOrRootGetsADefaultRootArea) {
  TFatCandidate C = Candidate(4, 2164);
  C.FsType = fstFat16;
  C.Evaluated = 1;
  const TFatGeometry G = FatGeometryFromCandidate(Disk, C);
  EXPECT_EQ(G.FatType, ftFat16);
  EXPECT_EQ(G.RootEntries, 512);
  // The data start is kept whatever the estimate: boot, FATs and root area end at it.
  const uint32_t Root = G.RootEntries * 32 / 512;
  EXPECT_EQ(G.StartSector + G.ReservedSectors + G.FatCount * G.SectorsPerFat + Root, 2164u);
  EXPECT_EQ(G.StartSector % 63, 0u);
}

TEST_F(FatCandidateGeometryTest, TheDataAreaEndsWhereTheFatCanAddressIt) {
  // The layout the scan finds for a FAT16 volume whose boot sector is gone.
  TFatCandidate C = Candidate(4, 2164);
  C.FsType = fstFat16;
  C.Evaluated = 1;
  C.RootAreaStart = 2132;
  C.FatStart = 2052;
  C.Fat1Found = C.Fat2Found = 1;
  const TFatGeometry G = FatGeometryFromCandidate(Disk, C);
  EXPECT_EQ(G.SectorsPerFat, 40u);
  EXPECT_EQ(G.StartSector, 2016u);
  EXPECT_EQ(G.ReservedSectors, 36);
  EXPECT_EQ(G.TotalSectors, 36u + 80u + 32u + (40u * 256u - 2u) * 4u);
}

}  // namespace

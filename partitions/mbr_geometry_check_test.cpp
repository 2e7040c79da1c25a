// The questions after opening a disk: which disagreements are offered, which are taken at once,
// and what an answer changes. The questions are answered from the recorder's table.
#include <gtest/gtest.h>

#include "disk/disk_testing.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "platform/text/messages.h"

namespace {

class MbrGeometryCheck : public disktest::TFakeDiskTest<100> {
 protected:
  TPartitionInfo* Partitions = nullptr;

  void SetUp() override {
    TFakeDiskTest::SetUp();
    Partitions = AllocPartitionInfo(*Disk, psPresent);
    ASSERT_NE(Partitions, nullptr);
  }
  void TearDown() override {
    FreePartitionInfo(Partitions);
    TFakeDiskTest::TearDown();
  }
  void Set(TDiskGeometry& G, uint32_t Cylinders, uint16_t Heads, uint16_t Sectors, uint32_t Total) {
    G.Cylinders = Cylinders;
    G.Heads = Heads;
    G.SectorsPerTrack = Sectors;
    G.TotalSectors = Total;
  }
};

// Nothing to ask: the disk keeps its geometry, or takes the MBR's at once.
TEST_F(MbrGeometryCheck, WhatIsNotAskedIsKeptOrTakenAtOnce) {
  struct TCase {
    const char* Name;
    uint16_t Heads, Sectors;        // the disk's, over 100 sectors
    uint16_t MbrHeads, MbrSectors;  // implied size 100
    uint16_t WantHeads, WantSectors;
    uint32_t WantCylinders;
  };
  const TCase Cases[] = {
      {"no MBR geometry", 16, 63, 0, 0, 16, 63, 7},
      {"no MBR sectors per track", 16, 63, 255, 0, 16, 63, 7},
      {"the same geometry", 255, 63, 255, 63, 255, 63, 7},
      {"more heads on the disk, MBR heads not a multiple of 16", 128, 63, 63, 32, 128, 63, 7},
      {"one head on the disk", 1, 63, 4, 5, 4, 5, 5},
      {"one sector per track on the disk", 2, 1, 4, 5, 4, 5, 5},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Set(Disk->Geometry, 7, Case.Heads, Case.Sectors, 100);
    Set(Partitions->MbrGeometry, 1, Case.MbrHeads, Case.MbrSectors, 100);
    CheckGeometryAgainstMbr(*Partitions);
    EXPECT_TRUE(Reports.Questions.empty());
    EXPECT_EQ(Disk->Geometry.Heads, Case.WantHeads);
    EXPECT_EQ(Disk->Geometry.SectorsPerTrack, Case.WantSectors);
    EXPECT_EQ(Disk->Geometry.Cylinders, Case.WantCylinders);
    EXPECT_EQ(Disk->Geometry.TotalSectors, 100u);
  }
}

// A larger implied size is offered with No as the default; Yes takes it and the cylinders follow.
TEST_F(MbrGeometryCheck, TheLargerSizeIsTakenOnlyWithYes) {
  EXPECT_EQ(QuestionEntry(qnLargerDiskSize).Default, anNo);
  for (const bool Yes : {false, true}) {
    SCOPED_TRACE(Yes ? "Yes" : "the default");
    Set(Disk->Geometry, 1, 10, 10, 100);
    Set(Partitions->MbrGeometry, 0, 0, 0, 250);
    Reports.Questions.clear();
    Reports.Answers[qnLargerDiskSize] = Yes ? anYes : QuestionEntry(qnLargerDiskSize).Default;
    CheckGeometryAgainstMbr(*Partitions);
    EXPECT_EQ(Reports.Questions, std::vector<TQuestion>{qnLargerDiskSize});
    EXPECT_EQ(Disk->Geometry.TotalSectors, Yes ? 250u : 100u);
    EXPECT_EQ(Disk->Geometry.Cylinders, Yes ? 2u : 1u);
  }
}

// The MBR geometry question: its default (Yes) takes heads and sectors per track, and the
// cylinders are counted again from the size; No keeps the disk's.
TEST_F(MbrGeometryCheck, TheMbrGeometryIsTakenWithYes) {
  EXPECT_EQ(QuestionEntry(qnMbrGeometry).Default, anYes);
  Set(Disk->Geometry, 3, 16, 2, 100);
  Set(Partitions->MbrGeometry, 1, 32, 3, 96);
  Reports.Answers[qnMbrGeometry] = anNo;
  CheckGeometryAgainstMbr(*Partitions);
  EXPECT_EQ(Disk->Geometry.Heads, 16);
  Reports.Answers[qnMbrGeometry] = QuestionEntry(qnMbrGeometry).Default;
  CheckGeometryAgainstMbr(*Partitions);
  EXPECT_EQ(Reports.Questions, (std::vector<TQuestion>{qnMbrGeometry, qnMbrGeometry}));
  EXPECT_EQ(Disk->Geometry.Heads, 32);
  EXPECT_EQ(Disk->Geometry.SectorsPerTrack, 3);
  EXPECT_EQ(Disk->Geometry.Cylinders, 1u);
}

}  // namespace

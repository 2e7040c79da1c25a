#include "partitions/scan/ntfs_best_fragment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "partitions/scan/ntfs_scan_testing.h"
#include "fs/ntfs/ntfs_volume.h"

namespace {

using namespace disktest;

class NtfsCandidateLayout : public TDiskTest {};

// wiped.img's NTFS volume (fsstat of the undamaged image: $MFT at cluster 4, its mirror at
// 5119, 4 KiB clusters, 1 KiB records) opened from the scan's candidate alone.
TEST_F(NtfsCandidateLayout, CandidateGivesTheMftAndMirrorClusters) {
  auto Device = ntfsscantest::LoadFixtureImage("wiped.img");
  if (Device == nullptr) GTEST_SKIP() << "wiped.img is not built";
  const uint32_t Total = uint32_t(Device->Sectors.size() / 512);
  TDisk* Disk = OpenOn(*Device, FakeSpec(Total));
  ASSERT_NE(Disk, nullptr);
  TNtfsScanState State{};
  ASSERT_TRUE(PrepareNtfsScan(State, *Disk));
  SetNtfsScanRange(State, 0, Disk->Geometry.TotalSectors - 1);
  while (NtfsScanStep(State)) {}
  ASSERT_GE(State.CandidateCount, 1);
  TNtfsBootParams Params;
  NtfsParamsFromCandidate(State, 0, Params);
  EXPECT_EQ(Params.StartSector, 147456u);
  EXPECT_EQ(Params.SectorsPerCluster, 8);
  EXPECT_EQ(Params.BytesPerMftRecord, 1024u);
  EXPECT_EQ(Params.MftCluster, 4u);
  EXPECT_EQ(Params.MftMirrCluster, 5119u);
  TNtfsFs* Fs = OpenNtfsFs(*Disk, Params, false);
  EXPECT_NE(Fs, nullptr);
  CloseNtfsFs(Fs);

  // Without a start the layout opens with no MFT: one-sector clusters over the whole disk.
  State.Candidates[0].StartSector = -1;
  NtfsParamsFromCandidate(State, 0, Params);
  EXPECT_EQ(Params.SectorsPerCluster, 1);
  EXPECT_EQ(Params.TotalSectors, Disk->Geometry.TotalSectors);
  EXPECT_EQ(Params.MftCluster, 0u);
  FreeNtfsScanState(State);
  FreeDisk(Disk);
}

}  // namespace

// The NTFS scan reads the blocks of its passes through the sieve: what it finds does not depend
// on what the sieve remembered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "partitions/scan/ntfs_scan.h"
#include "partitions/scan/ntfs_scan_testing.h"

namespace {

// How a scan reads: a device that reads ahead freely (an image file), a drive that reads what
// it is asked, and a drive whose scan forgets after every block what it learnt.
enum class TNtfsReading { ImageFile, Drive, BlockByBlock };

struct TNtfsOutcome {
  std::vector<std::string> Candidates;
  std::vector<std::string> Fragments;  // start sector, first MFT number, records
  int32_t IndxCount;
  size_t SectorsRead;
  bool operator==(const TNtfsOutcome& Other) const {
    return Candidates == Other.Candidates && Fragments == Other.Fragments && IndxCount == Other.IndxCount;
  }
};

class NtfsScanReads : public disktest::TDiskTest {
 protected:
  TNtfsOutcome Scan(disktest::TFakeDevice& Device, TNtfsReading Reading) {
    Device.FreeReadAhead = Reading == TNtfsReading::ImageFile;
    Device.Calls.clear();
    TDisk* Disk = OpenOn(Device, disktest::FakeSpec(uint32_t(Device.Sectors.size() / 512)));
    EXPECT_NE(Disk, nullptr);
    TNtfsOutcome Outcome{};
    if (Disk == nullptr) return Outcome;
    TNtfsScanState State{};
    EXPECT_TRUE(PrepareNtfsScan(State, *Disk));
    SetNtfsScanRange(State, 0, Disk->Geometry.TotalSectors - 1);
    for (int i = 0; i < 1000000 && NtfsScanStep(State); i++) {
      if (Reading == TNtfsReading::BlockByBlock) {
        DisposeScanSieve(State.Sieve);
        State.Sieve = nullptr;
      }
    }
    EXPECT_TRUE(IsNtfsScanComplete(State));
    for (int32_t i = 0; i < State.CandidateCount; i++) {
      const TNtfsCandidate& C = State.Candidates[i];
      Outcome.Candidates.push_back(std::string(reinterpret_cast<const char*>(&C), sizeof C));
    }
    for (int32_t i = 0; i < State.Fragments->Count; i++) {
      const TMftFragment& F = State.Fragments->Items[i];
      Outcome.Fragments.push_back(std::to_string(F.StartSector) + " " + std::to_string(F.FirstMft) + " " +
                                  std::to_string(F.Count));
    }
    Outcome.IndxCount = State.IndxCount;
    for (const disktest::TFakeCall& Call : Device.Calls) Outcome.SectorsRead += Call.Count;
    FreeNtfsScanState(State);
    FreeDisk(Disk);
    return Outcome;
  }
};

TEST_F(NtfsScanReads, WhatIsLearntOfReadSectorsChangesNoFinding) {
  auto Device = ntfsscantest::LoadFixtureImage("wiped.img");
  if (Device == nullptr) GTEST_SKIP() << "wiped.img is not built";
  const TNtfsOutcome Alone = Scan(*Device, TNtfsReading::BlockByBlock);
  ASSERT_FALSE(Alone.Candidates.empty());
  ASSERT_FALSE(Alone.Fragments.empty());
  const TNtfsOutcome Drive = Scan(*Device, TNtfsReading::Drive);
  EXPECT_EQ(Drive, Alone);
  const TNtfsOutcome Image = Scan(*Device, TNtfsReading::ImageFile);
  EXPECT_EQ(Image, Alone);
  // The last pass's blocks lie half over blocks read before: remembered, they are not read again.
  const size_t Disk = Device->Sectors.size() / 512;
  EXPECT_GT(Alone.SectorsRead, Disk * 3 / 2);
  EXPECT_LT(Drive.SectorsRead, Disk * 5 / 4);
  EXPECT_LT(Image.SectorsRead, Disk * 5 / 4);
}

}  // namespace

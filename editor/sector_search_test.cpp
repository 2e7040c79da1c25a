#include "editor/sector_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/fat/fat_plausible.h"

namespace {

using disktest::TDiskTest;
using disktest::TFakeDevice;

void Put16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}

void PutSignature(uint8_t* Sector) { Put16(Sector + 510, 0xAA55); }

// A table with one used entry starting at CHS sector 1; Active sets its boot indicator.
void PutTable(uint8_t* Sector, bool Active) {
  uint8_t* Entry = Sector + 446;
  Entry[0] = Active ? 0x80 : 0x00;
  Entry[1] = 1;
  Entry[2] = 1;
  Entry[4] = 0x06;
  Entry[8] = 63;
  Entry[12] = 100;
  PutSignature(Sector);
}

void PutBootShape(uint8_t* Sector, uint16_t BytesPerSector) {
  Sector[0] = 0xEB;
  Put16(Sector + 11, BytesPerSector);
  Sector[13] = 8;
  PutSignature(Sector);
}

// A record of Sectors sectors with its update sequence at 30h; Torn breaks the first sector's
// check word.
void PutRecord(uint8_t* At, const char* Signature, uint32_t Sectors, bool Torn) {
  std::memcpy(At, Signature, 4);
  Put16(At + 4, 0x30);
  Put16(At + 6, uint16_t(Sectors + 1));
  Put16(At + 0x30, 0x1234);
  for (uint32_t I = 0; I < Sectors; ++I) Put16(At + I * 512 + 510, 0x1234);
  if (Torn) Put16(At + 510, 0x4321);
}

// A folder entry: a file with data, or one the folder test cannot accept (a cluster above
// 0FFFFFFFh).
void PutEntry(uint8_t* Entry, bool Valid) {
  std::memcpy(Entry, "FILE    TXT", 11);
  Entry[11] = 0x20;
  Put16(Entry + 26, 5);
  Put16(Entry + 28, 100);
  if (!Valid) Put16(Entry + 20, 0xF000);
}

class SectorSearch : public TDiskTest {
 protected:
  TFakeDevice Device{600};
  TDisk* Disk = nullptr;

  void SetUp() override { std::memset(Device.Sectors.data(), 0, Device.Sectors.size()); }
  void TearDown() override {
    if (Disk != nullptr) FreeDisk(Disk);
    TDiskTest::TearDown();
  }
  TDisk& Open() {
    Disk = OpenOn(Device, disktest::FakeSpec(600));
    return *Disk;
  }
};

TEST_F(SectorSearch, BootKindsStepThroughTheirSectorsAndNeverReturnTheStart) {
  PutTable(Device.At(0), true);   // an MBR: its entry is active
  PutTable(Device.At(5), false);  // an extended table
  PutBootShape(Device.At(9), 512);
  PutBootShape(Device.At(14), 1024);  // the shape of another sector size: a signature only
  PutSignature(Device.At(20));
  TDisk& D = Open();
  struct {
    int32_t Kind;
    uint32_t Start;
    int64_t Found;
  } const Cases[] = {
      {kSearchBootSignature, 0, 5},   {kSearchBootSignature, 5, 9},   {kSearchBootSignature, 9, 14},
      {kSearchBootSignature, 14, 20}, {kSearchBootSignature, 20, -1}, {kSearchPartTable, 0, 5},
      {kSearchPartTable, 5, -1},      {kSearchBootSector, 0, 9},      {kSearchBootSector, 9, -1},
  };
  for (const auto& C : Cases) {
    TSearchEnd End = seFound;
    EXPECT_EQ(FindNextBootSector(C.Kind, D, C.Start, End), C.Found) << C.Kind << " from " << C.Start;
    EXPECT_EQ(End, C.Found >= 0 ? seFound : seCompleted);
  }
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
}

TEST(SectorSearchLarge, SignatureIsTestedAtByte510OfLargeSectors) {
  TDiskTest::SetUpTestSuite();
  disktest::TReportRecorder Reports;
  TFakeDevice Device(40, 4096);
  std::memset(Device.Sectors.data(), 0, Device.Sectors.size());
  Put16(Device.At(3) + 4094, 0xAA55);  // the last two bytes: not the signature
  Put16(Device.At(7) + 510, 0xAA55);
  TDisk* Disk = OpenDisk(disktest::FakeSpec(40, 4096), TDiskSettings{}, Reports, &Device);
  ASSERT_NE(Disk, nullptr);
  TSearchEnd End = seCompleted;
  EXPECT_EQ(FindNextBootSector(kSearchBootSignature, *Disk, 0, End), 7);
  FreeDisk(Disk);
}

TEST_F(SectorSearch, RecordSearchSkipsATornCandidateAndReadsBehindAChunkEnd) {
  PutRecord(Device.At(10), "FILE", 2, true);
  PutRecord(Device.At(11), "FILE", 2, false);  // begins inside the torn one
  // The record chunk is 64 KiB: searched from 11, its last sector is 139, so this record is
  // tested against the sectors read behind the chunk.
  PutRecord(Device.At(139), "FILE", 8, false);
  PutRecord(Device.At(300), "INDX", 8, false);
  Settings.Buffer = 4096;
  TDisk& D = Open();
  TSearchEnd End = seCompleted;
  EXPECT_EQ(FindNextRecordSector(false, D, 0, End), 11);
  EXPECT_EQ(FindNextRecordSector(false, D, 11, End), 139);
  EXPECT_EQ(FindNextRecordSector(false, D, 139, End), -1);
  EXPECT_EQ(End, seCompleted);
  EXPECT_EQ(FindNextRecordSector(true, D, 0, End), 300);
  EXPECT_EQ(End, seFound);
}

TEST_F(SectorSearch, FolderSectorsAllowFewerThanAQuarterInvalid) {
  for (int I = 0; I < 16; ++I) {
    PutEntry(Device.At(30) + I * 32, I >= 3);  // 3 invalid: a folder sector
    PutEntry(Device.At(40) + I * 32, I >= 4);  // 4 invalid: not one
    PutEntry(Device.At(50) + I * 32, I >= 4);  // 4 invalid behind dot and dot-dot: one
  }
  std::memcpy(Device.At(50), ".          ", 11);
  Device.At(50)[11] = 0x10;
  std::memcpy(Device.At(50) + 32, "..         ", 11);
  Device.At(50)[32 + 11] = 0x10;
  TDisk& D = Open();
  uint32_t Position = 7;
  TSearchEnd End = seCompleted;
  EXPECT_EQ(FindNextFatSector(kSearchFatDir, D, 0, Position, End), 30);
  EXPECT_EQ(Position, 0u);
  EXPECT_EQ(FindNextFatSector(kSearchFatDir, D, 30, Position, End), 50);
}

// A FAT16 table sector of one long chain: sector Index of its FAT.
void PutFat16Chain(uint8_t* Sector, uint32_t Index) {
  for (uint32_t J = 0; J < 256; ++J) Put16(Sector + 2 * J, J == 255 ? 0xFFFF : uint16_t(Index * 256 + J + 1));
}

TEST_F(SectorSearch, TableSectorsReportTheirPlaceAndNeverOneBeforeTheDisk) {
  PutFat16Chain(Device.At(2), 10);  // its FAT would start 8 sectors before sector 0
  PutFat16Chain(Device.At(50), 10);
  TDisk& D = Open();
  uint32_t Position = 0;
  TSearchEnd End = seCompleted;
  EXPECT_EQ(FindNextFatSector(kSearchFat16Table, D, 0, Position, End), 50);
  EXPECT_EQ(Position, 10u);
}

// A table sector of zeros with Links links to the next entry of place Index, each followed by
// an end of chain: the table tests want 4 of them for FAT16 and 6 for FAT32.
void PutSparseTable(uint8_t* Sector, bool Fat32, uint32_t Index, uint32_t Links) {
  std::memset(Sector, 0, 512);
  const uint32_t n = Fat32 ? 128 : 256;
  for (uint32_t K = 0; K < Links; ++K) {
    const uint32_t J = 10 + 5 * K;
    const uint32_t Link = Index * n + J + 1;
    if (Fat32) {
      Put16(Sector + 4 * J, uint16_t(Link));
      Put16(Sector + 4 * J + 2, uint16_t(Link >> 16));
      Put16(Sector + 4 * (J + 1), 0xFFFF);
      Put16(Sector + 4 * (J + 1) + 2, 0x0FFF);
    } else {
      Put16(Sector + 2 * J, uint16_t(Link));
      Put16(Sector + 2 * (J + 1), 0xFFFF);
    }
  }
}

TEST_F(SectorSearch, TableSearchesFindWhatTheTableTestsAccept) {
  // Random sectors, a few of them sparse table sectors with just too few or just enough links.
  Device.Sectors = disktest::RandomBytes(Device.Sectors.size(), 3);
  struct {
    uint32_t Sector;
    bool Fat32;
    uint32_t Links;
  } const Planted[] = {{40, false, 3}, {41, false, 4}, {90, true, 5}, {91, true, 6}, {300, false, 12}, {301, true, 20}};
  for (const auto& P : Planted) PutSparseTable(Device.At(P.Sector), P.Fat32, 0, P.Links);
  PutFat16Chain(Device.At(500), 3);
  TDisk& D = Open();
  for (const bool Fat32 : {false, true}) {
    std::vector<int64_t> Want, Got;
    for (uint32_t S = 1; S < 600; ++S) {
      uint32_t Index = 0;
      const bool Table =
          Fat32 ? IsFat32TableSector(512, Device.At(S), Index) : IsFat16TableSector(512, Device.At(S), Index);
      if (Table && Index <= S) Want.push_back(S);
    }
    uint32_t Start = 0, Position = 0;
    TSearchEnd End = seCompleted;
    for (int64_t Hit;
         (Hit = FindNextFatSector(Fat32 ? kSearchFat32Table : kSearchFat16Table, D, Start, Position, End)) >= 0;) {
      Got.push_back(Hit);
      Start = uint32_t(Hit);
    }
    EXPECT_EQ(End, seCompleted);
    EXPECT_EQ(Got, Want) << Fat32;
    const std::vector<int64_t> Expected = Fat32 ? std::vector<int64_t>{91, 301} : std::vector<int64_t>{41, 300, 500};
    EXPECT_EQ(Got, Expected) << Fat32;
  }
}

TEST_F(SectorSearch, BreakEndsWithoutAHit) {
  PutSignature(Device.At(9));
  TDisk& D = Open();
  Reports.BreakAnswer = 1;
  TSearchEnd End = seFound;
  EXPECT_EQ(FindNextBootSector(kSearchBootSignature, D, 0, End), -1);
  EXPECT_EQ(End, seBroken);
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");
}

}  // namespace

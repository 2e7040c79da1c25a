#include "partitions/scan/scan_sieve.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/disk_testing.h"

namespace {

constexpr uint32_t kSectors = 6000;

class ScanSieve : public disktest::TFakeDiskTest<kSectors> {
 protected:
  TScanSieve* Sieve = nullptr;
  void TearDown() override {
    DisposeScanSieve(Sieve);
    TFakeDiskTest::TearDown();
  }
};

// A sector is passed over when its first byte is even, walked over when it is 1 mod 4.
TSectorKind ByFirstByte(const uint8_t* Sector, uint32_t) {
  return Sector[0] % 2 == 0 ? skPassed : Sector[0] % 4 == 1 ? skWithin : skUnknown;
}

TEST_F(ScanSieve, KeepsKindsInsideItsRangeUntilTheDiskIsWritten) {
  Sieve = MakeScanSieve(*Disk, 100, 9999);  // cut to the disk
  ASSERT_NE(Sieve, nullptr);
  EXPECT_EQ(Sieve->Count, kSectors - 100);
  NoteSectorKind(*Sieve, *Disk, 100, skPassed);
  NoteSectorKind(*Sieve, *Disk, kSectors - 1, skWithin);
  NoteSectorKind(*Sieve, *Disk, 99, skPassed);  // outside: not kept
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, 100), skPassed);
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, kSectors - 1), skWithin);
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, 101), skUnknown);
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, 99), skUnknown);
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, kSectors), skUnknown);
  // What a write may have changed is known no more.
  const std::vector<uint8_t> Bytes(512, 0);
  ASSERT_TRUE(WriteSector(*Disk, 3000, Bytes.data()));
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, 100), skUnknown);
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, kSectors - 1), skUnknown);
}

TEST_F(ScanSieve, SkipsPassedSectorsOverWordEnds) {
  Sieve = MakeScanSieve(*Disk, 100, 399);
  ASSERT_NE(Sieve, nullptr);
  for (uint32_t s = 100; s < 400; s++)
    if (s != 290) NoteSectorKind(*Sieve, *Disk, s, skPassed);
  NoteSectorKind(*Sieve, *Disk, 290, skWithin);
  struct {
    uint64_t First, End, Want;
  } const Cases[] = {
      {100, 290, 290},                   // all passed: the end
      {100, 300, 290},                   // a sector walked over is not passed over
      {291, 400, 400}, {291, 450, 400},  // past the sieve nothing is known
      {90, 300, 90},   {420, 450, 420}, {163, 164, 164},
  };
  for (const auto& C : Cases) EXPECT_EQ(SkipPassedSectors(*Sieve, *Disk, C.First, C.End), C.Want) << C.First;
}

TEST_F(ScanSieve, ReadsOnlyFromAnImageFile) {
  Sieve = MakeScanSieve(*Disk, 0, kSectors - 1);
  ASSERT_NE(Sieve, nullptr);
  // A drive reads only what the scan asks for.
  ReadSieveAhead(*Sieve, *Disk, 10, 64, ByFirstByte);
  EXPECT_EQ(Device.Reads(), 0u);
  EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, 10), skUnknown);
}

// A disk of 3 x kSieveStretchesPerCall + 2 stretches.
constexpr uint32_t kStretch = kSieveStretchBytes / 512;
constexpr uint32_t kStretches = 3 * kSieveStretchesPerCall + 2;

class ScanSieveLong : public disktest::TFakeDiskTest<kStretches * kStretch> {
 protected:
  TScanSieve* Sieve = nullptr;
  void TearDown() override {
    DisposeScanSieve(Sieve);
    TFakeDiskTest::TearDown();
  }
  // The stretches the device was asked for, in order.
  std::vector<uint32_t> StretchesRead() const {
    std::vector<uint32_t> Read;
    for (const disktest::TFakeCall& Call : Device.Calls) {
      EXPECT_EQ(Call.Sector % kStretch, 0u);
      EXPECT_EQ(Call.Count, kStretch);
      Read.push_back(Call.Sector / kStretch);
    }
    return Read;
  }
};

TEST_F(ScanSieveLong, ReadsTheRangeInOrderWhereverTheBlocksAreAndEachStretchOnce) {
  Device.FreeReadAhead = true;
  Sieve = MakeScanSieve(*Disk, 0, kStretches * kStretch - 1);
  ASSERT_NE(Sieve, nullptr);
  const uint32_t N = kSieveStretchesPerCall;
  // A block far ahead: the first stretches in order, then its own.
  const uint32_t Far = kStretches - 3;
  ReadSieveAhead(*Sieve, *Disk, uint64_t(Far) * kStretch + 5, 64, ByFirstByte);
  std::vector<uint32_t> Want;
  for (uint32_t k = 0; k < N; k++) Want.push_back(k);
  Want.push_back(Far);
  EXPECT_EQ(StretchesRead(), Want);
  // A block behind the run reads nothing of its own; the run goes on.
  ReadSieveAhead(*Sieve, *Disk, 0, 64, ByFirstByte);
  for (uint32_t k = N; k < 2 * N; k++) Want.push_back(k);
  EXPECT_EQ(StretchesRead(), Want);
  // A block over two stretches' border; the run passes over the stretch read already.
  ReadSieveAhead(*Sieve, *Disk, uint64_t(2 * N + 1) * kStretch - 10, 64, ByFirstByte);
  ReadSieveAhead(*Sieve, *Disk, 0, 64, ByFirstByte);
  ReadSieveAhead(*Sieve, *Disk, 0, 64, ByFirstByte);
  for (uint32_t k = 2 * N; k < kStretches; k++)
    if (k != Far) Want.push_back(k);
  EXPECT_EQ(StretchesRead(), Want);
  for (uint32_t s : {0u, 5u, kStretch - 1, kStretch + 7, Far * kStretch + 3, kStretches * kStretch - 1})
    EXPECT_EQ(SieveSectorKind(*Sieve, *Disk, s), ByFirstByte(Device.At(s), 512)) << s;
}

TEST_F(ScanSieve, AStretchThatFailsTeachesNothing) {
  Device.FreeReadAhead = true;
  Device.Faults[20] = disktest::TFakeFault{};
  Sieve = MakeScanSieve(*Disk, 0, kSectors - 1);
  ASSERT_NE(Sieve, nullptr);
  ReadSieveAhead(*Sieve, *Disk, 0, 64, ByFirstByte);
  for (uint32_t s = 0; s < 64; s++) ASSERT_EQ(SieveSectorKind(*Sieve, *Disk, s), skUnknown) << s;
}

}  // namespace

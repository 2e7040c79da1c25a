#include "editor/sector_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "disk/disk_testing.h"

namespace {

using disktest::TDiskTest;
using disktest::TFakeDevice;

class SectorFill : public TDiskTest {
 protected:
  TFakeDevice Device{100, 512, 6};
  TDisk* Disk = nullptr;
  void TearDown() override {
    if (Disk != nullptr) FreeDisk(Disk);
    TDiskTest::TearDown();
  }
};

TEST_F(SectorFill, PatternRunsOnAcrossSectorsOrStartsEachSectorAgain) {
  Settings.Buffer = 4096;  // chunks of 8 sectors: the range below takes two of them
  Disk = OpenOn(Device, disktest::FakeSpec(100));
  const uint8_t Pattern[] = {1, 2, 3};
  for (const bool Aligned : {false, true}) {
    const std::vector<uint8_t> Before = Device.Sectors;
    ASSERT_EQ(FillSectors(*Disk, 10, 10, Pattern, 3, Aligned), ceDone);
    for (size_t I = 0; I < Device.Sectors.size(); ++I) {
      const bool Inside = I >= 10 * 512 && I < 20 * 512;
      const size_t Phase = Aligned ? I % 512 : I - 10 * 512;
      ASSERT_EQ(Device.Sectors[I], Inside ? Pattern[Phase % 3] : Before[I]) << Aligned << " at " << I;
    }
  }
}

TEST_F(SectorFill, RefusesARangePastTheEndAndStopsOnBreak) {
  Disk = OpenOn(Device, disktest::FakeSpec(100));
  const std::vector<uint8_t> Before = Device.Sectors;
  const uint8_t Zero = 0;
  EXPECT_EQ(FillSectors(*Disk, 95, 6, &Zero, 1, false), ceWriteFailed);
  Reports.BreakAnswer = 1;
  EXPECT_EQ(FillSectors(*Disk, 0, 50, &Zero, 1, false), ceBroken);
  EXPECT_EQ(Device.Sectors, Before);
}

// A file in memory; ReadAt fails from FailAt on.
class TMemoryFile : public TFillFile {
 public:
  std::vector<uint8_t> Bytes;
  uint64_t FailAt = UINT64_MAX;
  explicit TMemoryFile(size_t Size) : Bytes(Size) {
    for (size_t I = 0; I < Size; ++I) Bytes[I] = uint8_t(I * 7 + I / 251 + 1);
    Length = Size;
  }
  bool ReadAt(uint64_t Offset, uint8_t* Into, uint32_t Count) override {
    if (Offset + Count > FailAt || Offset + Count > Bytes.size()) return false;
    std::copy(Bytes.begin() + long(Offset), Bytes.begin() + long(Offset + Count), Into);
    return true;
  }
};

// Sectors 10.. from a file: once (a partial last sector written, padded with zeros), or
// repeated over the range, continuously or each repetition on a sector; across chunks of 8
// sectors and with a file larger than a chunk.
TEST_F(SectorFill, AFileFillsOnceOrRepeatsWithItsLastSectorKept) {
  Settings.Buffer = 4096;
  struct TCase {
    size_t FileSize;
    uint32_t Count;
    bool Repeat, Aligned;
    uint32_t Written;  // sectors changed
  };
  const TCase Cases[] = {
      {1000, 5, false, false, 2},                                // 1000 bytes: two sectors, the second one mostly zeros
      {512, 5, false, false, 1},   {1000, 10, true, false, 10},  // continuous across the 8-sector chunk
      {1000, 10, true, true, 10},                                // every repetition starts a sector: 1024 bytes each
      {5000, 20, true, false, 20},                               // a file larger than a chunk
      {5000, 20, true, true, 20},  {5000, 3, false, false, 3},   // the range is shorter than the file
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.FileSize << " " << Case.Count << " " << Case.Repeat << Case.Aligned);
    TFakeDevice Fresh{100, 512, 6};
    Disk = OpenOn(Fresh, disktest::FakeSpec(100));
    TMemoryFile File(Case.FileSize);
    const std::vector<uint8_t> Before = Fresh.Sectors;
    EXPECT_EQ(FileFillCount(Case.Count, Case.FileSize, 512, Case.Repeat), Case.Written);
    ASSERT_EQ(FillSectorsFromFile(*Disk, 10, Case.Count, File, Case.Repeat, Case.Aligned), ceDone);
    const size_t L = Case.FileSize, Period = Case.Aligned ? (L + 511) / 512 * 512 : L;
    for (size_t I = 0; I < Fresh.Sectors.size(); ++I) {
      if (I < 10 * 512 || I >= (10 + Case.Written) * 512) {
        ASSERT_EQ(Fresh.Sectors[I], Before[I]) << "outside, at " << I;
        continue;
      }
      const size_t X = I - 10 * 512, At = Case.Repeat ? X % Period : X;
      ASSERT_EQ(Fresh.Sectors[I], At < L ? File.Bytes[At] : 0) << "at " << X;
    }
    FreeDisk(Disk);
    Disk = nullptr;
  }
}

TEST_F(SectorFill, AFileThatCannotBeReadStopsTheFill) {
  Settings.Buffer = 4096;
  Disk = OpenOn(Device, disktest::FakeSpec(100));
  TMemoryFile File(20 * 512);
  File.FailAt = 10 * 512;  // the second chunk cannot be read
  const std::vector<uint8_t> Before = Device.Sectors;
  EXPECT_EQ(FillSectorsFromFile(*Disk, 0, 20, File, false, false), ceReadFailed);
  EXPECT_TRUE(std::equal(Device.Sectors.begin() + 8 * 512, Device.Sectors.end(), Before.begin() + 8 * 512));
  EXPECT_EQ(Device.Sectors[100], File.Bytes[100]);
}

}  // namespace

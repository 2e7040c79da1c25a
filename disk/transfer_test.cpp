// TransferSectors and TransferWithRetries over a device in memory: range checks, chunks,
// retries with their status-line reports, and the dispatch to the access methods.
#include "disk/disk_testing.h"
#include "platform/screen/screen.h"
#include "ui/status_line.h"

namespace {

using disktest::TFakeCall;
using disktest::TFakeData;
using disktest::TFakeFault;

class Transfers : public disktest::TFakeDiskTest<200> {
 protected:
  static std::vector<std::string> Retried(uint32_t Sector, uint32_t Retries, const char* Text) {
    std::vector<std::string> Lines;
    for (uint32_t R = 1; R <= Retries; ++R)
      Lines.push_back("Sector " + std::to_string(Sector) + " (r" + std::to_string(R) + "): " + Text);
    Lines.push_back("Sector " + std::to_string(Sector) + ": " + Text);
    return Lines;
  }
};

TEST_F(Transfers, RetriesStopAsTheirRulesSay) {
  const char* Crc = "bad CRC: invalid CRC when data checked.";
  const struct {
    const char* Name;
    int32_t Retries;
    TFakeFault Fault;
    std::vector<std::string> Status;
    uint32_t Result;
  } kCases[] = {
      // One attempt a sector: reported once, never retried.
      {"one try", 1, {deBadCrc}, Retried(7, 0, Crc), deBadCrc},
      // Zeros at the first failure equal the cleared verify buffer: the next failure with the
      // same zeros is the second match, after r1.
      {"stable zeros", 16, {deBadCrc, -1, TFakeData::Zeros}, Retried(7, 1, Crc), deBadCrc},
      // Other stable data: copied at the first failure, matched after r1 and r2.
      {"stable data", 16, {deBadCrc, -1, TFakeData::Stable}, Retried(7, 2, Crc), deBadCrc},
      // Data that changes each time: every retry is made.
      {"unstable data", 16, {deBadCrc, -1, TFakeData::Random}, Retried(7, 15, Crc), deBadCrc},
      {"unstable, 4 tries", 4, {deBadCrc, -1, TFakeData::Random}, Retried(7, 3, Crc), deBadCrc},
      // Failures another attempt cannot mend.
      {"time-out", 16, {deTimeout}, Retried(7, 0, "time out. drive did not respond"), deTimeout},
      {"not ready", 16, {deDriveNotReady}, Retried(7, 0, "drive not ready"), deDriveNotReady},
      {"DOS not ready", 16, {deDosError + 21}, Retried(7, 0, "Disk drive not ready"), deDosError + 21},
      // A flaky sector: the whole read and the first two attempts alone fail; the attempt
      // after r2 reads it.
      {"flaky",
       16,
       {deBadCrc, 3, TFakeData::Random},
       {"Sector 7 (r1): " + std::string(Crc), "Sector 7 (r2): " + std::string(Crc)},
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    cfgRetries = c.Retries;
    Device.Faults.clear();
    Device.Faults[7] = c.Fault;
    Reports.StatusTexts.clear();
    std::vector<uint8_t> Buffer(10 * 512);
    EXPECT_EQ(TransferSectors(xoRead, *Disk, 2, 10, Buffer.data()), c.Result);
    EXPECT_EQ(Reports.StatusTexts, c.Status);
    // The good sectors are there whatever happened to the bad one.
    EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.begin() + 5 * 512, Device.At(2)));
    EXPECT_TRUE(std::equal(Buffer.begin() + 6 * 512, Buffer.end(), Device.At(8)));
  }
}

TEST_F(Transfers, WithoutARecorderTheReportsGoToTheStatusLine) {
  cfgRetries = 2;
  Device.Faults[4] = {deBadCrc, -1, TFakeData::Random};
  StartVideo();
  TDiskReports* Recorder = SetDiskReports(nullptr);
  uint8_t Sector[512];
  EXPECT_EQ(TransferSectors(xoRead, *Disk, 4, 1, Sector), deBadCrc);
  SetDiskReports(Recorder);
  EXPECT_STREQ(StatusMessageText, " Sector 4: bad CRC: invalid CRC when data checked.");
  EXPECT_TRUE(StatusShown);
  ShowStatusMessage(nullptr);
  StopVideo();
}

TEST_F(Transfers, AReadGoesOnPastBadSectorsAndGivesTheLastError) {
  cfgRetries = 1;
  Device.Faults[3] = {deBadCrc};
  Device.Faults[5] = {deSectorNotFound};
  std::vector<uint8_t> Buffer(8 * 512);
  EXPECT_EQ(TransferSectors(xoRead, *Disk, 0, 8, Buffer.data()), deSectorNotFound);
  EXPECT_EQ(Reports.StatusTexts, (std::vector<std::string>{"Sector 3: bad CRC: invalid CRC when data checked.",
                                                           "Sector 5: sector ID bad or not found."}));
  // One try whole, then each sector alone.
  EXPECT_EQ(Device.Calls.size(), 9u);
}

TEST_F(Transfers, AWriteStopsAtItsFirstBadSectorAfterItsRetries) {
  cfgRetries = 3;
  Device.Faults[4] = {deWriteProtected, -1, TFakeData::Zeros, true};
  std::vector<uint8_t> Data = disktest::RandomBytes(8 * 512, 2);
  EXPECT_EQ(TransferSectors(xoWrite, *Disk, 0, 8, Data.data()), deWriteProtected);
  const char* Text = "write protect: attempted to write on write-protected diskette";
  EXPECT_EQ(Reports.StatusTexts, Retried(4, 2, Text));
  // The whole range, sectors 0..3 alone, and sector 4 three times; nothing after it.
  std::vector<TFakeCall> Want = {{xoWrite, 0, 8}};
  for (uint32_t S = 0; S < 4; ++S) Want.push_back({xoWrite, S, 1});
  for (int I = 0; I < 3; ++I) Want.push_back({xoWrite, 4, 1});
  EXPECT_EQ(Device.Calls, Want);
}

TEST_F(Transfers, RangesAreCheckedAndCutIntoChunks) {
  std::vector<uint8_t> Buffer(300 * 512, 0xCC);
  // Past the end: the part inside is transferred, the rest is zeros, and the error stays.
  EXPECT_EQ(TransferSectors(xoRead, *Disk, 190, 20, Buffer.data()), deInvalidSector);
  EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.begin() + 10 * 512, Device.At(190)));
  EXPECT_TRUE(std::all_of(Buffer.begin() + 10 * 512, Buffer.begin() + 20 * 512, [](uint8_t B) { return B == 0; }));
  EXPECT_EQ(Device.Calls, (std::vector<TFakeCall>{{xoRead, 190, 10}}));
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"Invalid sector number"});
  // Beyond the end: nothing is transferred.
  Device.Calls.clear();
  EXPECT_EQ(TransferSectors(xoWrite, *Disk, 200, 1, Buffer.data()), deInvalidSector);
  EXPECT_TRUE(Device.Calls.empty());
  // Chunks of the largest transfer.
  Disk->MaxSectors = 64;
  EXPECT_EQ(TransferSectors(xoRead, *Disk, 0, 150, Buffer.data()), 0u);
  EXPECT_EQ(Device.Calls, (std::vector<TFakeCall>{{xoRead, 0, 64}, {xoRead, 64, 64}, {xoRead, 128, 22}}));
  // A disk that can transfer nothing.
  Reports.StatusTexts.clear();
  Disk->MaxSectors = 0;
  EXPECT_EQ(TransferSectors(xoRead, *Disk, 0, 1, Buffer.data()), deInternal);
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"Internal (programm) error"});
}

TEST_F(Transfers, ARecordThatIsNoOpenDiskEndsTheProgram) {
  TDisk* Stale = new TDisk{};
  uint8_t Sector[512];
  EXPECT_EXIT(TransferSectors(xoRead, *Stale, 0, 1, Sector), ::testing::ExitedWithCode(204), "");
  delete Stale;
}

TEST(MethodTransfers, MethodsNotBuiltAnswerAsAbsent) {
  const struct {
    uint8_t Method, Operation;
    uint32_t Want;
  } kCases[] = {
      {amAta28, xoRead, deDriveNotReady},
      {amAta48, xoWrite, deDriveNotReady},
      {amAtapi, xoRead, deDriveNotReady},
      {amAtapi, xoWrite, deBadCommand},
      {amBiosChs, xoRead, deDriveNotReady},
      {amBiosExt, xoRead, deDriveNotReady},
      {amDosAbs, xoWrite, deDriveNotReady},
      {amWin9xFat32, xoRead, deDriveNotReady},
      {amMscdex, xoRead, deDriveNotReady},
      {amNone, xoRead, deInternal},
      {99, xoRead, deInternal},
  };
  TDisk* Disk = new TDisk{};
  Disk->Geometry.BytesPerSector = 512;
  uint8_t Sector[512];
  TCdToc Toc;
  for (const auto& c : kCases) {
    Disk->Method = c.Method;
    EXPECT_EQ(MethodTransfer(c.Operation, *Disk, 0, 1, Sector), c.Want) << int(c.Method);
    EXPECT_FALSE(ReadCdToc(*Disk, Toc));
  }
  delete Disk;
}

TEST(MethodTransfers, LargestTransfers) {
  DiskDosBuffer.DataSize = 0x8000;
  const struct {
    uint8_t Method;
    uint16_t Size;
    uint32_t Want;
  } kCases[] = {
      {amAta28, 512, 255 * 512},
      {amAtapi, 2048, 255 * 2048},
      {amAta48, 512, 0x40000000},
      {amImage, 2048, 0x40000000},
      {amBiosChs, 512, 0x8000},
      {amBiosExt, 512, 0x8000},
      {amDosAbs, 512, 0x8000},
      {amWin9xFat32, 512, 0x8000},
      {amMscdex, 2048, 0x8000},
      {amNone, 512, 0},
      {42, 512, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(MaxTransferBytes(c.Method, c.Size), c.Want) << int(c.Method);
  ResetDosBuffer();
}

}  // namespace

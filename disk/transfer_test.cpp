// TransferSectors and TransferWithRetries over a device in memory: range checks, chunks,
// retries with their status-line reports; and the device classes of the access methods.
#include "disk/disk_testing.h"
#include "disk/dos_buffer.h"
#include "disk/methods/image_device.h"
#include "disk/methods/memory_device.h"
#include "disk/methods/method_devices.h"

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
      {"DOS not ready", 16, {DosDiskError(21)}, Retried(7, 0, "Disk drive not ready"), DosDiskError(21)},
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
    Disk->Settings.Retries = c.Retries;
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

TEST_F(Transfers, AReadGoesOnPastBadSectorsAndGivesTheLastError) {
  Disk->Settings.Retries = 1;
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
  Disk->Settings.Retries = 3;
  Device.Faults[4] = {deSeekFailed, -1, TFakeData::Zeros, true};
  std::vector<uint8_t> Data = disktest::RandomBytes(8 * 512, 2);
  EXPECT_EQ(TransferSectors(xoWrite, *Disk, 0, 8, Data.data()), deSeekFailed);
  const char* Text = "bad seek. requested track not found";
  EXPECT_EQ(Reports.StatusTexts, Retried(4, 2, Text));
  // The whole range, sectors 0..3 alone, and sector 4 three times; nothing after it.
  std::vector<TFakeCall> Want = {{xoWrite, 0, 8}};
  for (uint32_t S = 0; S < 4; ++S) Want.push_back({xoWrite, S, 1});
  for (int I = 0; I < 3; ++I) Want.push_back({xoWrite, 4, 1});
  EXPECT_EQ(Device.Calls, Want);
}

// A write-protected disk refuses the first sector alone once, and no more is tried.
TEST_F(Transfers, WriteProtectionIsNotRetried) {
  Disk->Settings.Retries = 16;
  for (const TDiskError Error : {deWriteProtected, DosDiskError(19)}) {
    Device.Calls.clear();
    Reports.StatusTexts.clear();
    Device.Faults[4] = {Error, -1, TFakeData::Zeros, true};
    std::vector<uint8_t> Data = disktest::RandomBytes(8 * 512, 2);
    EXPECT_EQ(TransferSectors(xoWrite, *Disk, 0, 8, Data.data()), Error);
    EXPECT_EQ(Reports.StatusTexts, Retried(4, 0, DiskErrorText(Error)));
    std::vector<TFakeCall> Want = {{xoWrite, 0, 8}};
    for (uint32_t S = 0; S < 5; ++S) Want.push_back({xoWrite, S, 1});
    EXPECT_EQ(Device.Calls, Want);
  }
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

// With nothing behind them (no drive on the ports, no CD driver) the methods answer as absent
// devices; each class has its own largest transfer and media class.
TEST(MethodDevices, AbsentMethodsTheirLargestTransfersAndMediaClasses) {
  constexpr uint32_t kNotChecked = 0xFFFFFFFFu;
  DiskDosBuffer.DataSize = 0x8000;
  TBiosChsParams Chs{};
  TAtaDevice Ata28(0, false, 512), Ata48(1, true, 512);
  TAtapiDevice Atapi(2, false, 2048);
  TBiosDevice Floppy(0x00, false, Chs, 512), Hard(0x80, false, Chs, 512);
  TDosDevice DriveA(0, false, 512), DriveC(2, true, 512);
  TCdDriverDevice Cd(4, 2048);
  const struct {
    const char* Name;
    TDiskDevice& Device;
    uint32_t ReadResult, WriteResult, Largest;
    TMediaClass Media;
    bool HasToc;
  } kCases[] = {
      // No device answers on the ports here: the ATA and ATAPI commands time out.
      {"ATA 28-bit", Ata28, deTimeout, deTimeout, 255 * 512, mcHardDisk, false},
      {"ATA 48-bit", Ata48, deTimeout, deTimeout, 0x40000000, mcHardDisk, false},
      {"ATAPI", Atapi, deTimeout, deBadCommand, 255 * 2048, mcOptical, false},
      // Without a geometry no sector has a CHS address: refused before any BIOS call.
      {"BIOS floppy, CHS", Floppy, deInvalidSector, deInvalidSector, 0x8000, mcFloppy, false},
      {"BIOS hard disk, CHS", Hard, deInvalidSector, deInvalidSector, 0x8000, mcHardDisk, false},
      // The DOS methods move data through DOS, which this test has not: their transfers are
      // dos_calls_test.cpp's (kNotChecked).
      {"DOS A:", DriveA, kNotChecked, kNotChecked, 0x8000, mcFloppy, false},
      {"DOS C:, FAT32 calls", DriveC, kNotChecked, kNotChecked, 0x8000, mcHardDisk, false},
      // No DOS buffer here for the driver's data: the read cannot be made; a write is refused
      // before any call.
      {"CD-ROM driver", Cd, deInternal, deWriteProtected, 0x8000, mcOptical, false},
  };
  uint8_t Sector[2048];
  TCdToc Toc;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (c.ReadResult != kNotChecked) {
      EXPECT_EQ(c.Device.Transfer(xoRead, 0, 1, Sector), c.ReadResult);
      EXPECT_EQ(c.Device.Transfer(xoWrite, 0, 1, Sector), c.WriteResult);
    }
    EXPECT_EQ(c.Device.MaxTransferBytes(), c.Largest);
    EXPECT_EQ(c.Device.MediaClass(), c.Media);
    EXPECT_EQ(c.Device.ReadToc(Toc, QuietReports()), c.HasToc);
  }
  ResetDosBuffer();
}

// A memory device moves whole sectors within its bytes and refuses anything past them.
TEST(MethodDevices, AMemoryDeviceKeepsToItsBytes) {
  std::vector<uint8_t> Bytes = disktest::RandomBytes(4 * 512, 3);
  const std::vector<uint8_t> Before = Bytes;
  TMemoryDevice Device(Bytes.data(), Bytes.size(), 512);
  std::vector<uint8_t> Got(2 * 512);
  EXPECT_EQ(Device.Transfer(xoRead, 2, 2, Got.data()), 0u);
  EXPECT_TRUE(std::equal(Got.begin(), Got.end(), Before.begin() + 2 * 512));
  EXPECT_EQ(Device.Transfer(xoRead, 3, 2, Got.data()), deSectorNotFound);
  EXPECT_EQ(Device.Transfer(xoWrite, 0xFFFFFFFFu, 2, Got.data()), deSectorNotFound);
  EXPECT_EQ(Bytes, Before);
  EXPECT_EQ(Device.Transfer(xoWrite, 0, 1, Got.data()), 0u);
  EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + 512, Bytes.begin()));
  EXPECT_EQ(Device.MediaClass(), mcHardDisk);
}

// The factory picks the class of the described device's access method; a method it does not know
// gives none.
TEST(MethodDevices, TheDescribedMethodPicksTheClass) {
  TDeviceSpec Spec = disktest::FakeSpec(100);
  const TDiskSettings Settings;
  const struct {
    uint8_t Method;
    bool Made;
    TMediaClass Media;
  } kCases[] = {{amAta28, true, mcHardDisk},
                {amAta48, true, mcHardDisk},
                {amAtapi, true, mcOptical},
                {amNone, false, mcNone},
                {99, false, mcNone}};
  for (const auto& c : kCases) {
    Spec.Method = c.Method;
    TDiskDevice* Device = NewMethodDevice(Spec, Settings);
    EXPECT_EQ(Device != nullptr, c.Made) << int(c.Method);
    if (Device != nullptr) {
      EXPECT_EQ(Device->MediaClass(), c.Media) << int(c.Method);
    }
    delete Device;
  }
}

}  // namespace

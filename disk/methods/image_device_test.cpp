// Image files through the DOS file layer: reads against the file's bytes, the one file read
// behind a read-ahead run, DOS read and write errors, read-only images and the 4 GiB reach of
// DOS file offsets.
#include <sys/stat.h>

#include "disk/disk_testing.h"
#include "disk/methods/image_device.h"
#include "disk/methods/method_devices.h"

namespace {

using disktest::TDiskMachine;
using disktest::TFakeCall;

// Passes every transfer on to the device of the image and notes it.
class TTransferTrace : public TDiskDevice {
 public:
  std::unique_ptr<TDiskDevice> Inner;
  std::vector<TFakeCall> Calls;
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override {
    Calls.push_back({Operation, Sector, Count});
    return Inner->Transfer(Operation, Sector, Count, Buffer);
  }
  uint32_t MaxTransferBytes() const override { return Inner->MaxTransferBytes(); }
  TMediaClass MediaClass() const override { return Inner->MediaClass(); }
  bool ReadsAheadFreely() const override { return Inner->ReadsAheadFreely(); }
};

class ImageFiles : public TDiskMachine {
 protected:
  TTransferTrace Trace;
  TDisk* Disk = nullptr;
  std::vector<uint8_t> Bytes;

  void TearDown() override {
    FreeDisk(Disk);
    Trace.Inner.reset();
    TDiskMachine::TearDown();
  }

  // The disk of Spec, its image device behind the trace.
  TDisk* OpenTraced(const TDeviceSpec& Spec) {
    Trace.Inner.reset(NewMethodDevice(Spec, Settings));
    if (Trace.Inner == nullptr) return nullptr;
    return OpenDisk(Spec, Settings, Reports, &Trace);
  }

  void Open(size_t Size, bool ReadOnly = false) {
    Bytes = disktest::RandomBytes(Size, 11);
    WriteHostFile("disk.img", Bytes);
    if (ReadOnly) chmod(HostPath("disk.img").c_str(), 0444);
    TDeviceSpec Spec;
    ASSERT_TRUE(DescribeImageFile(Spec, Dos("disk.img").c_str()));
    Disk = OpenTraced(Spec);
    ASSERT_NE(Disk, nullptr);
  }

  std::vector<uint8_t> FileSectors(uint32_t First, uint32_t Count) const {
    return std::vector<uint8_t>(Bytes.begin() + First * 512, Bytes.begin() + (First + Count) * 512);
  }
};

TEST_F(ImageFiles, ReadsGiveTheFilesBytes) {
  Open(1474560);
  std::vector<uint8_t> Got(100 * 512);
  EXPECT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, FileSectors(0, 100));
  Got.resize(3 * 512);
  EXPECT_EQ(ReadSectors(*Disk, 2877, 0, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, FileSectors(2877, 3));
  EXPECT_EQ(ReadSectors(*Disk, 1000, 300, Got.data(), 1000), 0u);
  EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + 1000, Bytes.begin() + 1000 * 512 + 300));
}

TEST_F(ImageFiles, ALastPartialSectorReadsAsZerosBehindTheFile) {
  Open(1000);
  ASSERT_EQ(Disk->Geometry.TotalSectors, 2u);
  std::vector<uint8_t> Got(1024, 0xCC);
  EXPECT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), 1024), 0u);
  std::vector<uint8_t> Want = Bytes;
  Want.resize(1024, 0);
  EXPECT_EQ(Got, Want);
}

class ImageFilesWholeBuffer : public ImageFiles {
  // A transfer buffer that takes a whole read-ahead run in one DOS read.
  void Adjust(host::TMachine& Machine) override { Machine.Extender.TransferBufferSize = 32768; }
};

TEST_F(ImageFilesWholeBuffer, A64SectorReadIsOneTransferAndOneFileRead) {
  Open(1474560);
  const uint32_t CallsBefore = host::DpmiCallCount(0x0300);
  std::vector<uint8_t> Got(64 * 512);
  EXPECT_EQ(ReadSectors(*Disk, 128, 0, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, FileSectors(128, 64));
  EXPECT_EQ(Trace.Calls, (std::vector<TFakeCall>{{xoRead, 128, 64}}));
  // One DOS read (the seek goes as a plain int 21h, without the real-mode call).
  EXPECT_EQ(host::DpmiCallCount(0x0300) - CallsBefore, 1u);
}

// The DOS fails the first read or write of the kind, or every one from the first on.
template <host::TDosFaultKind Kind, bool Every>
class WithDosFault : public ImageFiles {
  void Adjust(host::TMachine& Machine) override { Machine.Dos.Faults.push_back({Kind, 1, Every, 0}); }
};
using FirstReadFails = WithDosFault<host::TDosFaultKind::ReadError, false>;
using EveryReadFails = WithDosFault<host::TDosFaultKind::ReadError, true>;
using DiskFull = WithDosFault<host::TDosFaultKind::DiskFull, true>;

// Short reads of an image share the read-ahead buffer, which one transfer fills whole: 32
// records of two sectors cost one file read, not 32.
TEST_F(ImageFiles, ShortReadsShareOneReadAheadFill) {
  Open(65536);
  std::vector<uint8_t> Got(2 * 512);
  for (uint32_t Sector = 0; Sector < 64; Sector += 2) {
    EXPECT_EQ(ReadSectors(*Disk, Sector, 0, Got.data(), uint32_t(Got.size())), 0u);
    EXPECT_EQ(Got, FileSectors(Sector, 2)) << Sector;
  }
  EXPECT_EQ(Trace.Calls, (std::vector<TFakeCall>{{xoRead, 0, 64}}));
}

// A read-ahead buffer of 8 sectors, so that a run of 8 goes straight to the caller.
constexpr uint32_t kSmallBuffer = 4096, kSmallRun = kSmallBuffer / 512;

// A range of whole sectors of an image, a read-ahead buffer's worth or more, goes straight into
// the caller's buffer; when that read fails, the cache fills its whole read-ahead buffer
// instead, without a word about the failure.
TEST_F(FirstReadFails, AFailedDirectReadGoesThroughTheReadAhead) {
  Settings.Buffer = kSmallBuffer;
  Open(65536);
  std::vector<uint8_t> Got(kSmallRun * 512);
  EXPECT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, FileSectors(0, kSmallRun));
  EXPECT_EQ(Trace.Calls, (std::vector<TFakeCall>{{xoRead, 0, kSmallRun}, {xoRead, 0, kSmallRun}}));
  EXPECT_TRUE(Reports.StatusTexts.empty());
}

// The DOS fails the first three reads.
class FirstThreeReadsFail : public ImageFiles {
  void Adjust(host::TMachine& Machine) override {
    for (uint32_t Nth : {1u, 2u, 3u}) Machine.Dos.Faults.push_back({host::TDosFaultKind::ReadError, Nth, false, 0});
  }
};

// When the direct read and the read-ahead fail, the sectors asked for are read as on any
// device: the run, and after its failure each sector alone, each of which then serves.
TEST_F(FirstThreeReadsFail, AFailedRunIsReadAgainSectorBySector) {
  Settings.Buffer = kSmallBuffer;
  Open(65536);
  std::vector<uint8_t> Got(kSmallRun * 512);
  EXPECT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, FileSectors(0, kSmallRun));
  std::vector<TFakeCall> Want = {{xoRead, 0, kSmallRun}, {xoRead, 0, kSmallRun}, {xoRead, 0, kSmallRun}};
  for (uint32_t Sector = 0; Sector < kSmallRun; ++Sector) Want.push_back({xoRead, Sector, 1});
  EXPECT_EQ(Trace.Calls, Want);
  EXPECT_TRUE(Reports.StatusTexts.empty());
}

TEST_F(EveryReadFails, ReadErrorsComeWithTheirDosText) {
  Open(65536);
  Disk->Settings.Retries = 4;
  std::vector<uint8_t> Got(2 * 512, 0xCC);
  EXPECT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), uint32_t(Got.size())), DosDiskError(deReadFault));
  EXPECT_EQ(Got, std::vector<uint8_t>(1024, 0));
  // Nothing arrives, so the data stays zeros: one retry, as for any stable zero data.
  ASSERT_GE(Reports.StatusTexts.size(), 2u);
  EXPECT_EQ(Reports.StatusTexts[0], "Sector 0 (r1): Read fault error");
  EXPECT_EQ(Reports.StatusTexts[1], "Sector 0: Read fault error");
  EXPECT_EQ(Disk->LastError, uint32_t(DosDiskError(deReadFault)) << 16 | 1);
}

TEST_F(DiskFull, AShortWriteIsAnError) {
  Open(65536);
  Disk->Settings.Retries = 1;
  const std::vector<uint8_t> Data(512, 0x11);
  EXPECT_FALSE(WriteSector(*Disk, 3, Data.data()));
  EXPECT_EQ(Disk->LastError, uint32_t(DosDiskError(deDiskFull)) << 16 | 2);
  EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"Sector 3: Write fault error"});
  EXPECT_EQ(ReadHostFile("disk.img"), Bytes);
}

TEST_F(ImageFiles, WritesReachTheFile) {
  Open(1474560);
  const std::vector<uint8_t> Data = disktest::RandomBytes(70 * 512 + 100, 12);
  EXPECT_EQ(WriteSectors(*Disk, 5, 200, Data.data(), uint32_t(Data.size())), 0u);
  std::vector<uint8_t> Want = Bytes;
  std::copy(Data.begin(), Data.end(), Want.begin() + 5 * 512 + 200);
  EXPECT_EQ(ReadHostFile("disk.img"), Want);
  // And read back through the cache and through a disk opened anew.
  std::vector<uint8_t> Got(Data.size());
  EXPECT_EQ(ReadSectors(*Disk, 5, 200, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, Data);
  FreeDisk(Disk);
  TDeviceSpec Spec;
  ASSERT_TRUE(DescribeImageFile(Spec, Dos("disk.img").c_str()));
  Disk = OpenTraced(Spec);
  ASSERT_NE(Disk, nullptr);
  std::fill(Got.begin(), Got.end(), 0);
  EXPECT_EQ(ReadSectors(*Disk, 5, 200, Got.data(), uint32_t(Got.size())), 0u);
  EXPECT_EQ(Got, Data);
}

TEST_F(ImageFiles, AReadOnlyImageRefusesWrites) {
  Open(65536, true);
  Disk->Settings.Retries = 3;
  std::vector<uint8_t> Got(512);
  ASSERT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), 512), 0u);
  const std::vector<uint8_t> Data(512, 0x22);
  EXPECT_EQ(WriteSectors(*Disk, 0, 0, Data.data(), 512), DosDiskError(deAccessDenied));
  EXPECT_EQ(Reports.StatusTexts,
            (std::vector<std::string>{"Sector 0 (r1): File access denied", "Sector 0 (r2): File access denied",
                                      "Sector 0: File access denied"}));
  EXPECT_EQ(ReadHostFile("disk.img"), Bytes);
  // The sector left the cache: it reads from the file again, as the file has it (with the
  // read-ahead buffer's worth of sectors behind it).
  Trace.Calls.clear();
  EXPECT_EQ(ReadSectors(*Disk, 0, 0, Got.data(), 512), 0u);
  EXPECT_EQ(Got, FileSectors(0, 1));
  EXPECT_EQ(Trace.Calls, (std::vector<TFakeCall>{{xoRead, 0, 64}}));
}

// DOS file offsets are 32-bit: an image is as large as they reach, and no transfer goes past
// 4 GiB - 1, where the offset would wrap onto the start of the file.
TEST_F(ImageFiles, TransfersStayWithinTheReachOfDosOffsets) {
  WriteHostFile("huge.img", std::vector<uint8_t>(512, 0x4D));
  std::filesystem::resize_file(HostPath("huge.img"), uint64_t(5) << 30);
  TDeviceSpec Spec;
  ASSERT_TRUE(DescribeImageFile(Spec, Dos("huge.img").c_str()));
  // The sectors that end within FFFFFFFEh bytes: the one after them would pass it.
  EXPECT_EQ(Spec.Geometry.TotalSectors, 8388607u);
  EXPECT_EQ(Spec.Identity.Total28, 0xFFFFFFFEu);
  Disk = OpenTraced(Spec);
  ASSERT_NE(Disk, nullptr);
  std::vector<uint8_t> Got(1024, 0xCC);
  EXPECT_EQ(ReadSectors(*Disk, 8388606, 0, Got.data(), 512), 0u);
  EXPECT_EQ(std::vector<uint8_t>(Got.begin(), Got.begin() + 512), std::vector<uint8_t>(512, 0));
  const std::vector<uint8_t> Last(512, 0x5A);
  EXPECT_EQ(WriteSectors(*Disk, 8388606, 0, Last.data(), 512), 0u);
  EXPECT_NE(ReadSectors(*Disk, 8388607, 0, Got.data(), 512), 0u);
  // A size made larger than the image's (as the geometry questions may) still cannot reach
  // the start of the file again.
  Disk->Geometry.TotalSectors = 8388700;
  Disk->Settings.Retries = 1;
  for (uint32_t Sector : {8388608u, 8388607u}) {
    SCOPED_TRACE(Sector);
    std::fill(Got.begin(), Got.end(), 0xCC);
    EXPECT_EQ(ReadSectors(*Disk, Sector, 0, Got.data(), 1024), deInvalidSector);
    EXPECT_NE(Got[512 * (8388608 - Sector)], 0x4D);
  }
  EXPECT_EQ(Trace.Inner->Transfer(xoRead, 8388608, 1, Got.data()), deInvalidSector);
  EXPECT_EQ(Trace.Inner->Transfer(xoRead, 8388607, 2, Got.data()), deInvalidSector);
  const std::vector<uint8_t> Data(512, 0x99);
  EXPECT_NE(WriteSectors(*Disk, 8388608, 0, Data.data(), 512), 0u);
  std::ifstream In(HostPath("huge.img"), std::ios::binary);
  char First = 0;
  In.read(&First, 1);
  EXPECT_EQ(First, 0x4D);
}

}  // namespace

// Describing images and devices, enumerating devices, opening and freeing disks.
#include <sys/stat.h>

#include "disk/disk_testing.h"
#include "platform/dos/dos_folders.h"
#include "platform/memblock.h"

namespace {

using disktest::TDiskMachine;

class DescribeImage : public TDiskMachine {};

TEST_F(DescribeImage, SmallImagesGetAGeometryTheyFill) {
  const struct {
    size_t Bytes;
    uint32_t Total, Cylinders, Heads, Sectors;
  } kCases[] = {
      {0, 0, 0, 1, 1},          {1, 1, 1, 1, 1},          {511, 1, 1, 1, 1},
      {512, 1, 1, 1, 1},        {513, 2, 2, 1, 1},        {62 * 512, 62, 62, 1, 1},
      {63 * 512, 63, 1, 1, 63}, {368640, 720, 11, 1, 63}, {1474560, 2880, 2, 16, 63},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Bytes);
    WriteHostFile("image.img", std::vector<uint8_t>(c.Bytes, 0xE5));
    TDeviceSpec Spec;
    std::memset(&Spec, 0x77, sizeof Spec);  // a describe clears what it does not fill
    ASSERT_TRUE(DescribeImageFile(Spec, Dos("image.img").c_str()));
    EXPECT_EQ(Spec.Interface, diImage);
    EXPECT_EQ(Spec.Method, amImage);
    EXPECT_EQ(Spec.PartitionState, psUnknown);
    EXPECT_EQ(Spec.FindPartitions, -1);
    EXPECT_EQ(Spec.CheckBoxValues, doMultiSector);
    EXPECT_EQ(Spec.AccessMask, 0);
    EXPECT_EQ(Spec.CheckBoxMask, 0);
    EXPECT_EQ(Spec.Geometry.TotalSectors, c.Total);
    EXPECT_EQ(Spec.Geometry.Cylinders, c.Cylinders);
    EXPECT_EQ(Spec.Geometry.Heads, c.Heads);
    EXPECT_EQ(Spec.Geometry.SectorsPerTrack, c.Sectors);
    EXPECT_EQ(Spec.Geometry.BytesPerSector, 512);
    EXPECT_EQ(Spec.Identity.Geometry.RecordSize, 26);
    EXPECT_EQ(uint64_t(Spec.Identity.Geometry.TotalSectors), c.Total);  // a packed field: by value
    EXPECT_EQ(Spec.Identity.Total28, c.Bytes);
    EXPECT_EQ(Spec.ReportedTotalSectors, 0u);
    EXPECT_TRUE(CloseFileHandle(Spec.ImageHandle));
  }
}

// DOS gives a file of 4 GiB or more as FFFFFFFEh bytes, and no file position goes past that:
// the image ends with the last sector that lies wholly below it. Below that reach a short last
// sector still counts.
TEST_F(DescribeImage, AnImageAtTheDosReachCountsTheSectorsWithinIt) {
  const struct {
    uint64_t Bytes;
    uint32_t Total, Total28;
  } kCases[] = {
      {0xFFFFFE00u, 8388607, 0xFFFFFE00u},
      {0xFFFFFE01u, 8388607, 0xFFFFFE01u},
      {uint64_t(4) << 30, 8388607, 0xFFFFFFFEu},
      {(uint64_t(5) << 30) + 100, 8388607, 0xFFFFFFFEu},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Bytes);
    WriteHostFile("huge.img", {});
    std::filesystem::resize_file(HostPath("huge.img"), c.Bytes);  // sparse: takes no room
    TDeviceSpec Spec;
    ASSERT_TRUE(DescribeImageFile(Spec, Dos("huge.img").c_str()));
    EXPECT_EQ(Spec.Geometry.TotalSectors, c.Total);
    EXPECT_EQ(uint64_t(Spec.Identity.Geometry.TotalSectors), c.Total);
    EXPECT_EQ(Spec.Identity.Total28, c.Total28);
    EXPECT_TRUE(CloseFileHandle(Spec.ImageHandle));
  }
}

TEST_F(DescribeImage, OpensReadOnlyWhenItMayNotBeWritten) {
  WriteHostFile("ro.img", std::vector<uint8_t>(4096, 1));
  chmod(HostPath("ro.img").c_str(), 0444);
  TDeviceSpec Spec;
  ASSERT_TRUE(DescribeImageFile(Spec, Dos("ro.img").c_str()));
  EXPECT_EQ(Spec.Geometry.TotalSectors, 8u);
  // The handle reads, and refuses to write.
  uint8_t Byte = 0;
  uint32_t Got = 0;
  EXPECT_TRUE(ReadFileHandle(Spec.ImageHandle, &Byte, 1, Got));
  EXPECT_EQ(Byte, 1);
  EXPECT_FALSE(WriteFileWhole(Spec.ImageHandle, &Byte, 1));
  EXPECT_EQ(LastDosError, deAccessDenied);
  CloseFileHandle(Spec.ImageHandle);
}

TEST_F(DescribeImage, AMissingFileDescribesNothing) {
  TDeviceSpec Spec;
  std::memset(&Spec, 0x77, sizeof Spec);
  EXPECT_FALSE(DescribeImageFile(Spec, Dos("missing.img").c_str()));
  EXPECT_EQ(LastDosError, deFileNotFound);
  EXPECT_EQ(Spec.Geometry.TotalSectors, 0u);
  EXPECT_EQ(Spec.Interface, 0);
}

class Devices : public TDiskMachine {
 protected:
  TExcludeSets Exclude{};
};

// No access method of the ports, the BIOS or the DOS drives is built yet: each answers as an
// absent device, and a describe that fails leaves a cleared spec.
TEST_F(Devices, AbsentDevicesAreRefusedWithAClearedSpec) {
  const struct {
    int32_t Interface, Access, Number;
  } kCases[] = {
      {diAta, -1, 0}, {diAta, -1, 8}, {diAta, 1, 7}, {diBios, -1, 0x80}, {diBios, 1, 0x7F},
      {diBios, 0, 0}, {diDos, -1, 2}, {diDos, 2, 3}, {diDos, -1, 26},
  };
  for (const auto& c : kCases) {
    TDeviceSpec Spec;
    std::memset(&Spec, 0x77, sizeof Spec);
    EXPECT_FALSE(DescribeDevice(Spec, c.Interface, c.Access, c.Number, -1, Settings)) << c.Interface << " " << c.Number;
    EXPECT_EQ(Spec.Geometry.TotalSectors, 0u);
    EXPECT_EQ(Spec.Number, 0);
    EXPECT_EQ(Spec.CheckBoxValues, 0);
  }
  // An interface of no kind answers with its interface and number alone.
  TDeviceSpec Spec;
  EXPECT_TRUE(DescribeDevice(Spec, 7, -1, 3, -1, Settings));
  EXPECT_EQ(Spec.Interface, 7);
  EXPECT_EQ(Spec.Number, 3);
  EXPECT_EQ(Spec.Method, 0);
}

TEST_F(Devices, DosDrivesComeFromTheDriveMapWithoutTheExcludedOnes) {
  const uint32_t Map = GetDriveMap();
  ASSERT_NE(Map >> 2 & 1, 0u);  // C: is the host's root
  ASSERT_NE(Map >> 3 & 1, 0u);  // D: the test's folder
  int32_t Numbers[256];
  int32_t Default = 99;
  int32_t Found = EnumDevices(diDos, Exclude, Settings, Reports, Numbers, Default);
  std::vector<int32_t> Listed(Numbers, Numbers + Found);
  std::vector<int32_t> Want;
  for (int32_t Drive = 0; Drive < 26; ++Drive)
    if (Map >> Drive & 1) Want.push_back(Drive);
  EXPECT_EQ(Listed, Want);
  // The default is the first drive from C:.
  ASSERT_GE(Default, 0);
  EXPECT_EQ(Numbers[Default], 2);
  // Progress: one text per drive letter asked, then the end.
  ASSERT_EQ(Reports.ProgressTexts.size(), 27u);
  EXPECT_EQ(Reports.ProgressTexts[0], "Wait... Detecting devices DA,  found 0");
  EXPECT_EQ(Reports.ProgressTexts[3], "Wait... Detecting devices DD,  found " + std::to_string(Map & 1 ? 2 : 1) + "");
  EXPECT_EQ(Reports.ProgressTexts.back(), "(end)");

  AddExcluded(Exclude, diDos, 2);
  Found = EnumDevices(diDos, Exclude, Settings, Reports, Numbers, Default);
  ASSERT_GE(Default, 0);
  EXPECT_EQ(Numbers[Default], 3);
  for (int32_t I = 0; I < Found; ++I) EXPECT_NE(Numbers[I], 2);
}

TEST_F(Devices, NothingFoundLeavesNoDefault) {
  int32_t Numbers[256];
  int32_t Default = 5;
  EXPECT_EQ(EnumDevices(diAta, Exclude, Settings, Reports, Numbers, Default), 0);
  EXPECT_EQ(Default, -1);
  EXPECT_EQ(Reports.ProgressTexts.size(), 9u);
  EXPECT_EQ(Reports.ProgressTexts[1], "Wait... Detecting devices A01,  found 0");
  EXPECT_EQ(Reports.ProgressTexts[7], "Wait... Detecting devices A31,  found 0");
  Reports.ProgressTexts.clear();
  EXPECT_EQ(EnumDevices(diBios, Exclude, Settings, Reports, Numbers, Default), 0);
  EXPECT_EQ(Default, -1);
  EXPECT_EQ(Reports.ProgressTexts[0x80], "Wait... Detecting devices B80,  found 0");
  // An excluded number is not even asked.
  Reports.ProgressTexts.clear();
  for (int32_t Number = 0; Number < 255; ++Number) AddExcluded(Exclude, diBios, Number);
  EXPECT_EQ(EnumDevices(diBios, Exclude, Settings, Reports, Numbers, Default), 0);
  EXPECT_EQ(Reports.ProgressTexts, (std::vector<std::string>{"Wait... Detecting devices BFF,  found 0", "(end)"}));
}

class OpenDisks : public TDiskMachine {
 protected:
  TDeviceSpec ImageSpec(size_t Bytes = 1474560) {
    WriteHostFile("disk.img", std::vector<uint8_t>(Bytes, 0));
    TDeviceSpec Spec;
    EXPECT_TRUE(DescribeImageFile(Spec, Dos("disk.img").c_str()));
    return Spec;
  }
  // True when Handle is still an open file.
  static bool HandleOpen(uint16_t Handle) { return SeekFileHandle(Handle, 0, 1) != kNoDosPosition; }
};

TEST_F(OpenDisks, AnImageGetsItsCacheAndGivesEverythingBack) {
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope(Heap);
  const TDeviceSpec Spec = ImageSpec();
  TDisk* Disk = OpenDisk(Spec, Settings, Reports);
  ASSERT_NE(Disk, nullptr);
  EXPECT_EQ(Disk->Signature, kDiskSignature);
  EXPECT_EQ(Disk->Method, amImage);
  EXPECT_EQ(Disk->MultiSector, 1);
  EXPECT_EQ(Disk->MaxSectors, 0x40000000u / 512);
  EXPECT_EQ(Disk->SlotCount, kDefaultDiskCache / 512);
  EXPECT_EQ(Disk->ReadAhead.Capacity, uint32_t(kDefaultBuffer / 512));
  EXPECT_EQ(Disk->ReadAhead.First, kNoSector);
  EXPECT_EQ(Disk->WriteCount, 0u);
  EXPECT_EQ(DiskMediaClass(*Disk), mcImage);
  // The record, the read-ahead buffer and one buffer a slot.
  EXPECT_EQ(Heap.BlocksHeld, 2 + Disk->SlotCount);
  FreeDisk(Disk);
  EXPECT_EQ(Heap.BlocksHeld, 0);
  EXPECT_FALSE(HandleOpen(Spec.ImageHandle));
}

TEST_F(OpenDisks, WithoutMultiSectorOneSectorATransferAndNoReadAhead) {
  TDeviceSpec Spec = ImageSpec();
  Spec.CheckBoxValues = 0;
  TDisk* Disk = OpenDisk(Spec, Settings, Reports);
  ASSERT_NE(Disk, nullptr);
  EXPECT_EQ(Disk->MaxSectors, 1u);
  EXPECT_EQ(Disk->ReadAhead.Buffer, nullptr);
  EXPECT_EQ(Disk->ReadAhead.Capacity, 0u);
  FreeDisk(Disk);
}

TEST_F(OpenDisks, FailuresLeaveNothingOpenOrHeld) {
  // Which allocation fails: 1 the record, 3 the first slot's buffer, 4 the second's (with
  // the read-ahead buffer as allocation 2).
  for (int32_t Failing : {1, 3, 4}) {
    SCOPED_TRACE(Failing);
    const TDeviceSpec Spec = ImageSpec();
    TCountingBlockHeap Heap;
    TBlockHeapScope Scope(Heap);
    Heap.FailRequest(Failing, true);
    EXPECT_EQ(OpenDisk(Spec, Settings, Reports), nullptr);
    EXPECT_EQ(Heap.BlocksHeld, 0);
    EXPECT_FALSE(HandleOpen(Spec.ImageHandle));
  }
  // A geometry without a sector size opens nothing, and the image's file is closed all the same.
  {
    TDeviceSpec Spec = ImageSpec();
    Spec.Geometry.BytesPerSector = 0;
    EXPECT_EQ(OpenDisk(Spec, Settings, Reports), nullptr);
    EXPECT_FALSE(HandleOpen(Spec.ImageHandle));
  }
  // A failed allocation beyond the second slot only makes the cache smaller.
  const TDeviceSpec Spec = ImageSpec();
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope(Heap);
  Heap.FailRequest(5, true);
  TDisk* Disk = OpenDisk(Spec, Settings, Reports);
  ASSERT_NE(Disk, nullptr);
  EXPECT_EQ(Disk->SlotCount, 2);
  FreeDisk(Disk);
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

TEST_F(OpenDisks, MethodsOverTheDosBufferNeedOne) {
  TDeviceSpec Spec = disktest::FakeSpec(1000);
  Spec.Interface = diBios;
  Spec.Method = amBiosExt;
  Spec.Unit = 0x80;
  // The DOS buffer of the default machine serves them.
  TDisk* Disk = OpenDisk(Spec, Settings, Reports);
  ASSERT_NE(Disk, nullptr);
  EXPECT_GT(DiskDosBuffer.DataSize, 512u);
  EXPECT_EQ(Disk->MaxSectors, DiskDosBuffer.DataSize / 512);
  EXPECT_EQ(DiskMediaClass(*Disk), mcHardDisk);
  FreeDisk(Disk);
  // A sector larger than the DOS buffer is refused.
  ResetDosBuffer();
  Settings.Buffer = 1024;  // the transfer buffer alone is the data buffer then
  SetupDosBuffer(uint32_t(Settings.Buffer));
  Spec.Geometry.BytesPerSector = uint16_t(DiskDosBuffer.DataSize * 2);
  EXPECT_EQ(OpenDisk(Spec, Settings, Reports), nullptr);
}

class NoDosMemory : public TDiskMachine {
  void Adjust(host::TMachine& Machine) override {
    Machine.Extender.TransferBufferSize = 0;
    Machine.Extender.DosFreeBytes = 1024;
  }
};

TEST_F(NoDosMemory, MethodsOverTheDosBufferCannotOpen) {
  TDeviceSpec Spec = disktest::FakeSpec(1000);
  Spec.Method = amDosAbs;
  EXPECT_EQ(OpenDisk(Spec, Settings, Reports), nullptr);
  EXPECT_EQ(DiskDosBuffer.DataSize, 0u);
  // The other methods need none.
  Spec.Method = amAta48;
  TDisk* Disk = OpenDisk(Spec, Settings, Reports);
  EXPECT_NE(Disk, nullptr);
  FreeDisk(Disk);
}

TEST_F(OpenDisks, TheMediaClassComesFromTheMethodAndUnit) {
  const struct {
    uint8_t Method, Unit;
    TMediaClass Want;
  } kCases[] = {
      {amAta28, 0, mcHardDisk},      {amAta48, 1, mcHardDisk},      {amAtapi, 2, mcOptical},
      {amBiosChs, 0x00, mcFloppy},   {amBiosChs, 0x7F, mcFloppy},   {amBiosChs, 0x80, mcHardDisk},
      {amBiosExt, 0x81, mcHardDisk}, {amDosAbs, 0, mcFloppy},       {amDosAbs, 1, mcFloppy},
      {amDosAbs, 2, mcHardDisk},     {amWin9xFat32, 3, mcHardDisk}, {amMscdex, 4, mcOptical},
  };
  for (const auto& c : kCases) {
    TDeviceSpec Spec = disktest::FakeSpec(1000);
    Spec.Method = c.Method;
    Spec.Unit = c.Unit;
    TDisk* Disk = OpenDisk(Spec, Settings, Reports);
    ASSERT_NE(Disk, nullptr) << int(c.Method);
    EXPECT_EQ(DiskMediaClass(*Disk), c.Want) << int(c.Method) << " " << int(c.Unit);
    FreeDisk(Disk);
  }
  // A record without a device has no media.
  TDisk Bare{};
  EXPECT_EQ(DiskMediaClass(Bare), mcNone);
}

}  // namespace

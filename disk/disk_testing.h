// Test support for the disk layer: a recorder of the status line, progress texts and questions,
// a device in memory with bad sectors, disks over it with no virtual PC below, and a fresh
// virtual PC whose drive D: is a temporary host folder for the tests of the DOS-based methods.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/disk_errors.h"
#include "disk/engine_reports.h"
#include "disk/dos_buffer.h"
#include "disk/sector_io.h"
#include "host/cpu/faults.h"
#include "host/dos/dos.h"
#include "host/machine.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/text/messages.h"

namespace disktest {

// Every status-line and progress text and every question, in order; questions get the answers
// of Answers (their defaults until a test sets them).
class TReportRecorder : public TTextReports {
 public:
  std::vector<std::string> StatusTexts;
  std::vector<std::string> ProgressTexts;  // "(end)" where the progress ended
  std::vector<TQuestion> Questions;
  std::vector<std::string> QuestionTexts;
  void StatusText(const char* Text) override { StatusTexts.push_back(Text); }
  void ProgressText(const char* Text) override { ProgressTexts.push_back(Text != nullptr ? Text : "(end)"); }
  void Asked(TQuestion Question, const char* Text) override {
    Questions.push_back(Question);
    QuestionTexts.push_back(Text);
  }
};

inline std::vector<uint8_t> RandomBytes(size_t Size, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<uint8_t> Bytes(Size);
  for (uint8_t& B : Bytes) B = uint8_t(Random());
  return Bytes;
}

// A virtual PC with D: on a temporary folder and English texts, for the methods that go
// through DOS; disks get the default settings and report to the recorder.
class TDiskMachine : public ::testing::Test {
 protected:
  std::filesystem::path Root;
  TReportRecorder Reports;
  TDiskSettings Settings;

  // A test's own machine settings, before the machine is built.
  virtual void Adjust(host::TMachine&) {}

  void SetUp() override {
    // Not "salvage-...": the DOS tests read the short names of their own /tmp folders, which
    // more folders of that beginning would renumber while they run.
    char TempFolder[] = "/tmp/disklayer-XXXXXX";
    ASSERT_NE(mkdtemp(TempFolder), nullptr);
    Root = TempFolder;
    host::TMachine Machine;
    Machine.Dos.Drives.push_back({'D', Root.string()});
    Adjust(Machine);
    host::BuildMachine(Machine);
    InitRealModeUnit();
    ResetDosBuffer();  // the buffer of an earlier machine is gone with it
    Messages = MessagesEnglish;
  }

  void TearDown() override {
    std::error_code Ignored;
    std::filesystem::permissions(Root, std::filesystem::perms::owner_all, Ignored);
    std::filesystem::remove_all(Root, Ignored);
  }

  static std::string Dos(const std::string& Name) { return "D:\\" + Name; }
  std::filesystem::path HostPath(const std::string& Name) const { return Root / Name; }

  void WriteHostFile(const std::string& Name, const std::vector<uint8_t>& Bytes) const {
    std::ofstream Out(HostPath(Name), std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  }

  std::vector<uint8_t> ReadHostFile(const std::string& Name) const {
    std::ifstream In(HostPath(Name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
  }
};

// What a bad sector of TFakeDevice reads as.
enum class TFakeData { Zeros, Random, Keep, Stable };

struct TFakeFault {
  TDiskError Error = deBadCrc;
  int32_t Times = -1;  // commands it fails before it heals; -1 never heals
  TFakeData Data = TFakeData::Zeros;
  bool OnWrite = false;  // fails writes (else reads)
};

struct TFakeCall {
  uint8_t Operation;
  uint32_t Sector;
  uint32_t Count;
  bool operator==(const TFakeCall&) const = default;
};

// Sectors in memory. A command that meets a bad sector fails with its error; a read still
// delivers the other sectors, a write stops before the bad one.
class TFakeDevice : public TDiskDevice {
 public:
  uint32_t Size;
  std::vector<uint8_t> Sectors;
  std::map<uint32_t, TFakeFault> Faults;
  std::vector<TFakeCall> Calls;
  std::mt19937 Random{5};

  TFakeDevice(uint32_t Count, uint32_t SectorSize = 512, unsigned Seed = 1)
      : Size(SectorSize), Sectors(RandomBytes(size_t(Count) * SectorSize, Seed)) {}

  uint8_t* At(uint32_t Sector) { return Sectors.data() + size_t(Sector) * Size; }
  std::vector<uint8_t> Bytes(uint32_t Sector, uint32_t Count) {
    return std::vector<uint8_t>(At(Sector), At(Sector) + size_t(Count) * Size);
  }
  size_t Reads() const {
    size_t N = 0;
    for (const TFakeCall& C : Calls) N += C.Operation == xoRead;
    return N;
  }

  uint32_t MaxBytes = 0x40000000;  // the largest transfer, as a 48-bit ATA disk has it
  uint32_t MaxTransferBytes() const override { return MaxBytes; }
  bool FreeReadAhead = false;  // reads beyond a request cost nothing, as on an image file
  bool ReadsAheadFreely() const override { return FreeReadAhead; }
  TMediaClass MediaClass() const override { return mcHardDisk; }
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override {
    Calls.push_back({Operation, Sector, Count});
    auto* Data = static_cast<uint8_t*>(Buffer);
    TDiskError Error = deOk;
    for (uint32_t I = 0; I < Count; ++I) {
      const uint32_t S = Sector + I;
      uint8_t* Piece = Data + size_t(I) * Size;
      if (size_t(S) * Size >= Sectors.size()) return deSectorNotFound;
      auto Fault = Faults.find(S);
      const bool Fails =
          Fault != Faults.end() && Fault->second.OnWrite == (Operation == xoWrite) && Fault->second.Times != 0;
      if (Fails) {
        if (Fault->second.Times > 0) --Fault->second.Times;
        Error = Fault->second.Error;
        if (Operation == xoWrite) return Error;
        switch (Fault->second.Data) {
          case TFakeData::Zeros: std::memset(Piece, 0, Size); break;
          case TFakeData::Random:
            for (uint32_t B = 0; B < Size; ++B) Piece[B] = uint8_t(Random());
            break;
          case TFakeData::Keep: break;
          case TFakeData::Stable: std::memset(Piece, 0x5A, Size); break;
        }
        continue;
      }
      if (Operation == xoWrite) std::memcpy(At(S), Piece, Size);
      else std::memcpy(Piece, At(S), Size);
    }
    return Error;
  }
};

// A spec of a multi-sector hard disk of Total sectors, for disks served by a device of the
// test's own (no file, no lock, no DOS buffer).
inline TDeviceSpec FakeSpec(uint32_t Total, uint16_t SectorSize = 512, bool MultiSector = true) {
  TDeviceSpec Spec = {};
  Spec.Interface = diAta;
  Spec.Method = amAta48;
  SetDiskGeometry(Total, 0, 0, 0, SectorSize, Spec.Geometry, false);
  Spec.CheckBoxValues = MultiSector ? doMultiSector : 0;
  return Spec;
}

// Disks over devices in memory: no virtual PC, no globals. Disks get the default settings
// (a test may change Settings before it opens one) and report to the recorder.
class TDiskTest : public ::testing::Test {
 protected:
  TReportRecorder Reports;
  TDiskSettings Settings;

  TDisk* OpenOn(TDiskDevice& Device, const TDeviceSpec& Spec) { return OpenDisk(Spec, Settings, Reports, &Device); }

  // A path in a temporary host folder of the test's (made on first use, removed at the end),
  // for images the reference tools make.
  std::filesystem::path HostPath(const std::string& Name) {
    if (TempFolder.empty()) {
      char Template[] = "/tmp/disklayer-XXXXXX";
      if (mkdtemp(Template) != nullptr) TempFolder = Template;
    }
    return TempFolder / Name;
  }
  void TearDown() override {
    std::error_code Ignored;
    if (!TempFolder.empty()) std::filesystem::remove_all(TempFolder, Ignored);
  }

 private:
  std::filesystem::path TempFolder;
};

// A disk of Total sectors of 512 bytes, served by Device.
template <uint32_t Total>
class TFakeDiskTest : public TDiskTest {
 protected:
  TFakeDevice Device{Total};
  TDisk* Disk = nullptr;

  void SetUp() override {
    Disk = OpenOn(Device, FakeSpec(Total));
    ASSERT_NE(Disk, nullptr);
  }
  void TearDown() override {
    FreeDisk(Disk);
    TDiskTest::TearDown();
  }
};

// A disk of Total sectors of 512 bytes served by Device, on a virtual PC: for the views that
// draw on its screen.
template <uint32_t Total>
class TFakeDiskMachineTest : public TDiskMachine {
 protected:
  TFakeDevice Device{Total};
  TDisk* Disk = nullptr;

  void SetUp() override {
    TDiskMachine::SetUp();
    Disk = OpenDisk(FakeSpec(Total), Settings, Reports, &Device);
    ASSERT_NE(Disk, nullptr);
  }
  void TearDown() override {
    FreeDisk(Disk);
    TDiskMachine::TearDown();
  }
};

}  // namespace disktest

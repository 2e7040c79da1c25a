// Test support for the disk layer: a fresh virtual PC whose drive D: is a temporary host
// folder, a recorder of the status line and progress texts, and a device in memory with
// bad sectors that stands in for the access methods.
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
#include "disk/disk_status.h"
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

// Every status-line and progress text, in order.
class TReportRecorder : public TDiskReports {
 public:
  std::vector<std::string> StatusTexts;
  std::vector<std::string> ProgressTexts;  // "(end)" where the progress ended
  void Status(const char* Text) override { StatusTexts.push_back(Text); }
  void Progress(const char* Text) override { ProgressTexts.push_back(Text != nullptr ? Text : "(end)"); }
};

inline std::vector<uint8_t> RandomBytes(size_t Size, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<uint8_t> Bytes(Size);
  for (uint8_t& B : Bytes) B = uint8_t(Random());
  return Bytes;
}

// A virtual PC with D: on a temporary folder, English texts, the configuration's defaults and
// the recorder installed.
class TDiskMachine : public ::testing::Test {
 protected:
  std::filesystem::path Root;
  TReportRecorder Reports;
  TDiskReports* PreviousReports = nullptr;

  // A test's own machine settings, before the machine is built.
  virtual void Adjust(host::TMachine&) {}

  void SetUp() override {
    // Not "salvage-...": the DOS tests read the short names of their own /tmp folders, which
    // more folders of that beginning would renumber while they run.
    char Folder[] = "/tmp/disklayer-XXXXXX";
    ASSERT_NE(mkdtemp(Folder), nullptr);
    Root = Folder;
    host::TMachine Machine;
    Machine.Dos.Drives.push_back({'D', Root.string()});
    Adjust(Machine);
    host::BuildMachine(Machine);
    InitRealModeUnit();
    ResetDosBuffer();
    LastDosError = 0;
    Messages = MessagesEnglish;
    cfgRetries = kDefaultRetries;
    cfgDiskCache = kDefaultDiskCache;
    cfgBuffer = kDefaultBuffer;
    cfgExclude = {};
    PreviousReports = SetDiskReports(&Reports);
  }

  void TearDown() override {
    SetDiskReports(PreviousReports);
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
  uint32_t Error = deBadCrc;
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
class TFakeDevice : public TTransferDevice {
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

  uint32_t Transfer(uint8_t Operation, TDisk&, uint32_t Sector, uint32_t Count, void* Buffer) override {
    Calls.push_back({Operation, Sector, Count});
    auto* Data = static_cast<uint8_t*>(Buffer);
    uint32_t Error = 0;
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

// A spec of a multi-sector device of Total sectors on the 48-bit ATA method (no DOS buffer,
// no lock, no file), for disks served by a TFakeDevice.
inline TDeviceSpec FakeSpec(uint32_t Total, uint16_t SectorSize = 512, bool MultiSector = true) {
  TDeviceSpec Spec = {};
  Spec.Interface = diAta;
  Spec.Method = amAta48;
  SetDiskGeometry(Total, 0, 0, 0, SectorSize, Spec.Geometry, false);
  Spec.CheckBoxValues = MultiSector ? doMultiSector : 0;
  return Spec;
}

// Installs a device for the lifetime of the scope.
class TDeviceScope {
 public:
  explicit TDeviceScope(TTransferDevice& Device) : Previous(SetTransferDevice(&Device)) {}
  ~TDeviceScope() { SetTransferDevice(Previous); }
  TDeviceScope(const TDeviceScope&) = delete;
  TDeviceScope& operator=(const TDeviceScope&) = delete;

 private:
  TTransferDevice* Previous;
};

// A disk of Total sectors of 512 bytes, served by Device.
template <uint32_t Total>
class TFakeDiskTest : public TDiskMachine {
 protected:
  TFakeDevice Device{Total};
  TDisk* Disk = nullptr;
  std::unique_ptr<TDeviceScope> Scope;

  void SetUp() override {
    TDiskMachine::SetUp();
    Scope = std::make_unique<TDeviceScope>(Device);
    Disk = OpenDisk(FakeSpec(Total));
    ASSERT_NE(Disk, nullptr);
  }
  void TearDown() override {
    FreeDisk(Disk);
    Scope.reset();
    TDiskMachine::TearDown();
  }
};

}  // namespace disktest

#include "fuzz/fuzz_disk.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/disk_config.h"
#include "disk/disk_errors.h"
#include "disk/disk_status.h"
#include "disk/sector_io.h"
#include "host/machine.h"
#include "platform/dos/realmode.h"

namespace fuzzdisk {

namespace {

class TMemoryDevice : public TTransferDevice {
 public:
  std::vector<uint8_t> Bytes;
  uint32_t Transfer(uint8_t Operation, TDisk&, uint32_t Sector, uint32_t Count, void* Buffer) override {
    const uint64_t At = uint64_t{Sector} * kSectorSize, Want = uint64_t{Count} * kSectorSize;
    if (At + Want > Bytes.size()) return deSectorNotFound;
    if (Operation == xoWrite) std::memcpy(Bytes.data() + At, Buffer, Want);
    else std::memcpy(Buffer, Bytes.data() + At, Want);
    return 0;
  }
};

class TQuietReports : public TDiskReports {
 public:
  void Status(const char*) override {}
  void Progress(const char*) override {}
};

TMemoryDevice Device;
TQuietReports Quiet;

}  // namespace

std::vector<uint8_t>& DiskBytes() { return Device.Bytes; }

void StartOnce() {
  static bool Started = false;
  if (Started) return;
  Started = true;
  host::BuildMachine(host::TMachine{});
  InitRealModeUnit();
  SetDiskReports(&Quiet);
  SetTransferDevice(&Device);
  cfgDiskCache = 16384;  // a small cache keeps every run cheap
  cfgRetries = 1;
}

TDisk* OpenMemoryDisk() {
  Device.Bytes.resize((Device.Bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
  if (Device.Bytes.empty()) return nullptr;
  TDeviceSpec Spec = {};
  Spec.Interface = diAta;
  Spec.Method = amAta48;
  SetDiskGeometry(uint32_t(Device.Bytes.size() / kSectorSize), 0, 0, 0, kSectorSize, Spec.Geometry, false);
  Spec.CheckBoxValues = doMultiSector;
  return OpenDisk(Spec);
}

}  // namespace fuzzdisk

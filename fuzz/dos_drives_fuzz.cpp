// Fuzz target: a disk of arbitrary sectors taken in by the virtual PC's DOS as its drives (the
// partition table or the volume boot sector of sector 0, then each volume's boot sector), and
// each drive described and read through the DOS method: the DPB, the FAT32 parameter block,
// the boot-sector fields and the estimate from the DPB.
//
// An input is a sparse disk in the form of partition_fuzz.cpp (its seeds serve here too):
// bytes 0-3 the disk's sector count, byte 4 unused, then records of a 4-byte sector number and
// the 512 bytes of that sector; every other sector reads as zeros.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "disk/access_methods.h"
#include "disk/disk.h"
#include "disk/dos_buffer.h"
#include "host/dos/dos_disks.h"
#include "host/machine.h"
#include "host/stores/machine_disks.h"
#include "host/stores/store.h"
#include "platform/dos/realmode.h"

namespace {

constexpr size_t kSectorSize = 512;
constexpr size_t kHeaderSize = 5;
constexpr size_t kRecordSize = 4 + kSectorSize;

class TSparseStore : public host::TStore {
 public:
  uint64_t Count = 0;
  std::map<uint64_t, std::vector<uint8_t>> Sectors;

  uint32_t SectorSize() const override { return kSectorSize; }
  uint64_t SectorCount() const override { return Count; }
  bool ReadOnly() const override { return true; }
  host::TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) override {
    host::TStoreResult result;
    const uint32_t inside = host::SectorsInStore(*this, lba, count, buffer, result);
    for (uint32_t i = 0; i < inside; ++i) {
      const auto it = Sectors.find(lba + i);
      if (it == Sectors.end()) std::memset(buffer + i * kSectorSize, 0, kSectorSize);
      else std::memcpy(buffer + i * kSectorSize, it->second.data(), kSectorSize);
    }
    return result;
  }
  host::TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t*) override {
    return host::WriteProtectedResult(lba, count);
  }
  bool Flush() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < kHeaderSize) return 0;
  auto Store = std::make_unique<TSparseStore>();
  uint32_t Count = 0;
  std::memcpy(&Count, Data, 4);
  Store->Count = Count;
  for (size_t At = kHeaderSize; At + kRecordSize <= Size; At += kRecordSize) {
    uint32_t Sector = 0;
    std::memcpy(&Sector, Data + At, 4);
    Store->Sectors[Sector].assign(Data + At + 4, Data + At + kRecordSize);
  }
  static bool Started = false;
  if (!Started) {
    host::BuildMachine(host::TMachine{});
    InitRealModeUnit();
    Started = true;
  }
  host::MachineDisks().Clear();
  host::MachineDisks().Add("fuzz", std::move(Store));
  for (const bool LongNames : {true, false}) {
    host::TDosDescription Dos;
    Dos.LongNames = LongNames;
    host::InstallDosDisks(Dos, false);
    SetupDosBuffer(kDefaultBuffer);
    for (const host::TDosDiskDrive& Drive : host::DosDiskDrives()) {
      const uint8_t Index = uint8_t(Drive.Letter - 'A');
      TDeviceSpec Spec;
      if (DescribeDevice(Spec, diDos, -1, Index, -1, TDiskSettings{}) && Spec.Geometry.BytesPerSector == 512) {
        uint8_t Sector[kSectorSize];
        DosAbsoluteIo(xoRead, Index, 512, Spec.Geometry.TotalSectors - 1, 1, Sector);
      }
      TDosDriveParams Params;
      DosGetDriveParams(Index, Params);
      TDriveIdentity Identity;
      Win9xGetDriveParams(Index, Identity);
    }
  }
  return 0;
}

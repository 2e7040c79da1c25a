// Opening a described device as a TDisk, and freeing it.
#include <new>

#include "disk/disk.h"
#include "disk/methods/method_devices.h"
#include "disk/sector_io.h"
#include "platform/memblock.h"

namespace {

// Gives back what the disk holds besides its record.
void ReleaseDisk(TDisk& Disk) {
  if (Disk.Device != nullptr) {
    Disk.Device->Unlock();
    if (Disk.OwnsDevice) delete Disk.Device;
    Disk.Device = nullptr;
  }
  FreeDiskCache(Disk);
  Disk.Signature = 0;
}

}  // namespace

TDisk* OpenDisk(const TDeviceSpec& Spec, const TDiskSettings& Settings, TEngineReports& Reports, TDiskDevice* Device) {
  const uint16_t SectorSize = Spec.Geometry.BytesPerSector;
  const bool Owned = Device == nullptr;
  // The device first, even for a spec that cannot be opened: it holds what the description
  // opened (an image's file), and freeing it gives that back.
  if (Owned) Device = NewMethodDevice(Spec, Settings);
  if (Device == nullptr) return nullptr;
  void* Block = SectorSize != 0 ? AllocZeroBlock(int32_t(sizeof(TDisk))) : nullptr;
  if (Block == nullptr) {
    if (Owned) delete Device;
    return nullptr;
  }
  TDisk* Disk = new (Block) TDisk{};
  Disk->Geometry = Spec.Geometry;
  Disk->Interface = Spec.Interface;
  Disk->Number = Spec.Number;
  Disk->Unit = Spec.Unit;
  Disk->Method = Spec.Method;
  Disk->BiosChs = Spec.BiosChs;
  Disk->Identity = Spec.Identity;
  Disk->Device = Device;
  Disk->OwnsDevice = Owned;
  Disk->Settings = Settings;
  Disk->Reports = &Reports;
  Disk->MultiSector = (Spec.CheckBoxValues & doMultiSector) != 0;
  Disk->RawCd = (Spec.CheckBoxValues & doRawCd) != 0;
  Disk->MaxSectors = Disk->MultiSector ? Device->MaxTransferBytes() / SectorSize : 1;
  Device->Lock();
  SetupDiskCache(*Disk);
  if (Disk->SlotCount < 2) {
    ReleaseDisk(*Disk);
    ReleaseBlock(Block);
    return nullptr;
  }
  Disk->Signature = kDiskSignature;
  return Disk;
}

void FreeDisk(TDisk* Disk) {
  if (Disk == nullptr) return;
  ReleaseDisk(*Disk);
  ReleaseBlock(Disk);
}

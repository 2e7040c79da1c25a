// Opening a described device as a TDisk, and freeing it.
#include <new>

#include "disk/access_methods.h"
#include "disk/disk.h"
#include "disk/dos_buffer.h"
#include "disk/sector_io.h"
#include "platform/dos/dosfiles.h"
#include "platform/memblock.h"

namespace {

bool UsesDosBuffer(uint8_t Method) {
  return Method == amBiosChs || Method == amBiosExt || Method == amDosAbs || Method == amWin9xFat32 ||
         Method == amMscdex;
}

bool LocksDrive(uint8_t Method) { return Method == amDosAbs || Method == amWin9xFat32; }

// Gives back what the disk holds besides its record.
void ReleaseDisk(TDisk& Disk) {
  if (Disk.Method == amImage) CloseFileHandle(Disk.ImageHandle);
  if (LocksDrive(Disk.Method)) UnlockLogicalDrive(Disk.Unit);
  FreeDiskCache(Disk);
  Disk.Signature = 0;
}

}  // namespace

TDisk* OpenDisk(const TDeviceSpec& Spec) {
  const uint16_t SectorSize = Spec.Geometry.BytesPerSector;
  if (SectorSize == 0) return nullptr;
  if (UsesDosBuffer(Spec.Method)) {
    if (DiskDosBuffer.DataSize == 0) SetupDosBuffer();
    if (DiskDosBuffer.DataSize < SectorSize) return nullptr;
  }
  void* Block = AllocZeroBlock(int32_t(sizeof(TDisk)));
  if (Block == nullptr) {
    // Nothing of the spec stays open.
    if (Spec.Method == amImage) CloseFileHandle(Spec.ImageHandle);
    return nullptr;
  }
  TDisk* Disk = new (Block) TDisk{};
  Disk->Geometry = Spec.Geometry;
  Disk->PartitionState = Spec.PartitionState;
  Disk->Interface = Spec.Interface;
  Disk->Number = Spec.Number;
  Disk->Unit = Spec.Unit;
  Disk->Method = Spec.Method;
  Disk->ImageHandle = Spec.ImageHandle;
  Disk->BiosChs = Spec.BiosChs;
  Disk->Identity = Spec.Identity;
  Disk->MultiSector = (Spec.CheckBoxValues & doMultiSector) != 0;
  Disk->RawCd = (Spec.CheckBoxValues & doRawCd) != 0;
  Disk->MaxSectors = Disk->MultiSector ? MaxTransferBytes(Disk->Method, SectorSize) / SectorSize : 1;
  if (LocksDrive(Disk->Method)) LockLogicalDrive(Disk->Unit);
  SetupDiskCache(*Disk);
  if (Disk->SlotCount < 2) {
    ReleaseDisk(*Disk);
    ReleaseBlock(Block);
    return nullptr;
  }
  Disk->Signature = kDiskSignature;
  Disk->WrittenSinceScan = 0;
  return Disk;
}

void FreeDisk(TDisk* Disk) {
  if (Disk == nullptr) return;
  ReleaseDisk(*Disk);
  ReleaseBlock(Disk);
}

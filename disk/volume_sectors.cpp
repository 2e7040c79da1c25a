/*
 * Turns a unit number and byte offset into a device sector and offset, summing in 64 bits so that
 * overflow is caught before narrowing. Reads and writes share this mapping, then hand over to
 * ReadSectors or WriteSectors.
 */
#include "disk/volume_sectors.h"

#include "disk/sector_io.h"

bool MapVolumeSector(uint32_t SectorSize, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                     uint32_t& Sector, uint32_t& SectorOffset) {
  uint64_t S = VolumeStart;
  uint64_t O = Offset;
  if (UnitSize == SectorSize) {
    S += Unit;
  } else if (UnitSize < SectorSize) {
    uint32_t PerSector = SectorSize / UnitSize;  // units sharing one sector
    S += Unit / PerSector;
    // Unit 9 of 512 bytes, on 4096-byte sectors from sector 10, gives sector 11, byte 512.
    O += static_cast<uint64_t>(UnitSize) * (Unit % PerSector);
  } else {
    // Unit 3 of 2048 bytes at offset 1300, on 512-byte sectors, adds 12 + 2 sectors and leaves
    // byte 276.
    S += static_cast<uint64_t>(Unit) * (UnitSize / SectorSize) + Offset / SectorSize;
    O = Offset % SectorSize;
  }
  // Sector and SectorOffset stay untouched on failure.
  if (S > UINT32_MAX || O > UINT32_MAX) return false;
  Sector = static_cast<uint32_t>(S);
  SectorOffset = static_cast<uint32_t>(O);
  return true;
}

namespace {

// The device sector and offset of the unit; kNoSector, which both transfers refuse, when the
// unit lies past what a sector number reaches.
uint32_t DeviceSector(const TDisk& Disk, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t& Offset) {
  uint32_t Sector, SectorOffset;
  if (!MapVolumeSector(Disk.Geometry.BytesPerSector, VolumeStart, UnitSize, Unit, Offset, Sector, SectorOffset))
    return kNoSector;
  Offset = SectorOffset;
  return Sector;
}

}  // namespace

uint32_t ReadVolumeSectors(TDisk& Disk, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                           void* Buffer, uint32_t Bytes) {
  // DeviceSector rewrites Offset in place, so it must run before Offset is passed on.
  uint32_t Sector = DeviceSector(Disk, VolumeStart, UnitSize, Unit, Offset);
  return ReadSectors(Disk, Sector, Offset, Buffer, Bytes);
}

uint32_t WriteVolumeSectors(TDisk& Disk, uint32_t VolumeStart, uint32_t UnitSize, uint32_t Unit, uint32_t Offset,
                            const void* Buffer, uint32_t Bytes) {
  uint32_t Sector = DeviceSector(Disk, VolumeStart, UnitSize, Unit, Offset);
  return WriteSectors(Disk, Sector, Offset, Buffer, Bytes);
}

// A disk in memory: the sectors are a byte range of the caller's, which outlives the device.
// It serves the engine tests, the test drivers and the fuzz targets, with no virtual PC below.
#pragma once

#include <cstdint>

#include "disk/disk_device.h"

class TMemoryDevice : public TDiskDevice {
 public:
  // Bytes: Size bytes, whole sectors of BytesPerSector (a partial last sector is not used).
  TMemoryDevice(uint8_t* Data, uint64_t DataSize, uint16_t SectorSize, TMediaClass MediaClassOf = mcHardDisk)
      : Bytes(Data), Size(DataSize), BytesPerSector(SectorSize), Media(MediaClassOf) {}
  // Sectors past the end give deSectorNotFound and move nothing.
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
  uint32_t MaxTransferBytes() const override { return 0x40000000; }
  TMediaClass MediaClass() const override { return Media; }
  bool ReadsAheadFreely() const override { return true; }

 private:
  uint8_t* Bytes;
  uint64_t Size;
  uint16_t BytesPerSector;
  TMediaClass Media;
};

// A disk for fuzz targets whose sectors lie far apart: the input names the disk's size and
// gives the bytes of a few sectors, every other sector reads as zeros. Used by the targets
// that follow tables across a disk (the partition engine, the structure views).
//
// Input: bytes 0-3 the disk's sector count, byte 4 the target's options, then records of a
// 4-byte sector number and the 512 bytes of that sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "disk/disk.h"
#include "fuzz/fuzz_disk.h"

namespace fuzzdisk {

constexpr size_t kSparseHeaderSize = 5;
constexpr size_t kSparseRecordSize = 4 + kSectorSize;

// Zeros but for the sectors the input gives; read only.
class TSparseDevice : public TDiskDevice {
 public:
  std::map<uint32_t, const uint8_t*> Sectors;
  uint32_t MaxTransferBytes() const override { return 0x40000000; }
  TMediaClass MediaClass() const override { return mcHardDisk; }
  TDiskError Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) override;
};

// The input as a sparse disk: its sector count, the option byte and the sectors (pointing into
// Padded, which keeps the records). False for an input too short, too long or of no sectors.
bool ReadSparseInput(const uint8_t* Bytes, size_t Size, std::vector<uint8_t>& Padded, TSparseDevice& Device,
                     uint32_t& Total, uint8_t& Options);

// A disk over Device of Total sectors, of 63 sectors a track (255 heads with KeepHeads, else
// what the size gives), opened as a disk of partition state State; nil when refused.
TDisk* OpenSparseDisk(TSparseDevice& Device, uint32_t Total, bool KeepHeads, int32_t State);

}  // namespace fuzzdisk

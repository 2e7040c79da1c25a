/*
 * Serves fuzz input as a disk backed by a map from sector number to bytes. ReadSparseInput fills
 * the map, OpenSparseDisk opens a disk over it, and Transfer answers reads from it, so Padded must
 * outlive the disk unchanged.
 */
#include "fuzz/sparse_disk.h"

#include <cstring>

#include "disk/disk_errors.h"
#include "disk/engine_reports.h"
#include "disk/sector_io.h"

namespace fuzzdisk {

TDiskError TSparseDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  if (Operation != xoRead) return deWriteProtected;
  auto* Out = static_cast<uint8_t*>(Buffer);
  std::memset(Out, 0, size_t{Count} * kSectorSize);
  // Keys start at Sector or above, so the difference cannot wrap, whereas Sector + Count could
  // near the 32-bit limit.
  for (auto It = Sectors.lower_bound(Sector); It != Sectors.end() && It->first - Sector < Count; ++It)
    std::memcpy(Out + size_t{It->first - Sector} * kSectorSize, It->second, kSectorSize);
  return deOk;
}

bool ReadSparseInput(const uint8_t* Bytes, size_t Size, std::vector<uint8_t>& Padded, TSparseDevice& Device,
                     uint32_t& Total, uint8_t& Options) {
  if (Size < kSparseHeaderSize || Size > (4u << 20)) return false;
  std::memcpy(&Total, Bytes, 4);
  if (Total == 0) return false;
  Options = Bytes[4];
  Padded.assign(Bytes + kSparseHeaderSize, Bytes + Size);
  // Rounds up to whole records, so 517 bytes become 1032. This must precede the loop, since
  // resizing may move the bytes the map points to.
  Padded.resize((Padded.size() + kSparseRecordSize - 1) / kSparseRecordSize * kSparseRecordSize, 0);
  Device.Sectors.clear();
  for (size_t At = 0; At < Padded.size(); At += kSparseRecordSize) {
    uint32_t Sector;
    std::memcpy(&Sector, Padded.data() + At, 4);
    // A repeated sector number keeps its last record.
    if (Sector < Total) Device.Sectors[Sector] = Padded.data() + At + 4;
  }
  return true;
}

TDisk* OpenSparseDisk(TSparseDevice& Device, uint32_t Total, bool KeepHeads, int32_t State) {
  TDeviceSpec Spec = {};
  Spec.Interface = diAta;
  Spec.Method = amAta48;
  SetDiskGeometry(Total, 0, KeepHeads ? 255 : 0, 63, kSectorSize, Spec.Geometry, KeepHeads);
  Spec.CheckBoxValues = doMultiSector;
  Spec.PartitionState = State;
  return OpenDisk(Spec, FuzzSettings(), QuietReports(), &Device);
}

}  // namespace fuzzdisk

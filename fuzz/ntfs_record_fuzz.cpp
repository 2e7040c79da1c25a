// Fuzz target: MFT records. The input is a FILE record in its fixed-up form, optionally
// followed by more records. As it comes, it goes through the update-sequence checks and the
// attribute walk of a file read without a volume; then the records, sealed with their own
// update sequence, become MFT records 16, 17, ... of a small volume, where record 16 is opened
// as a file: its attribute list and extension records gathered, every attribute loaded and
// read, its name chosen, its folder index walked, and raw reads of the records from sectors.
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_record.h"
#include "fuzz/ntfs_fuzz_volume.h"
#include "platform/memblock.h"

namespace {

using namespace ntfsfuzz;

constexpr uint32_t kMaxRecords = 4;

// The raw bytes, unsealed, as a scan would meet them on a disk.
void CheckRaw(const uint8_t* Bytes, uint32_t Size) {
  std::vector<uint8_t> Copy(Bytes, Bytes + Size);
  for (uint32_t Stride : {0u, 512u}) {
    uint32_t Covered = Size;
    CheckFixups(Stride, Copy.data(), NtfsFileSignature, Covered);
    CheckAndApplyFixups(Stride, Copy.data(), NtfsFileSignature, Size);
    std::memcpy(Copy.data(), Bytes, Size);
  }
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
  if (Record == nullptr) return;
  std::memcpy(Record, Bytes, Size);
  TNtfsFile File;
  InitNtfsFile(File, nullptr, nullptr, kFirstRecord, -1, Record, Size, true);
  ExerciseFile(File);
  FreeNtfsFile(File);
}

void ReadRaw(TDisk& Disk) {
  const uint32_t Sector = (kMftCluster * kClusterSize + kFirstRecord * kRecordSize) / 512;
  for (uint32_t Room : {kRecordSize, 3 * kRecordSize + 100}) {
    auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Room)));
    if (Buffer == nullptr) return;
    for (uint32_t Size : {0u, kRecordSize}) {
      uint32_t z = Size;
      ReadRawFileRecords(Sector, Disk, Buffer, z, 8);
    }
    ReleaseBlock(Buffer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < 0x30 || Size > kMaxRecords * kRecordSize) return 0;
  CheckRaw(Bytes, uint32_t(Size < kRecordSize ? Size : kRecordSize));
  TNtfsImage Image;
  for (size_t At = 0, n = kFirstRecord; At < Size; At += kRecordSize, n++) {
    const size_t End = Size - At < kRecordSize ? Size : At + kRecordSize;
    Image.PutRecord(int32_t(n), std::vector<uint8_t>(Bytes + At, Bytes + End));
  }
  TOpenVolume Volume(Image.Bytes);
  ExerciseVolumeFile(Volume, kFirstRecord);
  ReadRaw(*Volume.Disk);
  return 0;
}

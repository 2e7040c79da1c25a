// Fuzz target: LZNT1 streams. The input is two bytes that choose how much is wanted, then the
// compressed bytes of one compression unit. They are decompressed into a buffer of exactly the
// size wanted, then read as the first unit of a compressed file of a small volume: its data
// clusters followed by sparse ones, read whole and in slices across chunk boundaries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_lznt1.h"
#include "fuzz/ntfs_fuzz_volume.h"

namespace {

using namespace ntfsfuzz;

constexpr uint32_t kUnitClusters = 16;
constexpr uint32_t kUnitBytes = kUnitClusters * kClusterSize;

std::vector<uint8_t> CompressedFile(uint32_t Clusters) {
  std::vector<std::pair<int32_t, int32_t>> Runs = {{int32_t(kDataCluster), int32_t(Clusters)}};
  if (Clusters < kUnitClusters) Runs.push_back({-1, int32_t(kUnitClusters - Clusters)});
  return TRecordBuilder(1)
      .Resident(atStandardInformation, u"", std::vector<uint8_t>(0x48, 0))
      .Resident(atFileName, u"", FileNameValue(u"packed", 5, 1))
      .NonResident(atData, u"", EncodeRuns(Runs), 0, kUnitClusters - 1, kUnitBytes, 1, 4)
      .Build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < 2 || Size > 2 + kUnitBytes) return 0;
  const uint32_t Wanted = (Bytes[0] | uint32_t(Bytes[1]) << 8) % kUnitBytes + 1;
  const std::vector<uint8_t> In(Bytes + 2, Bytes + Size);
  std::vector<uint8_t> Out(Wanted);
  if (DecompressLznt1(Out.data(), In.data(), Wanted, In.data() + In.size()) > Wanted) __builtin_trap();

  const uint32_t Clusters = uint32_t((In.size() + kClusterSize - 1) / kClusterSize);
  TNtfsImage Image;
  Image.PutRecord(kFirstRecord, CompressedFile(Clusters == 0 ? 1 : Clusters));
  Image.PutData(In.data(), In.size());
  TOpenVolume Volume(Image.Bytes);
  if (Volume.Fs == nullptr || Volume.Fs->Mft == nullptr) __builtin_trap();  // the volume is sound
  TNtfsFile File;
  if (OpenNtfsFile(File, *Volume.Fs, kFirstRecord) != 0) __builtin_trap();
  std::vector<uint8_t> Value(kUnitBytes);
  const uint32_t Slices[][2] = {{0, kUnitBytes}, {Wanted - 1, 5000}, {4090, 12}};
  for (const auto& [Offset, Count] : Slices) {
    TTransferBuffer Read{0, Value.data(), Count};
    ReadAttrByName(File, atData, nullptr, 0, Offset, Read);
    if (Read.Count > Count) __builtin_trap();
  }
  FreeNtfsFile(File);
  return 0;
}

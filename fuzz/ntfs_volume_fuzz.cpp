// Fuzz target: a whole NTFS volume from arbitrary bytes (sector 0 its boot sector), opened as
// the program opens one: its label, the MFT records read through $MFT and raw from sectors,
// the root folder walked, and the first files it lists opened and read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_volume.h"
#include "fuzz/ntfs_fuzz_volume.h"
#include "platform/memblock.h"

namespace {

using namespace ntfsfuzz;

constexpr int32_t kRootRecord = 5;
constexpr int32_t kFilesOpened = 12;
constexpr uint32_t kRecordsRead = 64;

// Record numbers of the first entries of the root folder.
std::vector<int32_t> RootEntries(TNtfsFile& Root) {
  std::vector<int32_t> Numbers;
  TNtfsIndexCursor c;
  int32_t Error = 0, Steps = 4096;
  if (!NtfsIndexOpen(c, Root, nullptr, 0, Error)) return Numbers;
  do {
    if (c.NotLast != 0 && int32_t(Numbers.size()) < kFilesOpened) Numbers.push_back(int32_t(NtLoad32(c.Entry)));
  } while (--Steps > 0 && NtfsIndexNext(c, Error));
  NtfsIndexClose(c);
  return Numbers;
}

void WalkVolume(TNtfsFs& Fs) {
  char Label[33];
  ReadNtfsVolumeLabel(*Fs.Disk, Fs.Boot, Label);
  auto* Raw = static_cast<uint8_t*>(AllocBlock(int32_t(8 * 1024)));
  if (Raw != nullptr) {
    uint32_t Size = 0;
    const int32_t Sector = NtfsClusterToDevSector(Fs, int32_t(Fs.MftCluster));
    if (Sector >= 0) ReadRawFileRecords(uint32_t(Sector), *Fs.Disk, Raw, Size, 8);
    ReleaseBlock(Raw);
  }
  if (Fs.Mft == nullptr) return;
  std::vector<uint8_t> Record(Fs.BytesPerMftRecord);
  for (uint32_t n = 0; n < Fs.MftRecordCount && n < kRecordsRead; n++) ReadMftRecord(Fs, int32_t(n), Record.data());
  TNtfsFile Root;
  if (OpenNtfsFile(Root, Fs, kRootRecord) != 0) return;
  ExerciseFile(Root);
  const std::vector<int32_t> Numbers = RootEntries(Root);
  FreeNtfsFile(Root);
  for (int32_t Number : Numbers) {
    TNtfsFile File;
    if (OpenNtfsFile(File, Fs, Number & 0xFFFFFF) != 0) continue;
    ExerciseFile(File);
    FreeNtfsFile(File);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < 512 || Size > (16u << 20)) return 0;
  TOpenVolume Volume(std::vector<uint8_t>(Bytes, Bytes + Size));
  if (Volume.Fs != nullptr) WalkVolume(*Volume.Fs);
  return 0;
}

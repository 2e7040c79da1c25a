// Fuzz target: a FAT volume from arbitrary bytes, opened through the disk layer and walked as
// the program walks volumes: every folder (deleted ones too), every file's chain, extents and
// first bytes, the deleted-start guesses, the folder map and owners, the label, the whole FAT,
// and the sector tests of the volume scan on every sector.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/extent_map.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_deleted.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_folder_map.h"
#include "fs/fat/fat_folder_start.h"
#include "fs/fat/fat_label.h"
#include "fs/fat/fat_plausible.h"
#include "fs/fat/fat_table.h"
#include "fs/fat/fat_walk_testing.h"
#include "fuzz/fuzz_disk.h"

namespace {

using fuzzdisk::kSectorSize;
constexpr uint32_t kReadBytes = 16384;       // of each file, so that a huge size stays cheap
constexpr size_t kScannedBytes = 64 * 1024;  // sectors given to the scan's tests
constexpr int32_t kScannedClusters = 16384;  // of the FAT read run by run

void ScanSectors(const std::vector<uint8_t>& Bytes, int32_t Highest) {
  for (size_t At = 0; At + kSectorSize <= Bytes.size() && At < kScannedBytes; At += kSectorSize) {
    const uint8_t* s = Bytes.data() + At;
    uint32_t Index;
    IsFat32TableSector(kSectorSize, s, Index);
    IsFat16TableSector(kSectorSize, s, Index);
    int32_t Links, Foreign;
    RateFatSector(true, s, uint32_t(At / kSectorSize), Highest, kSectorSize, Links, Foreign);
    RateFatSector(false, s, uint32_t(At / kSectorSize), Highest, kSectorSize, Links, Foreign);
    bool StartsFolder, HasEnd;
    int32_t Invalid;
    CheckDirSector(kSectorSize, s, Highest, StartsFolder, HasEnd, Invalid);
  }
}

void WalkVolume(TDisk& Disk, const TFatGeometry& Geometry) {
  TFatFs* Fs = OpenFatFs(Disk, Geometry);
  if (Fs == nullptr) return;
  char Label[12];
  ReadFatVolumeLabel(Disk, Geometry, Label);
  Fs->ClusterMap = NewObject<TExtentMap>();
  if (Fs->ClusterMap != nullptr) Fs->ClusterMap->Insert(0, 1, emFirstFragment | emLastFragment);
  std::vector<uint8_t> Data(kReadBytes);
  fatwalk::TWalker Walker(*Fs, true, [&](const fatwalk::TItem& Item) {
    TExtentList Extents;
    ExtentsInit(Extents);
    const int32_t Cluster = int32_t(EntryCluster(Item.Entry) & 0x0FFFFFFF);
    if (LoadFatClusterChain(*Fs, Extents, Cluster) == 0 && Item.Folder && Fs->ClusterMap != nullptr) {
      MapFolderChain(*Fs->ClusterMap, *Fs, Cluster, 0, 0);
      int32_t Position, Owner;
      FatOwnerOfCluster(*Fs, Cluster, Position, Owner);
    }
    if (Item.Start >= 0 && LoadFatFileExtents(*Fs, Item.Start, EntrySize(Item.Entry), Extents)) {
      TTransferBuffer Transfer;
      Transfer.Data = Data.data();
      Transfer.Count = EntrySize(Item.Entry) < kReadBytes ? EntrySize(Item.Entry) : kReadBytes;
      FatFileIo(*Fs, Extents, 0, Transfer);
      int32_t Length;
      uint16_t Name[LongNameBufferUnits];
      FindFatEntryByCluster(*Fs, Extents, Cluster, nullptr, Name, Length);
      ReadLongNameBefore(*Fs, Extents, 64, Name, Length);
    }
    ExtentsFree(Extents);
    return true;
  });
  Walker.Run();
  for (int32_t c = 2; c <= Fs->HighestCluster && c < kScannedClusters;) {
    int32_t Next = c, Position = -1;
    const int32_t n = FatCountRun(*Fs, Next, Position, 0, frAny);
    if (n <= 0) break;
    ReadFatEntry(*Fs, c);
    c += n;
  }
  if (Fs->RootStart >= 0 && Fs->DataStart >= 0) {
    std::vector<uint8_t> Buffer(Fs->BytesPerSector);
    FindFatFolderStart(Disk, Fs->StartSector, Fs->BytesPerSector, uint32_t(Fs->RootStart), 4, uint32_t(Fs->DataStart),
                       Fs->HighestCluster, Fs->SectorsPerCluster, Buffer.data());
  }
  FreeFatFs(Fs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < kSectorSize || Size > (64u << 20)) return 0;
  std::vector<uint8_t>& Image = fuzzdisk::DiskBytes();
  Image.assign(Bytes, Bytes + Size);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr) return 0;
  TFatGeometry Geometry;
  ParseFatBoot(0, Image.data(), true, Geometry);
  // Two bytes of the input pick the options a user could set: the FAT copy and the check flag.
  Geometry.FatCopyOption = Image[0x1FC] % 3;
  Geometry.CheckFatSectors = Image[0x1FD] & 1;
  WalkVolume(*Disk, Geometry);
  const int64_t Clusters =
      int64_t{Geometry.TotalSectors} / (Geometry.SectorsPerCluster != 0 ? Geometry.SectorsPerCluster : 1);
  ScanSectors(Image, int32_t(Clusters < INT32_MAX ? Clusters + 1 : INT32_MAX));
  FreeDisk(Disk);
  return 0;
}

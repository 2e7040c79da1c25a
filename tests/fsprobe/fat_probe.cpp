// fsprobe's commands on a FAT volume: listings through the folder walk, file data through
// FatFileIo, the chains, the table's runs, the label and the folder map.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "fs/extent_map.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_folder_map.h"
#include "fs/fat/fat_label.h"
#include "fs/fat/fat_table.h"
#include "fs/fat/fat_walk_testing.h"
#include "fs/fs_errors.h"
#include "tests/fsprobe/probe_common.h"
#include "tests/probe_support.h"

namespace {

constexpr uint32_t kPieceBytes = 1 << 20;  // bytes per FatFileIo call of cat

int List(TFatFs& Fs, bool WithDeleted) {
  fatwalk::TWalker Walker(Fs, WithDeleted, [](const fatwalk::TItem& Item) {
    std::printf("%s%s\t%lu\t%lu\t%s\n", Item.Deleted ? "x" : "", Item.Folder ? "d" : "f",
                (unsigned long)EntryCluster(Item.Entry), Item.Folder ? 0ul : (unsigned long)EntrySize(Item.Entry),
                Utf8(Item.Path).c_str());
    return true;
  });
  const int32_t Error = Walker.Run();
  std::fflush(stdout);
  return Error == 0 ? 0 : EngineFail(Error);
}

// The first file of the walk that Matches takes, live ones before deleted ones.
bool FindFile(TFatFs& Fs, bool WithDeleted, const std::function<bool(const fatwalk::TItem&)>& Matches,
              fatwalk::TItem& Found, uint8_t* Entry) {
  for (const bool Pass : {false, true}) {
    if (Pass && !WithDeleted) break;
    bool Hit = false;
    fatwalk::TWalker Walker(Fs, Pass, [&](const fatwalk::TItem& Item) {
      if (Item.Folder || !Matches(Item)) return true;
      Found = Item;
      std::memcpy(Entry, Item.Entry, FatDirEntrySize);
      Found.Entry = Entry;
      Hit = true;
      return false;
    });
    Walker.Run();
    if (Hit) return true;
  }
  return false;
}

int Cat(TFatFs& Fs, const char* Path, bool ById, uint32_t Id, bool WithDeleted) {
  // The virtual PC passes the arguments in code page 866, as the engine names the entries.
  const std::string Wanted = Path != nullptr ? std::string(Path) : std::string();
  fatwalk::TItem Item{};
  uint8_t Entry[FatDirEntrySize];
  const bool Found = FindFile(
      Fs, WithDeleted, [&](const fatwalk::TItem& i) { return ById ? EntryCluster(i.Entry) == Id : i.Path == Wanted; },
      Item, Entry);
  if (!Found) return EngineFail(fseNotFound);
  const uint32_t Size = EntrySize(Entry);
  if (Size == 0) return 0;
  TExtentList Extents;
  ExtentsInit(Extents);
  if (Item.Start < 2 || !LoadFatFileExtents(Fs, Item.Start, Size, Extents)) return EngineFail(fseNotFound);
  std::vector<uint8_t> Piece(kPieceBytes);
  int32_t Result = 0;
  for (uint32_t Done = 0; Done < Size;) {
    TTransferBuffer Transfer;
    Transfer.Data = Piece.data();
    Transfer.Count = Size - Done < kPieceBytes ? Size - Done : kPieceBytes;
    const uint32_t Asked = Transfer.Count;
    const int32_t Error = FatFileIo(Fs, Extents, Done, Transfer);
    if (Error != 0 && Result == 0) Result = Error;
    // Only what the engine read goes out: a size field larger than the clusters the volume
    // has for the file would otherwise pad it with zeros up to 4 GiB.
    if (!WriteAll(Piece.data(), Transfer.Count)) {
      ExtentsFree(Extents);
      return Fail("cannot write the data");
    }
    Done += Transfer.Count;
    if (Transfer.Count < Asked) {
      // The clusters ran out at the volume's end, which the engine reads as outside the file.
      if (Result == 0) Result = fseNotFound;
      break;
    }
  }
  ExtentsFree(Extents);
  return Result == 0 ? 0 : EngineFail(Result);
}

int Info(const TFatFs& Fs) {
  static const char* const Types[] = {"FAT12", "FAT16", "FAT32"};
  std::printf(
      "type %s\nbytes-per-sector %lu\nsectors-per-cluster %lu\nreserved %lu\nfats %lu\n"
      "sectors-per-fat %lu\nroot-entries %lu\ntotal-sectors %lu\nfat-in-use %ld\nroot-start %ld\n"
      "data-start %ld\nclusters %ld\nhighest-cluster %ld\nroot-cluster %lu\n",
      Fs.FatType >= 0 && Fs.FatType <= 2 ? Types[Fs.FatType] : "?", (unsigned long)Fs.BytesPerSector,
      (unsigned long)Fs.SectorsPerCluster, (unsigned long)Fs.ReservedSectors, (unsigned long)Fs.FatCount,
      (unsigned long)Fs.SectorsPerFat, (unsigned long)Fs.RootEntries, (unsigned long)Fs.TotalSectors, (long)Fs.FatInUse,
      (long)Fs.RootStart, (long)Fs.DataStart, (long)Fs.ClusterCount, (long)Fs.HighestCluster,
      (unsigned long)Fs.RootCluster);
  return 0;
}

int Chain(TFatFs& Fs, uint32_t First) {
  TExtentList Extents;
  ExtentsInit(Extents);
  const int32_t Error = LoadFatClusterChain(Fs, Extents, int32_t(First));
  for (int32_t i = 0; i < ExtentsCount(Extents); i++) {
    int32_t Start, Count;
    ExtentsGet(Extents, i, Start, Count);
    std::printf("%ld %ld\n", (long)Start, (long)Count);
  }
  ExtentsFree(Extents);
  std::fflush(stdout);
  return Error == 0 ? 0 : EngineFail(Error);
}

// Every run of linked clusters of the FAT, as the reference tools list the table.
int FatRuns(TFatFs& Fs) {
  for (int32_t c = 2; c <= Fs.HighestCluster;) {
    int32_t Next = c, Position = -1;
    const int32_t n = FatCountRun(Fs, Next, Position, 0, frAny);
    if (n <= 0) break;
    if (Next != fvFree && Next != fvBad) std::printf("%ld %ld %ld\n", (long)c, (long)n, (long)Next);
    c += n;
  }
  std::fflush(stdout);
  return 0;
}

int Label(TDisk& Disk, const TFatGeometry& Geometry) {
  char Text[12];
  if (!ReadFatVolumeLabel(Disk, Geometry, Text)) return EngineFail(fseNotFound);
  std::printf("%s\n", Utf8(Text).c_str());
  return 0;
}

// Enters every folder's chain into a map, each owned by its parent's first fragment, then
// prints what the map holds for each.
int Map(TFatFs& Fs) {
  std::unique_ptr<TExtentMap> Map(NewObject<TExtentMap>());
  if (Map == nullptr) return EngineFail(fseNoMemory);
  const int32_t RootCluster = Fs.FatType == ftFat32 ? int32_t(Fs.RootCluster) : 0;
  std::vector<std::pair<std::string, int32_t>> Folders;     // path, first entry
  std::vector<std::pair<int32_t, int32_t>> EntryOfCluster;  // folder cluster, its first entry
  int32_t RootEntry = RootCluster >= 2                   ? MapFolderChain(*Map, Fs, RootCluster, 0, 0)
                      : Map->Insert(0, 1, 0xC00000) >= 0 ? 0
                                                         : -1;
  Folders.push_back({"", RootEntry});
  EntryOfCluster.push_back({0, RootEntry});
  fatwalk::TWalker Walker(Fs, false, [&](const fatwalk::TItem& Item) {
    if (!Item.Folder) return true;
    int32_t Owner = 0;
    for (const auto& [Cluster, Entry] : EntryOfCluster)
      if (Cluster == Item.Parent) Owner = Entry;
    const int32_t First = MapFolderChain(*Map, Fs, Item.Start, Owner, 0);
    Folders.push_back({Item.Path, First});
    EntryOfCluster.push_back({Item.Start, First});
    return true;
  });
  Walker.Run();
  for (const auto& [Path, First] : Folders) {
    std::printf("%s", Utf8(Path).c_str());
    for (int32_t e = First; e >= 0 && e < Map->Count; e++) {
      const int32_t Value = Map->GetField(e, emValue);
      if (e > First && (Value & emFirstFragment) != 0) break;
      std::printf("\t%ld %ld", (long)Map->GetField(e, emStart), (long)Map->GetField(e, emLength));
      if ((Value & emLastFragment) != 0) break;
    }
    std::printf("\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int RunFatProbe(TDisk& Disk, const uint8_t* Boot, const TProbeCommand& Command) {
  const std::string& Name = Command.Name;
  if (Command.Attr != nullptr) return Usage();
  if (IsNtfsWriteCommand(Name)) return Fail("put, mkdir, rm and reindex take NTFS volumes only");
  TFatGeometry Geometry;
  ParseFatBoot(Command.Offset, Boot, true, Geometry);
  std::unique_ptr<TFatFs, void (*)(TFatFs*)> Volume(OpenFatFs(Disk, Geometry), FreeFatFs);
  if (Volume == nullptr) return EngineFail(fseNoMemory);
  TFatFs& Fs = *Volume;
  if (Name == "ls") return List(Fs, Command.Deleted);
  if (Name == "cat")
    return Cat(Fs, Command.ById ? nullptr : Command.Rest[0], Command.ById, Command.Number, Command.Deleted);
  if (Name == "info") return Info(Fs);
  if (Name == "chain") return Chain(Fs, Command.Number);
  if (Name == "fat") return FatRuns(Fs);
  if (Name == "label") return Label(Disk, Geometry);
  return Map(Fs);
}

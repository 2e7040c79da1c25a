/*
 * Fills object references for what a FAT volume holds: the root, folders, files, single clusters
 * and the allocation tables. File and folder opens go through InitFatObjectRef, which checks the
 * cluster, loads the chain and works out the allocated size; its callers then put in the real
 * entry, parent, long name and view. OpenFatCluster and OpenFatTable give sector references with a
 * cursor instead. Folder references write the root as cluster 0 on FAT32 too, and ChainStart turns
 * that 0 back into the real cluster before a chain is loaded.
 */
#include <algorithm>
#include <cstring>

#include "disk/disk.h"
#include "disk/extents.h"
#include "editor/object_open.h"
#include "fs/fat/fat_boot.h"
#include "fs/fat/fat_deleted.h"
#include "fs/fat/fat_dir_cursor.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_folder_map.h"
#include "fs/fat/fat_fs.h"
#include "platform/text/format.h"

namespace {

bool IsFat32(const TFatFs& Fs) { return Fs.FatType == ftFat32; }

bool IsFat32Root(const TFatFs& Fs, int32_t Cluster) { return IsFat32(Fs) && uint32_t(Cluster) == Fs.RootCluster; }

// 0 passes, as it stands for the root or for a file without data; 1 names no cluster.
bool ValidCluster(const TFatFs& Fs, int32_t Cluster) {
  return Cluster >= 0 && Cluster <= Fs.HighestCluster && Cluster != 1;
}

// The cluster a folder chain starts at: the root is 0 on FAT12/16, its cluster on FAT32.
int32_t ChainStart(const TFatFs& Fs, int32_t Cluster) {
  return Cluster == 0 && IsFat32(Fs) ? int32_t(Fs.RootCluster) : Cluster;
}

// The cluster of an entry as a folder's "." and ".." give it (the high word's low 12 bits).
int32_t DotCluster(const uint8_t* Entry) {
  const uint32_t High = uint32_t(Entry[deClusterHigh] | Entry[deClusterHigh + 1] << 8) & 0x0FFF;
  return int32_t(High << 16 | uint32_t(Entry[deClusterLow] | Entry[deClusterLow + 1] << 8));
}

// Fills the 11-byte name field without a terminator: cluster 5 gives $F_00000005. The third
// character is the one OpenFatFolder changes when it cannot find the real name.
void SetSyntheticName(uint8_t* Entry, uint32_t Cluster) {
  char Name[16];
  if (Cluster == 0) {
    std::memcpy(Name, "$ROOT      ", 11);
  } else {
    TFormatArgs Args;
    Args.AddLong(Cluster);
    FormatText(Name, "$F_%08lx ", Args, 11);
  }
  std::memcpy(Entry + deName, Name, 11);
}

// The entry of the folder whose first cluster is Cluster, searched in the chain of the folder
// Parent (0 the root); -1 when it is not there.
int32_t FindInFolder(TFatFs& Fs, int32_t Parent, int32_t Cluster, uint8_t* Entry, uint16_t* LongName, int32_t& Length) {
  TExtentList Chain;
  ExtentsInit(Chain);
  int32_t Index = -1;
  if (LoadFatFileExtents(Fs, ChainStart(Fs, Parent), 0, Chain))
    Index = FindFatEntryByCluster(Fs, Chain, Cluster, Entry, LongName, Length);
  ExtentsFree(Chain);
  return Index;
}

}  // namespace

bool InitFatObjectRef(TFatFs& Fs, int32_t Cluster, uint32_t Size, bool IsFolder, TObjectRef& Ref) {
  if (!ValidCluster(Fs, Cluster)) return false;
  // Built aside, so that a failure leaves the caller's reference untouched. The byte copy at the
  // end hands the extents over to Ref, and New must not be released after it.
  TObjectRef New;
  InitFatVolumeRef(New, Fs.Disk, &Fs, okFatFile);
  TFatFilePart& f = New.Fat;
  f.FirstCluster = IsFolder && IsFat32Root(Fs, Cluster) ? 0 : uint32_t(Cluster);
  f.ParentCluster = -1;
  if (IsFolder) f.Entry[deAttributes] = daFolder;
  SetSyntheticName(f.Entry, f.FirstCluster);
  // An empty file has no chain to load, and its extents stay empty; cluster 0 is looked up only
  // for a folder or a nonzero size.
  if (Cluster != 0 || Size != 0 || IsFolder) {
    if (!LoadFatFileExtents(Fs, Cluster, Size, f.Extents)) {
      ExtentsFree(f.Extents);
      return false;
    }
  }
  if (Cluster == 0 && !IsFat32(Fs)) {
    f.AllocatedSectors = Fs.RootStart >= 0 && Fs.DataStart >= Fs.RootStart ? uint32_t(Fs.DataStart - Fs.RootStart) : 0;
  } else {
    // The larger of what the size needs and what the chain holds. With 2048-byte clusters of 4
    // sectors, 5000 bytes need 3 clusters; a chain of 4 raises that to 4, or 16 sectors.
    const uint64_t BySize =
        Fs.BytesPerCluster == 0 ? 0 : (uint64_t(Size) + Fs.BytesPerCluster - 1) / Fs.BytesPerCluster;
    const uint64_t Clusters = std::max<uint64_t>(BySize, uint64_t(std::max<int64_t>(0, ExtentsTotal(f.Extents))));
    f.AllocatedSectors = uint32_t(std::min<uint64_t>(0xFFFFFFFF, Clusters * Fs.SectorsPerCluster));
  }
  std::memcpy(static_cast<void*>(&Ref), &New, sizeof Ref);
  return true;
}

bool OpenFatRoot(TFatFs& Fs, TObjectRef& Ref) {
  if (!InitFatObjectRef(Fs, ChainStart(Fs, 0), 0, true, Ref)) return false;
  Ref.Fat.FirstCluster = 0;
  Ref.Fat.Entry[deAttributes] = daFolder;
  Ref.ViewKind = vkFatDir;
  return true;
}

bool OpenFatFolder(TFatFs& Fs, int32_t Cluster, TObjectRef& Ref) {
  // The root has no "." and ".." entries, so it must not reach the check below.
  if (Cluster == 0 || IsFat32Root(Fs, Cluster)) return OpenFatRoot(Fs, Ref);
  if (!InitFatObjectRef(Fs, Cluster, 0, true, Ref)) return false;
  TFatFilePart& f = Ref.Fat;
  // Room for the first two entries. The buffer starts zeroed and the read's result is not looked
  // at: if nothing arrives, the "." check fails and the folder still opens, under its $FR name and
  // with parent -1.
  uint8_t Head[64] = {};
  TTransferBuffer t{0, Head, sizeof Head};
  FatFileIo(Fs, f.Extents, 0, t);
  if (DotCluster(Head) != Cluster || std::memcmp(Head + deName, FatDotName, 11) != 0) {
    f.Entry[deName + 2] = 'R';
  } else {
    // The "." entry under the synthetic name, and the parent from "..".
    std::memcpy(f.Entry + 11, Head + 11, FatDirEntrySize - 11);
    const int32_t Parent = DotCluster(Head + FatDirEntrySize);
    // A ".." of 1 or beyond the last cluster leaves the parent at -1, and the name keeps its $F_
    // form.
    if (Parent == 0 || (Parent >= 2 && Parent <= Fs.HighestCluster))
      f.ParentCluster = IsFat32Root(Fs, Parent) ? 0 : Parent;
    if (f.ParentCluster >= 0) {
      uint8_t Entry[FatDirEntrySize];
      int32_t Length = 0;
      if (FindInFolder(Fs, f.ParentCluster, Cluster, Entry, f.LongName, Length) >= 0) {
        std::memcpy(f.Entry, Entry, sizeof Entry);
        f.LongNameLength = Length;
      } else {
        f.Entry[deName + 2] = 'L';
      }
    }
  }
  f.Entry[deAttributes] |= daFolder;
  Ref.ViewKind = vkFatDir;
  return true;
}

bool OpenFatEntry(TFatFs& Fs, int32_t ParentCluster, int32_t Cluster, const uint8_t* Entry, const uint16_t* LongName,
                  int32_t LongNameLength, bool GuessDeleted, TObjectRef& Ref) {
  const bool Folder = (Entry[deAttributes] & daFolder) != 0;
  const uint32_t Size = EntrySize(Entry);
  // Cluster 0 is accepted only for a file of size 0. This is checked on the cluster passed in,
  // before a guess may replace it.
  if (Cluster == 1 || (Cluster == 0 && (Folder || Size != 0))) return false;
  if (IsFat32Root(Fs, ParentCluster)) ParentCluster = 0;
  if (GuessDeleted) {
    const int32_t Guess = GuessDeletedStartCluster(Fs, Entry, ParentCluster);
    if (Guess >= 0) Cluster = Guess;
  }
  if (!InitFatObjectRef(Fs, Cluster, Size, Folder, Ref)) return false;
  TFatFilePart& f = Ref.Fat;
  std::memcpy(f.Entry, Entry, FatDirEntrySize);
  Ref.ViewKind = Folder ? vkFatDir : LastHexTextKind;
  f.ParentCluster = ParentCluster;
  // A null name or a negative length counts as no long name; more than 260 characters are cut.
  f.LongNameLength = LongName == nullptr ? 0 : std::clamp(LongNameLength, 0, 260);
  if (f.LongNameLength > 0) std::memcpy(f.LongName, LongName, sizeof(uint16_t) * size_t(f.LongNameLength));
  return true;
}

bool OpenFatFolderAt(TFatFs& Fs, int32_t FolderCluster, int32_t ChildCluster, TObjectRef& Ref) {
  if (!OpenFatFolder(Fs, FolderCluster, Ref)) return false;
  int32_t Length = 0;
  const int32_t e = FindFatEntryByCluster(Fs, Ref.Fat.Extents, ChildCluster, nullptr, nullptr, Length);
  // Entries per sector, at least 1 so that the division below is defined. With 512-byte sectors k
  // is 16, so entry 35 is unit 2, byte 96, index 3. A child that is not found leaves the cursor
  // alone, and the open still succeeds.
  const int32_t k = std::max<int32_t>(1, int32_t(Fs.BytesPerSector / FatDirEntrySize));
  if (e >= 0) {
    Ref.UnitPos = uint32_t(e / k);
    Ref.ByteOffset = uint32_t(e % k) * FatDirEntrySize;
    Ref.EntryIndex = e % k;
  }
  Ref.ViewKind = vkFatDir;
  return true;
}

bool OpenFatDirEntry(TObjectRef& Ref, const uint8_t* Entry, int32_t EntryNumber, const uint16_t* LongName,
                     int32_t LongNameLength) {
  // Volume and folder are read out before the release, which ends the use of Ref's old contents.
  // Entry and LongName are still read after it, so they must not point into memory that Ref owns.
  TFatFs* Fs = Ref.Kind == okFatFile ? Ref.Fat.FatFs : Ref.Kind == okSectors ? Ref.Range.RangeFatFs : nullptr;
  const int32_t Folder = Ref.Kind == okFatFile ? int32_t(Ref.Fat.FirstCluster) : -1;
  FreeObjectRef(Ref);
  if (Fs == nullptr) return false;
  const bool IsFolder = (Entry[deAttributes] & daFolder) != 0;
  const int32_t Start = GuessDeletedStartCluster(*Fs, Entry, Folder);
  if (Start < 0) return false;
  // "." leads to the folder just left, so there is nothing new to open; the caller is left with a
  // released reference.
  if (EntryNumber == 0 && IsFolder && std::memcmp(Entry, FatDotName, 11) == 0 && Folder > 0 && Start == Folder)
    return false;
  // Going up puts the cursor on the entry of the folder it came from.
  if (EntryNumber == 1 && IsFolder && std::memcmp(Entry, FatDotDotName, 11) == 0)
    return OpenFatFolderAt(*Fs, Start, Folder, Ref);
  if (!OpenFatEntry(*Fs, Folder, Start, Entry, LongName, LongNameLength, false, Ref)) return false;
  if (IsFolder) Ref.EntryIndex = 1;
  return true;
}

bool OpenFatClusterOwner(TFatFs& Fs, int32_t Cluster, TObjectRef& Ref) {
  if (Cluster == 0 || Cluster == 1) return IsFat32(Fs) && OpenFatRoot(Fs, Ref);
  int32_t Position = -1, Owner = -1;
  const int32_t Head = FatOwnerOfCluster(Fs, Cluster, Position, Owner);
  if (Head < 0) return false;
  // No folder lists the FAT32 root, so it cannot be found through an entry as the other chains
  // are.
  if (IsFat32Root(Fs, Head)) {
    if (!OpenFatRoot(Fs, Ref)) return false;
  } else {
    uint8_t Entry[FatDirEntrySize];
    uint16_t LongName[260];
    int32_t Length = 0;
    if (Owner < 0 || FindInFolder(Fs, Owner, Head, Entry, LongName, Length) < 0) return false;
    if (!OpenFatEntry(Fs, Owner, Head, Entry, LongName, Length, false, Ref)) return false;
  }
  // Turns the cluster's place in the chain into a sector: place 2 with 4 sectors per cluster is
  // unit 8.
  const int64_t Rel = ExtentsToRel(Ref.Fat.Extents, Cluster);
  if (Rel >= 0) Ref.UnitPos = uint32_t(std::min<int64_t>(0xFFFFFFFF, Rel * Fs.SectorsPerCluster));
  Ref.EntryIndex = 0;
  return true;
}

bool OpenFatCluster(TFatFs& Fs, int32_t Cluster, TObjectRef& Ref) {
  if (Cluster < 0 || Cluster > Fs.HighestCluster) return false;
  const uint32_t d = Fs.DeviceSectorSize == 0 ? 512 : Fs.DeviceSectorSize;
  TObjectRef New;
  InitFatVolumeRef(New, Fs.Disk, &Fs, okSectors);
  if (Cluster <= 1 && !IsFat32(Fs)) {
    if (Fs.RootStart < 0 || Fs.DataStart < Fs.RootStart) return false;
    const uint32_t Sectors = uint32_t(Fs.DataStart - Fs.RootStart);
    New.Range.FirstUnit = uint32_t(Fs.RootStart);
    New.Range.UnitCount = Sectors;
    // Volume sectors converted to device sectors, rounded up: 32 of 512 bytes take 4 of 4096.
    New.Range.DiskSectors = uint32_t((uint64_t(Sectors) * Fs.BytesPerSector + d - 1) / d);
  } else {
    const int32_t Sector = FatClusterToSector(Fs, Cluster <= 1 ? int32_t(Fs.RootCluster) : Cluster);
    if (Sector < 0) return false;
    New.UnitPos = uint32_t(Sector);
    New.ByteOffset = 0;
  }
  std::memcpy(static_cast<void*>(&Ref), &New, sizeof Ref);
  return true;
}

bool OpenFatTable(TFatFs& Fs, int32_t Copy, int32_t Cluster, TObjectRef& Ref) {
  if (Cluster < 0 || Cluster == 1 || Cluster > Fs.HighestCluster || Copy < 0 || uint32_t(Copy) >= Fs.FatCount)
    return false;
  const uint32_t d = Fs.DeviceSectorSize == 0 ? 512 : Fs.DeviceSectorSize;
  TObjectRef New;
  InitFatVolumeRef(New, Fs.Disk, &Fs, okSectors);
  // The copies follow the reserved sectors one after another: with 1 reserved and 9 per table,
  // copy 1 starts at sector 10.
  New.Range.FirstUnit = uint32_t(Copy) * Fs.SectorsPerFat + Fs.ReservedSectors;
  New.Range.UnitCount = Fs.SectorsPerFat;
  New.Range.DiskSectors = uint32_t((uint64_t(Fs.SectorsPerFat) * Fs.BytesPerSector + d - 1) / d);
  const uint64_t c = uint32_t(Cluster);
  // Counted from the start of this copy, not of the volume. On FAT16 cluster 300 is at byte 600,
  // so unit 1, byte 88 with 512-byte sectors. The FAT12 offset is rounded up, which for an odd
  // cluster skips the byte shared with its neighbour.
  const uint64_t Byte = Fs.FatType == ftFat12 ? (3 * c + 1) / 2 : Fs.FatType == ftFat16 ? 2 * c : 4 * c;
  const uint32_t B = Fs.BytesPerSector == 0 ? 512 : Fs.BytesPerSector;
  New.UnitPos = uint32_t(Byte / B);
  New.ByteOffset = uint32_t(Byte % B);
  New.EntryIndex = -1;
  New.ViewKind = Fs.FatType == ftFat12 ? vkFat12Table : Fs.FatType == ftFat16 ? vkFat16Table : vkFat32Table;
  std::memcpy(static_cast<void*>(&Ref), &New, sizeof Ref);
  return true;
}

// The FAT volume's answers about sectors and clusters, its entries as file records, and the
// cluster-owner map.
#include "app/volumes/fat_volume.h"

#include <cstdlib>
#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/extent_map.h"
#include "fs/fat/fat_deleted.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_folder_map.h"
#include "fs/fat/fat_names.h"
#include "fs/fat/fat_table.h"
#include "fs/file_entry.h"
#include "fs/fs_errors.h"
#include "platform/text/codepage.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Put together byte by byte, so the little-endian fields may lie at odd addresses.
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Load32(const uint8_t* p) { return uint32_t(Load16(p)) | uint32_t(Load16(p + 2)) << 16; }

// DOS times count seconds in steps of two; ExtraSeconds and Milliseconds supply the finer part
// where the entry has one.
int64_t DosFileTime(uint32_t Dos, uint32_t ExtraSeconds, uint32_t Milliseconds) {
  TDateTimeRec Rec{};
  DosToDateRec(Dos, Rec);
  Rec.Second = uint16_t(Rec.Second + ExtraSeconds);
  Rec.Millisecond = uint16_t(Milliseconds);
  uint64_t Time = 0;
  DateRecToFileTime(Time, Rec);
  return int64_t(Time);
}

}  // namespace

void FileEntryFromFatEntry(const uint8_t* Entry, const uint16_t* LongName, int32_t LongLength, TFileEntry& Out) {
  std::memset(&Out, 0, sizeof Out);
  // Without an entry the caller gets a zeroed record.
  if (Entry == nullptr) return;
  uint32_t Attributes = Load16(Entry + deAttributes);
  if (Entry[0] == deStandsForE5 || Entry[0] == deDeleted) Attributes |= faDeleted;
  Out.Attributes = TFileAttr(Attributes);
  Out.ModificationTime = DosFileTime(uint32_t(Load16(Entry + 22)) | uint32_t(Load16(Entry + 24)) << 16, 0, 0);
  // The byte in front of the creation time counts 10 ms units up to two seconds.
  const uint8_t Tenths = Entry[13];
  // A count of 150 adds 1 second and 500 milliseconds.
  Out.CreationTime = DosFileTime(Load32(Entry + 14), Tenths / 100, (Tenths % 100) * 10);
  // FAT keeps only a date for the last access; it goes into the upper half and the time stays
  // zero.
  Out.AccessTime = DosFileTime(uint32_t(Load16(Entry + 18)) << 16, 0, 0);
  Out.Size = Load32(Entry + deSize);
  FatNameToFileName(Out.ShortName, Entry);
  if (LongName != nullptr && LongLength > 0) {
    const int32_t Units = LongLength < LongNameMax ? LongLength : LongNameMax;
    Utf16ToOem(LongName, Out.Name, Units);
  } else {
    // Name is filled in either case. ShortName holds text only beside a long name, so an empty
    // ShortName means Name is itself the short one.
    std::memcpy(Out.Name, Out.ShortName, sizeof Out.ShortName);
    Out.ShortName[0] = '\0';
  }
}

// From here the volume owns Served, and the destructor frees it. On null nothing is taken over.
bool TFatVolume::Init(TFatFs* Served) {
  if (Served == nullptr) return false;
  TVolume::Init();
  Kind = volFat;
  Fs = Served;
  CurrentFolder = -1;
  ExtentsInit(FolderExtents);
  return true;
}

TFatVolume::~TFatVolume() {
  if (FolderExtentsLoaded) ExtentsFree(FolderExtents);
  std::free(Fragments);
  if (Fs != nullptr) FreeFatFs(Fs);  // the cluster map with it
  Depth = 0;
  CurrentFolder = -1;
}

// Takes ownership of Table, which must come from malloc because std::free releases it. The old
// table is freed first, so passing the current one again would leave a dangling pointer. A null
// table or a count below 1 gives a count of 0.
void TFatVolume::SetFragments(TFolderFragment* Table, int32_t Count) {
  std::free(Fragments);
  Fragments = Table;
  FragmentCapacity = FragmentCount = Table != nullptr && Count > 0 ? Count : 0;
}

char* TFatVolume::DescribeSector(char* Text, TDevicePos Pos) {
  *Text = '\0';
  if (Pos.Sector < Fs->StartSector) return Text;
  const uint64_t s = Pos.Sector - Fs->StartSector;
  const uint32_t D = Fs->DeviceSectorSize != 0 ? Fs->DeviceSectorSize : 512;
  const uint32_t B = Fs->BytesPerSector;
  // Converts the device position to a sector of the volume's own size. With 512-byte device
  // sectors and 2048-byte volume sectors, device sector 9 lies in sector 2. The other way round,
  // device sector 3 at offset 1024 is 3 * 4 + 2 = 14.
  const uint64_t v = D < B ? s / (B / D) + Pos.Offset / B : s * (D / B) + Pos.Offset / B;
  TFormatArgs Head;
  Head.AddLong(uint32_t(v));
  char* End = FormatText(Text, Msg(512), Head, PositionTextMax);
  const int32_t Room = PositionTextMax - int32_t(End - Text);
  const uint64_t FatEnd = uint64_t(Fs->ReservedSectors) + uint64_t(Fs->FatCount) * Fs->SectorsPerFat;
  TFormatArgs Args;
  if (v < Fs->ReservedSectors) {
    Args.AddLong(uint32_t(v));
    return FormatText(End, Msg(513), Args, Room);
  }
  if (v < FatEnd && Fs->SectorsPerFat != 0) {
    // Tables are numbered from 1. With 32 reserved sectors and 100 per table, sector 140 is in
    // table 2 at its sector 8.
    const uint64_t n = (v - Fs->ReservedSectors) / Fs->SectorsPerFat + 1;
    Args.AddLong(uint32_t(n));
    Args.AddLong(uint32_t(v - Fs->ReservedSectors - (n - 1) * Fs->SectorsPerFat));
    return FormatText(End, Msg(514), Args, Room);
  }
  // Without a known data start only the sector number written above can be given.
  if (Fs->DataStart < 0) return End;
  const uint64_t DataStart = uint64_t(Fs->DataStart);
  if (v < DataStart) {
    // On FAT32 nothing lies between the tables and the data; the fixed root fills that gap.
    if (Fs->RootStart < 0 || v < uint64_t(Fs->RootStart)) return End;
    Args.AddLong(uint32_t(v - uint64_t(Fs->RootStart)));
    return FormatText(End, Msg(515), Args, Room);
  }
  // Clusters are numbered from 2, so a highest cluster of 101 means 100 clusters of data.
  if (v < DataStart + uint64_t(Fs->HighestCluster - 1) * Fs->SectorsPerCluster) {
    Args.AddLong(uint32_t(FatSectorToCluster(*Fs, int32_t(v))));
    Args.AddLong(uint32_t((v - DataStart) % Fs->SectorsPerCluster));
    return FormatText(End, Msg(516), Args, Room);
  }
  return End;
}

void TFatVolume::GetExtent(uint32_t& FirstSector, uint32_t& SectorCount) {
  FirstSector = Fs->StartSector;
  SectorCount = Fs->DeviceSectors;
}

int32_t TFatVolume::LastCluster() { return Fs->HighestCluster; }
int32_t TFatVolume::BootCopySector() { return Fs->FatType == ftFat32 ? 6 : -1; }
int32_t TFatVolume::PosToCluster(TDevicePos Pos) {
  return FatPosToCluster(*Fs, int32_t(Pos.Sector), int32_t(Pos.Offset));
}

int32_t TFatVolume::GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode) {
  // Numbers 0 and 1 have no chain. They are returned as one run up to cluster 2, of length 2 from
  // 0 and 1 from 1, and the zeroed Cluster ends the walk.
  if (Cluster == 0 || Cluster == 1) {
    const int32_t Run = 2 - Cluster;
    Cluster = 0;
    MapPosition = -1;
    return Run;
  }
  const int32_t Run = FatCountRun(*Fs, Cluster, MapPosition, Limit, Mode);
  // A run that ends on the bad mark continues nowhere.
  if (Cluster == fvBad) Cluster = 0;
  return Run;
}

void TFatVolume::GetReservedClusters(int32_t& First, int32_t& Count) {
  First = 0;
  Count = 2;
}

bool TFatVolume::HasAllocationInfo() { return Fs->FatInUse != -1; }

int32_t TFatVolume::GetClusterRunState(int32_t Cluster, int32_t Limit, int32_t& Length) {
  // The two reserved numbers are reported as free, cut to Limit.
  if (Cluster <= 1) {
    Length = 2 - Cluster < Limit ? 2 - Cluster : Limit;
    return csFree;
  }
  if (Cluster > Fs->HighestCluster) {
    Length = Limit;
    return csFree;
  }
  // Next goes in as the cluster and comes back as the table value that decides the state, so
  // Cluster itself is kept for the second scan.
  int32_t Next = Cluster;
  Length = ScanFatRun(*Fs, Next, Limit, frAny);
  if (Next == fvFree) return csFree;
  if (Next == fvBad) return csBad;
  if (Length < Limit && Length > 0) {
    // A used run goes on over chains that are not contiguous, up to a free or bad entry.
    int32_t More = Cluster + Length;
    Length += ScanFatRun(*Fs, More, Limit - Length, frUsedNotBad);
  }
  return csUsed;
}

// Returns 0 for a free cluster or one outside the volume, 3 for a bad one and 1 for a used one.
int32_t TFatVolume::ClusterState(int32_t Cluster) {
  if (Cluster < 2 || Cluster > Fs->HighestCluster) return 0;
  int32_t Value = Cluster;
  ScanFatRun(*Fs, Value, 1, frAny);
  if (Value == fvFree) return 0;
  return Value == fvBad ? 3 : 1;
}

bool TFatVolume::HasExtentMap() { return Fs->ClusterMap != nullptr; }
TExtentMap* TFatVolume::GetExtentMap() { return Fs->ClusterMap; }

// Looks for the entry among those of the folder starting at Parent. The result is always true: if
// no name is found, Entry gets one made from the cluster number.
bool TFatVolume::GetEntryByCluster(int32_t Parent, int32_t Cluster, TFileEntry& Entry) {
  std::memset(&Entry, 0, sizeof Entry);
  TExtentList Chain;
  ExtentsInit(Chain);
  if (LoadFatFileExtents(*Fs, Parent, 0, Chain)) {
    uint8_t Found[FatDirEntrySize];
    uint16_t LongName[LongNameBufferUnits];
    int32_t Length = 0;
    if (FindFatEntryByCluster(*Fs, Chain, Cluster, Found, LongName, Length) >= 0)
      FileEntryFromFatEntry(Found, LongName, Length, Entry);
  }
  ExtentsFree(Chain);
  if (Entry.Name[0] == '\0') {
    // A name of the cluster's digits with a dot after the eighth: it reads as a file name.
    char Digits[24];
    TFormatArgs Args;
    Args.AddLong(uint32_t(Cluster));
    FormatText(Digits, "$F%08ld", Args, 20);
    const size_t n = std::strlen(Digits);
    std::memcpy(Entry.Name, Digits, n < 8 ? n : 8);
    // Cluster 1234 formats as "$F00001234" and becomes "$F000012.34". The + 1 copies the
    // terminator too.
    if (n > 8) {
      Entry.Name[8] = '.';
      std::memcpy(Entry.Name + 9, Digits + 8, n - 8 + 1);
    }
  }
  return true;
}

// A first fragment's value carries the index of its owner's map entry, a later one's its distance
// from the first. For entry 7 with number 2 the head is entry 5, and ChainOffset is the lengths of
// entries 5 and 6 added up. The owner is then read from the head, so a chain's fragments must stay
// next to each other in the map.
void TFatVolume::GetMapEntryInfo(int32_t Entry, int32_t& Fragment, int32_t& Start, int32_t& Length,
                                 int32_t& ChainOffset, int32_t& OwnerFirst, int32_t& ChainHead) {
  const TExtentMap* Map = Fs->ClusterMap;
  if (Map == nullptr || Entry < 0 || Entry >= Map->Count) {
    TVolume::GetMapEntryInfo(Entry, Fragment, Start, Length, ChainOffset, OwnerFirst, ChainHead);
    return;
  }
  Start = Map->GetField(Entry, emStart);
  Length = Map->GetField(Entry, emLength);
  int32_t Value = Map->GetField(Entry, emValue);
  ChainOffset = 0;
  if ((Value & emFirstFragment) != 0) {
    Fragment = 0;
    ChainHead = Start;
  } else {
    const int32_t k = Value & emNumberMask;
    Fragment = k;
    // A damaged number cannot reach in front of the map.
    const int32_t Head = k <= Entry ? Entry - k : 0;
    for (int32_t e = Head; e < Entry; e++) ChainOffset += Map->GetField(e, emLength);
    ChainHead = Map->GetField(Head, emStart);
    Value = Map->GetField(Head, emValue);
  }
  OwnerFirst = Map->GetField(Value & emNumberMask, emStart);
}

// --- The cluster-owner map ---

namespace {

// Shared by all levels of the folder walk: each level appends to Path and cuts it back, and
// Broken, once set, ends them all.
struct TWalkContext {
  TFatVolume* Volume;
  TExtentMap* Map;
  char Path[FatPanelPathMax + 1];
  bool Broken;
};

int32_t MapEntryChain(TWalkContext& Context, uint32_t Attributes, int32_t Owner, int32_t First, uint32_t Size) {
  TFatFs& Fs = *Context.Volume->Fs;
  // A FAT folder entry records no size, so a folder passes 0 here, while a file is limited to the
  // clusters its size needs.
  const int32_t Limit = (Attributes & faEntryFolder) != 0 ? 0 : int32_t(FatClustersForSize(Fs, Size));
  const int32_t Result = First != 0 ? MapFolderChain(*Context.Map, Fs, First, Owner, Limit) : 0;
  // The user's break is polled after each chain, so the chain just mapped stays in the map.
  if (Fs.Disk != nullptr && Fs.Disk->Reports != nullptr && Fs.Disk->Reports->Break() != 0) Context.Broken = true;
  return Result;
}

void WalkFatFolders(TWalkContext& Context, int32_t Parent, int32_t MapIndex) {
  TFatVolume& Volume = *Context.Volume;
  TFatFs& Fs = *Volume.Fs;
  int32_t c = Context.Map->GetField(MapIndex, emStart);
  TExtentList Chain;
  ExtentsInit(Chain);
  if (!LoadFatFileExtents(Fs, c, 0, Chain)) return;
  // The root goes by 0 from here on, as the fixed root does already. This comes after the load
  // because the FAT32 root's chain can only be found through its real cluster.
  if (Fs.FatType == ftFat32 && c == int32_t(Fs.RootCluster)) c = 0;
  TFatFolderIter* Iter = Volume.OpenFolderIterator(Parent, c, &Chain, false, ifLive | 4, nullptr, false, -1, nullptr);
  if (Iter == nullptr) {
    ExtentsFree(Chain);
    return;
  }
  TFileEntry Entry;
  do {
    Volume.GetItemEntry(AsVolumeIter(Iter), Entry);
    const uint8_t* Raw = TFatVolume::IterEntry(*Iter);
    const int32_t Start = GuessDeletedStartCluster(Fs, Raw, c);
    const bool Folder = (Entry.Attributes & faEntryFolder) != 0;
    // Entries without a start cluster and empty files own nothing to map. In this do loop,
    // continue still runs NextItem, so the walk moves on.
    if (Start == -1 || (!Folder && (Entry.Size == 0 || Start == 0))) continue;
    const int32_t k = MapEntryChain(Context, Entry.Attributes, MapIndex, Start, uint32_t(Entry.Size));
    if (Context.Broken) break;
    // Only folders whose chain got a map entry are entered, since the nested walk takes its start
    // cluster from that entry.
    if (!Folder || k == -1) continue;
    const size_t Before = std::strlen(Context.Path);
    char Name[FatNameTextSize];
    FatEntryName(Raw, Iter->Cursor.LongName, Iter->Cursor.LongLength, Name);
    // The bound is the room left in Path. A path that is too long is cut, which affects only the
    // progress text.
    std::strncat(Context.Path, "\\", FatPanelPathMax - std::strlen(Context.Path));
    std::strncat(Context.Path, Name, FatPanelPathMax - std::strlen(Context.Path));
    if (Fs.Disk != nullptr && Fs.Disk->Reports != nullptr) {
      TFormatArgs Args;
      Args.AddText(Context.Path);
      Fs.Disk->Reports->Progress(Msg(254), &Args);
    }
    WalkFatFolders(Context, c, k);
    Context.Path[Before] = '\0';
    if (Context.Broken) break;
  } while (Volume.NextItem(AsVolumeIter(Iter), Entry));
  // The iterator was given the address of Chain, so it is closed before the list is freed.
  Volume.CloseIterator(AsVolumeIter(Iter));
  ExtentsFree(Chain);
}

}  // namespace

void TFatVolume::BuildExtentMap() {
  TWalkContext Context{};
  Context.Volume = this;
  std::strcpy(Context.Path, "\\");
  TExtentMap* Map = Fs->ClusterMap;
  if (Map == nullptr) {
    Map = NewObject<TExtentMap>();
    if (Map == nullptr) return;
  } else {
    // The map is detached while it is rebuilt, so HasExtentMap answers false until the walk is
    // over. The object itself is reused, with its count set to 0.
    Fs->ClusterMap = nullptr;
    Map->Count = 0;
  }
  Context.Map = Map;
  int32_t Root = -1;
  // The FAT32 root has a cluster chain of its own to map. The fixed root has none and gets a
  // single entry at cluster 0, so both kinds give the folders below an owner.
  if (Fs->FatType == ftFat32) Root = MapEntryChain(Context, faEntryFolder, 0, int32_t(Fs->RootCluster), 0);
  else if (Map->Insert(0, 1, emFirstFragment | emLastFragment) >= 0) Root = 0;
  if (Root != -1 && !Context.Broken) WalkFatFolders(Context, -1, Root);
  // The map is attached even after a break, holding what had been mapped by then.
  Fs->ClusterMap = Map;
  if (Fs->Disk != nullptr && Fs->Disk->Reports != nullptr) Fs->Disk->Reports->Progress(nullptr, nullptr);
}

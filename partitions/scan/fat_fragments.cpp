/*
 * Finds folders on a FAT volume without following the folder tree: it tests the first sector of
 * each cluster and records those that begin a folder or hold a piece of one. Three passes run in a
 * fixed order: FindFragments fills the table, ClaimChainPieces assigns pieces to folders by their
 * FAT chains, and MarkLostParents flags folders whose parent is not in the table. Pass 1 appends
 * by rising cluster number; the binary search of the later passes relies on that order, so they
 * change only Info.
 */
#include "partitions/scan/fat_fragments.h"

#include <cstdlib>
#include <cstring>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "disk/extents.h"
#include "fs/fat/fat_bytes.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_volume_io.h"
#include "fs/fs_errors.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int kMsgSearching = 267;
constexpr int32_t kProgressEvery = 256;
constexpr uint32_t kOrphanPiece = ffShowInRoot | ffNoParent;

// Only 12 bits of the high word count, as the folder walks read "." and "..".
int32_t EntryFolderCluster(const uint8_t* Entry) {
  return int32_t((Load16(Entry + deClusterHigh) & 0x0FFF) * 0x10000 + Load16(Entry + deClusterLow));
}

bool IsPiece(uint32_t Info) { return (Info & ffParentMask) == ffNoParent; }

bool ReadSector(TFatFs& Fs, int64_t VolumeSector, uint8_t* Buffer) {
  return ReadVolumeBytes(Fs, VolumeSector, 0, Buffer, Fs.BytesPerSector);
}

bool Append(TFragmentTable& Table, int32_t Cluster, uint32_t Info) {
  if (Table.Count == Table.Capacity) {
    const int32_t Capacity = Table.Capacity + kFragmentGrowth;
    void* Grown = std::realloc(Table.Items, size_t(Capacity) * sizeof(TFolderFragment));
    // On failure the old block stays valid, so the table keeps what was found.
    if (Grown == nullptr) return false;
    Table.Items = static_cast<TFolderFragment*>(Grown);
    Table.Capacity = Capacity;
  }
  Table.Items[Table.Count++] = {Cluster, Info};
  return true;
}

void ShowProgress(TFatFs& Fs, const char* Format, int32_t A, int32_t B, int32_t C) {
  TFormatArgs Args;
  Args.AddLong(uint32_t(A));
  Args.AddLong(uint32_t(B));
  Args.AddLong(uint32_t(C));
  Fs.Disk->Reports->Progress(Format, &Args);
}

// Pass 1: the clusters whose first sector begins a folder or holds a piece of one. False when
// the search was broken off or the table could not grow.
void FindFragments(TFatFs& Fs, TFragmentTable& Table, uint8_t* Sector, uint8_t* Before) {
  const uint32_t B = Fs.BytesPerSector;
  const int32_t P = int32_t(Fs.SectorsPerCluster);
  const int32_t Highest = Fs.HighestCluster;
  for (int32_t C = 2; C <= Highest; C++) {
    if (C % kProgressEvery == 0) {
      ShowProgress(Fs, Msg(kMsgSearching), int32_t(PercentOf(uint32_t(C), uint32_t(Highest) + 1)), C, Table.Count);
      // A confirmed break ends pass 1 only: the entries found so far stay and go through the later
      // passes.
      if (Fs.Disk->Reports->Break() != 0 && Fs.Disk->Reports->Ask(qnBreakFragmentSearch, nullptr) == anYes) return;
    }
    const int32_t S = FatClusterToSector(Fs, C);
    if (S < 0) continue;
    ReadSector(Fs, S, Sector);
    bool Starts = false, HasEnd = false;
    int32_t Invalid = 0;
    if (!CheckDirSector(B, Sector, Highest, Starts, HasEnd, Invalid)) continue;
    // A sector of 512 bytes has 16 entries: with 8 invalid ones it can still be a piece, with 9 it
    // is dropped.
    if (!Starts && Invalid > int32_t(B / FatDirEntrySize) / 2) continue;
    // The "." entry names the folder's own cluster; a different number means that the folder does
    // not begin here.
    if (Starts && EntryFolderCluster(Sector) != C) continue;
    if (P > 1 && !Starts) {
      // A piece right behind a folder sector without an end continues that folder.
      ReadSector(Fs, S - 1, Before);
      bool BeforeStarts = false, BeforeEnd = false;
      int32_t BeforeInvalid = 0;
      if (CheckDirSector(B, Before, Highest, BeforeStarts, BeforeEnd, BeforeInvalid) && !BeforeEnd) continue;
    }
    // The second entry is "..", so this is the parent's cluster, 0 for the root; the mask keeps
    // the flag bits clear.
    const uint32_t Info = Starts ? uint32_t(EntryFolderCluster(Sector + FatDirEntrySize)) & ffParentMask : kOrphanPiece;
    if (!Append(Table, C, Info)) return;
  }
}

// Pass 2: the pieces lying in a later run of a folder's chain belong to that folder.
void ClaimChainPieces(TFatFs& Fs, TFragmentTable& Table, uint8_t* Buffer) {
  if (Fs.FatType == ftFat32) {
    // The root folder has no "." entry, so its first cluster was taken as a piece.
    const int32_t Root = FindFragmentIndex(Table.Items, Table.Count, int32_t(Fs.RootCluster));
    if (Root >= 0 && Table.Items[Root].FirstCluster == int32_t(Fs.RootCluster) && IsPiece(Table.Items[Root].Info))
      Table.Items[Root].Info = ffInChain | uint32_t(Root);
  }
  TExtentList Chain;
  ExtentsInit(Chain);
  for (int32_t i = 0; i < Table.Count; i++) {
    if (IsPiece(Table.Items[i].Info)) continue;
    ShowProgress(Fs, " %ld  %ld%%", i, int32_t(PercentOf(uint32_t(i), uint32_t(Table.Count))), 0);
    if (LoadFatClusterChain(Fs, Chain, Table.Items[i].FirstCluster) == fseNoMemory) continue;
    for (int32_t r = 1; r < ExtentsCount(Chain); r++) {
      TExtentRun Run{};
      if (!ExtentsGet(Chain, r, Run.Start, Run.Count) || Run.Start < 2) break;
      // For a run of 4 clusters from 500 this visits the entries from the first at or above 500 up
      // to 503. Only unclaimed pieces change, so a folder's start keeps its parent and the first
      // claim holds.
      for (int32_t j = FindFragmentIndex(Table.Items, Table.Count, Run.Start);
           j >= 0 && j < Table.Count && Table.Items[j].FirstCluster < Run.Start + Run.Count; j++)
        if (IsPiece(Table.Items[j].Info)) Table.Items[j].Info = ffInChain | uint32_t(i);
      // This is asked after the claim, because the run with the end mark still belongs to the
      // folder while later runs do not.
      if (FolderRunHasEnd(Fs, Buffer, Run.Start, Run.Count)) break;
    }
  }
  ExtentsFree(Chain);
}

// Pass 3: a folder whose parent begins no fragment has lost it (the root, 0, never is one).
void MarkLostParents(TFatFs& Fs, TFragmentTable& Table) {
  for (int32_t i = 0; i < Table.Count; i++) {
    TFolderFragment& F = Table.Items[i];
    // After a claim the low bits of Info hold a table index, which must not be looked up as a
    // cluster below.
    if ((F.Info & ffInChain) != 0 || IsPiece(F.Info)) continue;
    if (i % kProgressEvery == 0)
      ShowProgress(Fs, " %ld  %ld%% ", i, int32_t(PercentOf(uint32_t(i), uint32_t(Table.Count))), 0);
    // Parent 0 is never found, since pass 1 starts at cluster 2, so folders directly under the
    // root are flagged too.
    if (!IsFragmentCluster(Table.Items, Table.Count, int32_t(F.Info & ffParentMask))) F.Info |= ffShowInRoot;
  }
}

}  // namespace

void SearchFolderFragments(TFatFs& Fs, TFragmentTable& Table) {
  Table.Count = 0;
  uint8_t* Buffer = static_cast<uint8_t*>(std::malloc(size_t(Fs.BytesPerSector) * 2));
  if (Buffer == nullptr || Fs.DataStart < 0) {
    std::free(Buffer);
    return;
  }
  FindFragments(Fs, Table, Buffer, Buffer + Fs.BytesPerSector);
  Fs.Disk->Reports->Progress(nullptr, nullptr);
  if (Table.Count > 0) {
    ClaimChainPieces(Fs, Table, Buffer);
    MarkLostParents(Fs, Table);
    Fs.Disk->Reports->Progress(nullptr, nullptr);
  }
  std::free(Buffer);
}

// True tells the caller to stop following the chain. Besides an end mark, a cluster without a
// sector, one that does not look like folder data and one that begins another folder all count as
// the end.
bool FolderRunHasEnd(TFatFs& Fs, uint8_t* Buffer, int32_t Cluster, int32_t Count) {
  const uint32_t B = Fs.BytesPerSector;
  const int32_t P = int32_t(Fs.SectorsPerCluster);
  for (int32_t c = Cluster; c < Cluster + Count; c++) {
    const int32_t First = FatClusterToSector(Fs, c);
    if (First < 0) return true;
    for (int32_t k = 0; k < P; k++) {
      ReadSector(Fs, int64_t(First) + k, Buffer);
      if (k == 0) {
        bool Starts = false, HasEnd = false;
        int32_t Invalid = 0;
        if (!CheckDirSector(B, Buffer, Fs.HighestCluster, Starts, HasEnd, Invalid) || Starts) return true;
      }
      for (uint32_t e = 0; e < B; e += FatDirEntrySize)
        if (Buffer[e] == deEndOfFolder) return true;
    }
  }
  return false;
}

// Gives the first entry at or above Cluster, not only an exact match: among clusters 5, 9 and 20,
// asking for 10 gives index 2, and 21 gives -1, as does an empty table. Items must be sorted by
// FirstCluster.
int32_t FindFragmentIndex(const TFolderFragment* Items, int32_t Count, int32_t Cluster) {
  int32_t Low = 0, High = Count;
  while (Low < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    if (Items[Mid].FirstCluster < Cluster) Low = Mid + 1;
    else High = Mid;
  }
  return Low < Count ? Low : -1;
}

bool IsFragmentCluster(const TFolderFragment* Items, int32_t Count, int32_t Cluster) {
  const int32_t i = FindFragmentIndex(Items, Count, Cluster);
  return i >= 0 && Items[i].FirstCluster == Cluster;
}

/*
 * Walks the 32-byte entries of a FAT folder one sector at a time through a TFatDirCursor.
 * FatDirOpen checks the folder's beginning and stands on the first entry, FatDirNext moves on and
 * gathers long name pieces on the way, and FatDirClose frees the sector buffer. Both walking calls
 * return false for a normal end as well as a failure, so the caller must look at Error to tell
 * them apart. FindFatEntryByCluster is built on this walk, while ReadLongNameBefore reads
 * directly.
 */
#include "fs/fat/fat_dir_cursor.h"

#include <cstring>

#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fs_errors.h"
#include "platform/input/keyboard.h"
#include "platform/memblock.h"

namespace {

// Data clusters start at 2, so an extent starting at 0 can stand for the fixed root.
bool IsFixedRoot(const TFatDirCursor& Cursor) {
  int32_t Start = 0, Count = 0;
  return Cursor.Fs->FatType != ftFat32 && ExtentsGet(*Cursor.Extents, 0, Start, Count) && Start == 0;
}

// Reads the folder's sector holding byte Position; false when nothing could be read.
bool ReadFolderSector(TFatDirCursor& Cursor, uint32_t Position) {
  // After a short read the rest of the buffer stays zero, which reads as the end of the folder
  // rather than as old entries.
  std::memset(Cursor.Buffer, 0, Cursor.BufferSize);
  TTransferBuffer Transfer;
  Transfer.Data = Cursor.Buffer;
  Transfer.Count = Cursor.BufferSize;
  const uint32_t Start = Position - Position % Cursor.BufferSize;
  return FatFileIo(*Cursor.Fs, *Cursor.Extents, Start, Transfer) == 0 && Transfer.Count > 0;
}

void SetEntry(TFatDirCursor& Cursor) {
  // Entry points into the buffer, so the next sector read replaces what it shows.
  Cursor.Entry = Cursor.Buffer + Cursor.Position % Cursor.BufferSize;
  Cursor.Valid = !IsLongNameEntry(Cursor.Entry) && ClassifyDirEntry(Cursor.Entry, Cursor.Fs->HighestCluster) >= 0;
}

// Code 0 reports an empty folder: the open still returns false and the cursor is closed, but there
// is no error.
bool FailOpen(TFatDirCursor& Cursor, int32_t& Error, int32_t Code) {
  Error = Code;
  FatDirClose(Cursor);
  return false;
}

// Bytes of the folder that its extents cover.
int64_t FolderBytes(const TFatDirCursor& Cursor) {
  // The fixed root isn't made of clusters; its size comes from the entry count, rounded up to
  // whole sectors.
  if (IsFixedRoot(Cursor))
    return int64_t{FatRootSectors(Cursor.Fs->RootEntries, Cursor.BufferSize)} * Cursor.BufferSize;
  return ExtentsTotal(*Cursor.Extents) * Cursor.Fs->BytesPerCluster;
}

}  // namespace

bool FatDirOpen(TFatFs& Fs, int32_t Parent, const TExtentList& Extents, TFatDirCursor& Cursor, int32_t& Error) {
  Error = 0;
  // A walk starts afresh: a Ctrl+Break pressed before it is not meant for it.
  UserBreak = false;
  Cursor = TFatDirCursor{};
  Cursor.Fs = &Fs;
  Cursor.Extents = &Extents;
  Cursor.BufferSize = Fs.BytesPerSector;
  Cursor.Buffer = static_cast<uint8_t*>(AllocZeroBlock(int32_t(Cursor.BufferSize)));
  if (Cursor.Buffer == nullptr) return FailOpen(Cursor, Error, fseNoMemory);
  if (!ReadFolderSector(Cursor, 0)) return FailOpen(Cursor, Error, fseIoError);
  // With -1 there is no parent to compare, so the dot entries are not required and the first
  // sector only has to pass as folder data.
  if (Parent == -1) {
    // A freshly formatted root is all zeros: an empty folder, not damage.
    if (Cursor.Buffer[0] == deEndOfFolder) return FailOpen(Cursor, Error, 0);
    bool StartsFolder, HasEnd;
    int32_t Invalid;
    if (!CheckDirSector(Cursor.BufferSize, Cursor.Buffer, Fs.HighestCluster, StartsFolder, HasEnd, Invalid))
      return FailOpen(Cursor, Error, fseBadStructure);
  } else {
    // The dot entries: the folder itself, then its parent. They may span two small sectors.
    uint8_t Dots[64];
    TTransferBuffer Transfer;
    Transfer.Data = Dots;
    Transfer.Count = sizeof Dots;
    if (FatFileIo(Fs, Extents, 0, Transfer) != 0) return FailOpen(Cursor, Error, fseIoError);
    int32_t First = 0, Count = 0;
    ExtentsGet(Extents, 0, First, Count);
    if (!EntryNameIs(Dots, FatDotName) || !EntryNameIs(Dots + 32, FatDotDotName) ||
        EntryCluster(Dots) != uint32_t(First) || EntryCluster(Dots + 32) != uint32_t(Parent))
      return FailOpen(Cursor, Error, fseBadStructure);
    Cursor.Position = 64;
    // The first real entry is at byte 64. Sectors of 32 or 64 bytes hold it outside sector 0,
    // while larger ones already have it in the buffer.
    if (Cursor.BufferSize <= 64 && !ReadFolderSector(Cursor, Cursor.Position))
      return FailOpen(Cursor, Error, fseIoError);
  }
  SetEntry(Cursor);
  if (Cursor.Entry[0] == deEndOfFolder) return FailOpen(Cursor, Error, 0);
  return true;
}

bool FatDirNext(TFatDirCursor& Cursor, int32_t& Error) {
  Error = 0;
  if (Cursor.Buffer == nullptr) return false;
  // This must come before the move, while Entry still shows the old entry. Long name pieces stand
  // in front of their short entry, so the name is complete when the cursor reaches that entry, and
  // it is cleared on leaving it.
  if (IsLongNameEntry(Cursor.Entry)) {
    FoldLongNameEntry(Cursor.Entry, Cursor.LongName, Cursor.LongLength);
  } else {
    Cursor.LongLength = 0;
    Cursor.LongName[0] = 0;
  }
  Cursor.Position += FatDirEntrySize;
  if (Cursor.Position % Cursor.BufferSize == 0) {
    if (Cursor.Position == 0) return false;  // past 4 GiB of entries
    const bool FixedRoot = IsFixedRoot(Cursor);
    const bool NewCluster = !FixedRoot && Cursor.Position % Cursor.Fs->BytesPerCluster == 0;
    // Ctrl+Break is looked at only between clusters, and it ends the walk without an error.
    if (NewCluster && UserBreak) return false;
    if (!ReadFolderSector(Cursor, Cursor.Position)) {
      // Running off the end of the extents is a normal end. A fixed root of 512 entries covers
      // 16384 bytes, so a failed read at 16384 is no error, but one at 15872 is.
      if (Cursor.Position < FolderBytes(Cursor)) Error = fseIoError;
      return false;
    }
    // A folder whose clusters were guessed ends where its data stops looking like entries.
    if (NewCluster) {
      bool StartsFolder, HasEnd;
      int32_t Invalid;
      if (!CheckDirSector(Cursor.BufferSize, Cursor.Buffer, Cursor.Fs->HighestCluster, StartsFolder, HasEnd, Invalid) ||
          StartsFolder)
        return false;
    }
  }
  SetEntry(Cursor);
  return Cursor.Entry[0] != deEndOfFolder;
}

// The buffer is all the cursor owns; the volume and the extent list belong to the caller and must
// outlive the walk.
void FatDirClose(TFatDirCursor& Cursor) {
  FreeBlock(Cursor.Buffer);
  Cursor.Fs = nullptr;
  Cursor.Extents = nullptr;
  Cursor.BufferSize = 0;
  Cursor.Entry = nullptr;
  Cursor.Valid = 0;
}

void ReadLongNameBefore(TFatFs& Fs, const TExtentList& Extents, uint32_t EntryOffset, uint16_t* Name, int32_t& Length) {
  constexpr uint32_t MaxEntries = 20;
  uint8_t Entries[MaxEntries * FatDirEntrySize] = {};
  // Takes at most 20 entries but never reaches back past the folder's start: offset 96 gives 3
  // entries, read from byte 0. The array is zeroed beforehand.
  const uint32_t k = EntryOffset / FatDirEntrySize < MaxEntries ? EntryOffset / FatDirEntrySize : MaxEntries;
  TTransferBuffer Transfer;
  Transfer.Data = Entries;
  Transfer.Count = k * FatDirEntrySize;
  if (k > 0) FatFileIo(Fs, Extents, EntryOffset - k * FatDirEntrySize, Transfer);
  AssembleLongName(Entries, int32_t(k), Name, Length);
}

// Returns the entry's index in the folder, or -1. Entry and LongName may be null; a LongName
// buffer needs room for the name and its closing zero. A read error partway ends the search with
// whatever was found so far.
int32_t FindFatEntryByCluster(TFatFs& Fs, const TExtentList& Extents, int32_t Cluster, uint8_t* Entry,
                              uint16_t* LongName, int32_t& Length) {
  Length = 0;
  TFatDirCursor Cursor;
  int32_t Error;
  // A failed open has already closed the cursor.
  if (!FatDirOpen(Fs, -1, Extents, Cursor, Error)) return -1;
  int32_t Found = -1;
  bool Live = false;
  do {
    // In a do-while loop, continue jumps to the condition, so the cursor still moves on.
    if (!Cursor.Valid) continue;
    const uint8_t* e = Cursor.Entry;
    const uint32_t c = EntryCluster(e);
    bool Match;
    if (!IsDeletedEntry(e)) {
      Match = c == uint32_t(Cluster);
      Live = Match;
    } else {
      // Only the first deleted match is kept, and a later live one replaces it. A stored 0100h
      // also matches cluster 20100h, since deletion may have cleared the high word.
      Match = Found < 0 && (c == uint32_t(Cluster) || ((c >> 16) == 0 && (c & 0xFFFF) == (uint32_t(Cluster) & 0xFFFF)));
    }
    if (!Match) continue;
    Found = int32_t(Cursor.Position / FatDirEntrySize);
    if (Entry != nullptr) std::memcpy(Entry, e, FatDirEntrySize);
    Length = Cursor.LongLength;
    if (LongName != nullptr) {
      // Copied now because the next step of the cursor clears its name.
      std::memcpy(LongName, Cursor.LongName, size_t(Length) * sizeof(uint16_t));
      LongName[Length] = 0;
    }
  } while (!Live && FatDirNext(Cursor, Error));
  FatDirClose(Cursor);
  return Found;
}

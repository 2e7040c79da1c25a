// The folder cursor: walks the 32-byte entries of one folder, a sector at a time, gathering
// long names, and stops where the data stops looking like a folder.
#pragma once

#include <cstdint>

#include "disk/extents.h"
#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_names.h"

struct TFatDirCursor {
  TFatFs* Fs;
  const TExtentList* Extents;  // of the folder, in clusters (first unit 0 on FAT12/16: the root area)
  uint32_t BufferSize;         // the volume sector size
  uint8_t* Buffer;             // one sector (a sized block)
  uint32_t Position;           // byte of the current entry from the folder's start
  const uint8_t* Entry;        // the current entry, inside Buffer
  int32_t LongLength;          // UTF-16 units of the long name of the current entry
  uint16_t LongName[LongNameBufferUnits];
  uint8_t Valid;  // the current entry is a short entry that ClassifyDirEntry accepts
};

// Opens the folder whose clusters Extents lists; Parent is its parent's cluster (0 for the
// root), or -1 for a root or a folder whose parent is unknown. True at the first entry.
// False with Error 0 for an empty folder; fseNoMemory, fseIoError, or fseBadStructure when the
// folder does not start as a folder does. Clears UserBreak: the walk starts.
bool FatDirOpen(TFatFs& Fs, int32_t Parent, const TExtentList& Extents, TFatDirCursor& Cursor, int32_t& Error);
// Moves to the next entry: false at the end of the folder, with Error fseIoError when a sector
// inside the folder could not be read. A Ctrl+Break (UserBreak) ends the walk at the next
// cluster as if the folder ended there; UserBreak stays set for the caller to see.
bool FatDirNext(TFatDirCursor& Cursor, int32_t& Error);
void FatDirClose(TFatDirCursor& Cursor);

// The long name of the entry at byte EntryOffset of a folder, from the entries in front of it.
void ReadLongNameBefore(TFatFs& Fs, const TExtentList& Extents, uint32_t EntryOffset, uint16_t* Name, int32_t& Length);

// The entry of a folder whose first cluster is Cluster: a live one at once, else the first
// deleted one that matches (a deleted FAT32 entry may have lost its high cluster word). Its
// index, with its 32 bytes and long name (each output may be nil); -1 when there is none.
int32_t FindFatEntryByCluster(TFatFs& Fs, const TExtentList& Extents, int32_t Cluster, uint8_t* Entry,
                              uint16_t* LongName, int32_t& Length);

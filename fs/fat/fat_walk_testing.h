// Test support: walks every folder of a FAT volume from the root through the engine, depth
// first in stored order, the way the reference tools list a volume. Used by the test driver and
// the fuzz target.
#pragma once

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "disk/extents.h"
#include "fs/fat/fat_deleted.h"
#include "fs/fat/fat_dir_cursor.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_names.h"
#include "fs/fs_errors.h"
#include "platform/input/keyboard.h"

namespace fatwalk {

struct TItem {
  const uint8_t* Entry;  // its 32 bytes
  std::string Path;      // from the root, "/" between the names, code page 866
  bool Deleted;          // first byte E5h
  bool Folder;
  int32_t Parent;  // first cluster of the folder holding it (0: the root)
  int32_t Start;   // where its data starts: the entry's cluster, or the guess for a deleted entry
};

// Called for every file and folder (no labels, no dot entries); false stops the walk.
using TVisitor = std::function<bool(const TItem&)>;

class TWalker {
 public:
  TWalker(TFatFs& Volume, bool Deleted, TVisitor Visitor)
      : Fs(Volume), WithDeleted(Deleted), Visit(std::move(Visitor)) {}

  // 0, or the first error a folder gave (the walk goes on past it).
  int32_t Run() {
    TExtentList Root;
    ExtentsInit(Root);
    const int32_t RootCluster = Fs.FatType == ftFat32 ? int32_t(Fs.RootCluster) : 0;
    if (!LoadFatFileExtents(Fs, RootCluster, 0, Root)) return fseBadStructure;
    if (RootCluster != 0) CutLoop(Root);
    Seen.insert(RootCluster);
    Folder(Root, -1, 0, "");
    ExtentsFree(Root);
    return FirstError;
  }

 private:
  TFatFs& Fs;
  bool WithDeleted;
  TVisitor Visit;
  std::set<int32_t> Seen;  // folders walked: a damaged volume may link a folder twice
  int32_t FirstError = 0;
  bool Stopped = false;

  void Note(int32_t Error) {
    if (Error != 0 && FirstError == 0) FirstError = Error;
  }

  // A folder chain that loops holds its clusters again and again: it is walked up to the first
  // cluster it meets twice, and the walk reports the damage.
  void CutLoop(TExtentList& List) {
    std::set<int32_t> Clusters;
    for (int32_t i = 0; i < ExtentsCount(List); i++) {
      int32_t Start, Count;
      ExtentsGet(List, i, Start, Count);
      for (int32_t k = 0; k < Count; k++) {
        if (Clusters.insert(Start + k).second) continue;
        Note(fseBadStructure);
        TExtentList Kept;
        ExtentsInit(Kept);
        for (int32_t j = 0; j < i; j++) {
          int32_t s, n;
          ExtentsGet(List, j, s, n);
          ExtentsInsert(Kept, j, s, n);
        }
        if (k > 0) ExtentsInsert(Kept, i, Start, k);
        ExtentsFree(List);
        List = Kept;
        return;
      }
    }
  }

  // OpenParent is what FatDirOpen checks the dot-dot entry against (-1 for the root), Self the
  // folder's first cluster (0 for the root).
  void Folder(const TExtentList& Extents, int32_t OpenParent, int32_t Self, const std::string& Path) {
    TFatDirCursor Cursor;
    int32_t Error = 0;
    if (!FatDirOpen(Fs, OpenParent, Extents, Cursor, Error)) return Note(Error);
    do {
      if (!Cursor.Valid) continue;
      const uint8_t* e = Cursor.Entry;
      if ((e[deAttributes] & daLabel) != 0 || EntryNameIs(e, FatDotName) || EntryNameIs(e, FatDotDotName)) continue;
      TItem Item;
      Item.Deleted = e[0] == deDeleted;
      if (Item.Deleted && !WithDeleted) continue;
      char Name[FatNameTextSize];
      FatEntryName(e, Cursor.LongName, Cursor.LongLength, Name);
      Item.Path = Path.empty() ? std::string(Name) : Path + "/" + Name;
      Item.Folder = (e[deAttributes] & daFolder) != 0;
      Item.Parent = Self;
      Item.Start = Item.Deleted ? GuessDeletedStartCluster(Fs, e, Self) : int32_t(EntryCluster(e));
      // The cursor's buffer changes below: the entry is kept for the visitor and the descent.
      uint8_t Copy[FatDirEntrySize];
      std::memcpy(Copy, e, sizeof Copy);
      Item.Entry = Copy;
      if (!Visit(Item)) Stopped = true;
      if (!Stopped && Item.Folder && Item.Start >= 2 && Item.Start <= Fs.HighestCluster &&
          Seen.insert(Item.Start).second) {
        TExtentList Sub;
        ExtentsInit(Sub);
        if (LoadFatFileExtents(Fs, Item.Start, 0, Sub)) {
          CutLoop(Sub);
          Folder(Sub, Self, Item.Start, Item.Path);
        } else {
          Note(fseNoMemory);
        }
        ExtentsFree(Sub);
      }
    } while (!Stopped && !UserBreak && FatDirNext(Cursor, Error));
    Note(Error);
    FatDirClose(Cursor);
  }
};

}  // namespace fatwalk

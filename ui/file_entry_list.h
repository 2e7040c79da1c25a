// The entry lists of the file and folder dialogs: the records of one folder search, or one
// record per drive, kept in the order of a sort mode.
#pragma once

#include <cstdint>

#include "platform/containers.h"
#include "platform/dos/dos_find.h"

// Sort modes: a key in the low four bits and flags.
constexpr uint16_t esKeyMask = 0x0F;
constexpr uint16_t esLongName = 0;
constexpr uint16_t esExtension = 1;
constexpr uint16_t esWriteTime = 2;
constexpr uint16_t esSize = 3;
constexpr uint16_t esInsertion = 4;        // a new record goes after all others
constexpr uint16_t esFoldersFirst = 0x10;  // not with esSize, which orders folders among equal sizes
constexpr uint16_t esDescending = 0x40;
constexpr uint16_t esShortNames = 0x80;  // name and extension keys compare the short names
// What both dialogs list by: folders first, then by name.
constexpr uint16_t esDialogOrder = esFoldersFirst | esLongName;

// The search attribute mask of both dialogs: every entry but volume labels.
constexpr TDosAttr EntrySearchAttributes = FindEntriesMask;

bool IsFolderEntry(const TFindRecord& Entry);
// The ".." entry a search gives for the parent folder.
bool IsParentEntry(const TFindRecord& Entry);

class TFileEntryList : public TOwnedRecordCollection {
 public:
  uint16_t SortMode = 0;
  bool Cut = false;  // an entry could not be inserted: the list holds those before it

  // Empty, room for one record, growing by 100.
  bool Init(uint16_t Mode);

  // Every record freed, the capacity back to one record.
  void FreeAllItems() override;
  // ".." first; then by the sort mode. Names that differ only in the case of A-Z are told
  // apart by their bytes, so that a host folder holding both keeps both in the list.
  int CompareKeys(const void* Key, void* Context, const void* ItemKey) const override;

  // A new mode, the records sorted again.
  void SetSortMode(uint16_t Mode);
  // The first record whose long name is exactly Name (among folders only, when asked); -1.
  int32_t FindName(const char* Name, bool FoldersOnly) const;
  // The record at Index; nullptr outside the list.
  TFindRecord* EntryAt(int32_t Index) const;

  // Inserts a copy of Entry sorted, its names made NUL-terminated; false when it failed.
  bool InsertEntry(const TFindRecord& Entry);
  // One folder record per present drive, named "A:" to "Z:" (LastDosError cleared first).
  void AddDrives();
  // Searches Folder + "*.*" (short names only while long-name calls are not available) and
  // inserts every entry but ".": folders always, ".." only with KeepParent, files only when
  // FileMasks (nullptr: no files) matches their name. A pattern that would not fit a path
  // buffer is not searched: a cut one could list another folder. A failed insertion ends
  // the search. True when the search gave "..".
  bool AddFolderEntries(const char* Folder, const char* FileMasks, bool KeepParent);
};

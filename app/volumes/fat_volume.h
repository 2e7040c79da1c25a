// The volume object of an open FAT12, FAT16 or FAT32 file system: it owns the TFatFs and
// answers the volume questions for it (sector texts, cluster states, the cluster-owner map),
// holds the folders a search of the data area found, and walks folders for the files window
// and the recovery. A folder walk goes in three phases: the live entries, then the deleted
// ones, then the found folders that belong here and that no entry of the folder claims.
#pragma once

#include <cstdint>

#include "disk/extents.h"
#include "fs/fat/fat_dir_cursor.h"
#include "fs/fat/fat_fs.h"
#include "fs/volume.h"
#include "partitions/scan/fat_fragments.h"

// Filter flags of a folder walk. Live folders are returned whatever the flags; 4 has no
// effect on FAT volumes.
constexpr uint32_t ifLive = 0x02;
constexpr uint32_t ifDeleted = 0x08;
constexpr uint32_t ifVirtual = 0x10;

// Iterator kinds.
constexpr int32_t fikFolder = 0;
constexpr int32_t fikRows = 1;

// The panel's folder depth limit and path room.
constexpr int32_t FatPanelLevels = 130;
constexpr int32_t FatPanelPathMax = 259;

struct TFatFolderIter {
  int32_t Kind;
  uint8_t AllRows;
  const char* Mask;
  TFatDirCursor Cursor;  // Cursor.Entry points into it in phases 1-2, at EntryBuffer else
  int32_t ParentCluster;
  int32_t FolderCluster;  // 0 the root
  TExtentList OwnExtents;
  uint8_t EntryBuffer[32];
  uint8_t RealFolder;  // phases 1-2: the cursor is open
  uint8_t DeletedPass;
  uint8_t Virtual;
  uint32_t Filter;
  TExtentList* Extents;  // the list in use: the caller's, or OwnExtents
  int32_t FragmentPos;
  int32_t Row;
  int32_t RowStart;
};

struct TFatPanelLevel {
  int32_t FolderCluster;
  int32_t KeyKind;
  int32_t KeyNumber;
  uint8_t NameLength;
};

// One row of the files window as a walk over the rows reads it.
struct TFatRowEntry {
  int32_t ParentCluster;  // the folder holding the row's entry
  int32_t EntryIndex;     // in that folder, -1 none
  uint8_t Entry[32];
  const uint16_t* LongName;
  int32_t LongLength;
  int32_t StartCluster;  // where its data starts, -1 unknown
  bool Fragment;         // a found folder
};

// The files window's rows, as the window's list gives them to the walks over a selection.
class TFatRowSource {
 public:
  virtual ~TFatRowSource() = default;
  virtual int32_t RowCount() = 0;
  // The focused row, -1 none; row 0 is the parent row ("[..]"), which stands for all rows.
  virtual int32_t FocusedRow() = 0;
  // False when the row has no entry.
  virtual bool GetRowEntry(int32_t Row, TFatRowEntry& Entry) = 0;
};

// The record a file entry gives, with its long name when LongName and LongLength are set;
// nil Entry zeroes it.
void FileEntryFromFatEntry(const uint8_t* Entry, const uint16_t* LongName, int32_t LongLength, TFileEntry& Out);

class TFatVolume : public TVolume {
 public:
  TFatFs* Fs = nullptr;  // owned
  TFolderFragment* Fragments = nullptr;
  int32_t FragmentCapacity = 0;
  int32_t FragmentCount = 0;
  // What the files window shows; set by the opener, changed by the window.
  int32_t CurrentFolder = -1;
  int32_t CurrentKeyKind = 0;
  int32_t CurrentKeyNumber = 0;
  uint8_t EnteredFragment = 0;
  TFatPanelLevel Levels[FatPanelLevels]{};
  int32_t Depth = 0;
  char Path[FatPanelPathMax + 1]{};
  uint8_t Refocus = 0;
  int32_t RefocusKind = 0;
  int32_t RefocusNumber = 0;
  TExtentList FolderExtents{};
  uint8_t FolderExtentsLoaded = 0;
  TFatRowSource* Rows = nullptr;  // the files window's list, not owned; nil without a window

  // Takes Served over (nil refused).
  bool Init(TFatFs* Served);
  ~TFatVolume() override;

  // The found-fragment table, taken over (Count entries in ascending order of first cluster).
  void SetFragments(TFolderFragment* Table, int32_t Count);

  char* DescribeSector(char* Text, TDevicePos Pos) override;
  void GetExtent(uint32_t& FirstSector, uint32_t& SectorCount) override;
  int32_t LastCluster() override;
  int32_t BootCopySector() override;
  int32_t PosToCluster(TDevicePos Pos) override;
  int32_t GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode) override;
  void GetReservedClusters(int32_t& First, int32_t& Count) override;
  bool HasAllocationInfo() override;
  int32_t GetClusterRunState(int32_t Cluster, int32_t Limit, int32_t& Length) override;
  bool HasExtentMap() override;
  void BuildExtentMap() override;
  TExtentMap* GetExtentMap() override;
  void GetMapEntryInfo(int32_t Entry, int32_t& Fragment, int32_t& Start, int32_t& Length, int32_t& ChainOffset,
                       int32_t& OwnerFirst, int32_t& ChainHead) override;
  bool GetItemEntry(TVolumeIterator* Iterator, TFileEntry& Entry) override;
  bool GetEntryByCluster(int32_t Parent, int32_t Cluster, TFileEntry& Entry) override;
  // The volume holds no reference: this walk is over the root folder. The adapter opens
  // walks over the folder a reference names with OpenFolderIterator.
  TVolumeIterator* OpenIterator(uint32_t Flags, const char* Mask, TFileEntry& Entry) override;
  bool NextItem(TVolumeIterator* Iterator, TFileEntry& Entry) override;
  int32_t GetItemNumber(TVolumeIterator* Iterator) override;
  bool CloseIterator(TVolumeIterator* Iterator) override;
  // Walks on from the current item with the options' filter flags and mask: the current item
  // again when they accept it, else the next one they do. None: the walk is closed, false.
  bool RestartIterator(TVolumeIterator* Iterator, const TRecoveryOptions* Options, TFileEntry& Entry) override;
  // A walk over Outer's current item, a folder, whose clusters are loaded from its start.
  TVolumeIterator* OpenSubIterator(TVolumeIterator* Outer, uint32_t Flags, const char* Mask,
                                   TFileEntry& Entry) override;

  // 0 free (or outside 2..highest), 1 used, 3 the bad mark.
  int32_t ClusterState(int32_t Cluster);

  // A walk over the folder at FolderCluster (0 the root) whose clusters Extents lists; Parent
  // is its parent for the dot-dot check (-1 none). With TakeOver the list moves into the
  // iterator (the caller's is left empty), else with Copy the iterator walks a copy, else the
  // caller's list, which must outlive it. Positioned on its first item, which fills Entry when
  // given; nil with LastError when there is none (0 for an empty folder).
  TFatFolderIter* OpenFolderIterator(int32_t Parent, int32_t FolderCluster, TExtentList* Extents, bool Copy,
                                     uint32_t Flags, const char* Mask, bool TakeOver, int32_t Row, TFileEntry* Entry);
  // A walk over the files window's rows: the focused one, or every row when the parent row is
  // focused (SeveralItems). Flags 1Eh; nil without rows or a focused row. Options, when given,
  // take the choice of one row: found folders when it is one, deleted items when it is one.
  TFatFolderIter* OpenPanelIterator(bool& SeveralItems, TFileEntry* Entry, TRecoveryOptions* Options = nullptr);
  // Which fragment an entry of folder Folder with cluster Cluster claims: its index, -1 when a
  // deleted entry meets one already claimed, FragmentCount when none.
  int32_t ClaimFragment(int32_t Cluster, int32_t Folder, bool Deleted);
  // The current item's 32 bytes (a found folder's made-up entry in the last phase).
  static const uint8_t* IterEntry(const TFatFolderIter& Iter) { return Iter.Cursor.Entry; }

 private:
  bool NextIteratorPhase(TFatFolderIter& Iter);
  bool ReadAcceptableItem(TFatFolderIter& Iter, TFileEntry* Entry);
  // Kind 1: loads the current row into the iterator; false past the rows or for a row without
  // an entry (Missing set).
  bool LoadRow(TFatFolderIter& Iter, bool& Missing);
  // The checks of an entry with first cluster c in folder f; true when it is skipped.
  bool SkipEntry(TFatFolderIter& Iter, int32_t c);
  bool FragmentBelongs(uint32_t Info, int32_t Folder) const;
  void FreeOwnExtents(TFatFolderIter& Iter);
  void StartVirtualPhase(TFatFolderIter& Iter);
  bool SkipItem(TFatFolderIter& Iter);
  void DisposeIterator(TFatFolderIter* Iter);
};

inline TFatFolderIter* AsFatIter(TVolumeIterator* Iterator) { return reinterpret_cast<TFatFolderIter*>(Iterator); }
inline TVolumeIterator* AsVolumeIter(TFatFolderIter* Iterator) { return reinterpret_cast<TVolumeIterator*>(Iterator); }

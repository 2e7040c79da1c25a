// The volume object of an open NTFS file system: it owns the TNtfsFs and answers the volume
// questions for it (sector texts, cluster states), names every file the files window shows by
// an entry key, and walks folders three ways: through a folder's $I30 index, through a node of
// the folder tree built from every MFT record, and over the files window's rows.
#pragma once

#include <cstdint>

#include "fs/file_entry.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/volume.h"
#include "partitions/scan/ntfs_fragments.h"

// Kinds of entry keys. A key (kind, number) names one row of the volume; kinds of 1 and more
// name a record of MFT fragment kind - 1 that a scan found elsewhere on the device.
constexpr int32_t nkVirtualFolder = -3;  // a folder without a readable record; number = its MFT number
constexpr int32_t nkIndexPosition = -2;  // an entry of the held folder's index at a byte position
constexpr int32_t nkMftRecord = 0;       // a record read through $MFT; number = its MFT number

// Filter flags of the walks (the recovery option bits too).
constexpr uint32_t nfLive = 0x02;
constexpr uint32_t nfSystem = 0x04;  // the volume's own records 0 to 11
constexpr uint32_t nfDeleted = 0x08;
constexpr uint32_t nfRaw = 0x10;  // records read from raw sectors
constexpr uint32_t nfAll = 0x1E;

// Flag bits of folder-tree node keys.
constexpr uint32_t ntLiveBelow = 0x80000000;  // files in use in $MFT at some depth below
constexpr uint32_t ntLostBelow = 0x40000000;  // deleted files, or files found outside $MFT
constexpr uint32_t ntExpanded = 0x20000000;
constexpr uint32_t ntFlagBits = 0xF0000000;

// Iterator kinds.
constexpr int32_t nikIndex = 0;
constexpr int32_t nikTree = 1;
constexpr int32_t nikRows = 2;

constexpr int32_t NtfsRootRecord = 5;
constexpr int32_t NtfsSystemRecords = 12;  // records 0 to 11
// The panel's folder depth limit and path room.
constexpr int32_t NtfsPanelLevels = 130;
constexpr int32_t NtfsPanelPathMax = 259;
constexpr int32_t NtfsMaxMatchedFragments = 2048;

// A file entry with the NTFS addressing it came from.
struct TNtfsFileEntry {
  TFileEntry Entry;
  uint8_t NotInUse;
  int32_t MftNumber;
  uint16_t Sequence;
  int32_t RecordSector;  // device sector of a raw record; -1 read through $MFT
  int32_t KeyKind;
  int32_t KeyNumber;
};

struct TNtfsPanelLevel {
  int32_t MftNumber;
  uint16_t Sequence;
  int32_t KeyKind;
  int32_t KeyNumber;
  uint8_t NameLength;
};

// The files window's rows as the rows walk reads them.
class TNtfsRowSource {
 public:
  virtual ~TNtfsRowSource() = default;
  virtual int32_t RowCount() = 0;
  // The focused row, -1 none; row 0 is the parent row, which stands for every row.
  virtual int32_t FocusedRow() = 0;
  // The key of Row and its folder-tree node (-1 none); false for the parent row.
  virtual bool GetNodeKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) = 0;
};

struct TNtfsFolderIter {
  int32_t Kind;
  const char* Mask;
  uint32_t Filter;
  uint8_t IsFolder;
  int32_t MftNumber;
  int32_t RecordSector;
  // Index walks.
  TNtfsIndexCursor Cursor;
  uint8_t CursorOpen;
  TNtfsFile* File;
  TNtfsFile OwnFile;
  uint8_t OwnsFile;
  // Tree and rows walks.
  int32_t ItemNode;    // -1 for a file
  int32_t FolderMft;   // of the node walked
  int32_t TreeNode;    // -1 the top-level list
  uint8_t FolderPass;  // 1 child folders, 0 files
  int32_t Position;
  int32_t KeyKind;
  int32_t KeyNumber;
  uint8_t AllRows;
  int32_t Row;
};

// Whether an index entry (Length bytes) can be converted: its name must lie inside it.
bool IndexEntryHoldsName(const uint8_t* Entry, uint32_t Length);
// The entry an index entry gives: false when it is too short for its name.
bool FileEntryFromIndexEntry(const uint8_t* IndexEntry, uint32_t Length, TNtfsFileEntry& Out);
// The $FILE_NAME of File to show in folder Parent (-1 any): a name in that folder first, then
// as ChooseFileName picks; its value into Buffer (1024 bytes). nil without a $FILE_NAME.
TAttrDesc* ChooseFileNameIn(TNtfsFile& File, int32_t Parent, uint8_t* Buffer);
// The entry of a loaded record; Attribute nil for the record itself. False without a name.
bool FileEntryFromMftRecord(TNtfsFile& File, const TAttrDesc* Attribute, int32_t Parent, TNtfsFileEntry& Out);
// The lost folder's name for an MFT number.
void VirtualFolderName(int32_t Number, char* Name);

class TNtfsVolume : public TVolume {
 public:
  TNtfsFs* Fs = nullptr;  // owned
  // The MFT fragments of a scan chosen for this volume (none until a scan provides them).
  const TMftFragment* ScanFragments = nullptr;
  int32_t MatchedCount = 0;
  int32_t MatchedRecords = 0;
  int32_t MatchedEnd = 0;
  int32_t Matched[NtfsMaxMatchedFragments]{};
  // What the files window shows; set by the opener, changed by the window.
  uint8_t TreeMode = 0;
  int32_t CurrentMft = -1;
  uint16_t CurrentSequence = 0;
  int32_t CurrentKeyKind = -1;
  int32_t CurrentKeyNumber = -1;
  TNtfsPanelLevel Levels[NtfsPanelLevels]{};
  int32_t Depth = 0;
  char Path[NtfsPanelPathMax + 1]{};
  uint8_t Refocus = 0;
  int32_t RefocusKind = 0;
  int32_t RefocusNumber = 0;
  // The folder listed through its index; index-position keys address its entries.
  uint8_t HeldFolderOpen = 0;
  TNtfsFile HeldFolder{};
  uint32_t HeldBlockSize = 0;  // as the index walk found them
  int32_t HeldVcnStep = 0;
  // The folder tree's top level: the root's node and the lost folders' nodes.
  int32_t* TopNodes = nullptr;
  int32_t TopCount = 0;
  int32_t TopCapacity = 0;
  uint8_t TopBuilt = 0;
  // Folders left out of their parents because they lie above them (a damaged volume's loop);
  // shown at the top level.
  int32_t* Unplaced = nullptr;
  int32_t UnplacedCount = 0;
  int32_t UnplacedCapacity = 0;
  // Records not to read again in the MFT pass; nothing sets bits yet.
  uint8_t* Visited = nullptr;
  int32_t VisitedBits = 0;
  TNtfsRowSource* Rows = nullptr;  // the files window's rows, not owned; nil without a window

  // Takes Served over (nil refused).
  bool Init(TNtfsFs* Served);
  ~TNtfsVolume() override;
  void ReleaseBuffers();
  void FreeHeldFolder();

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
  // The cluster -> MFT record map (ScanMftRecords).
  void BuildExtentMap() override;
  TExtentMap* GetExtentMap() override;
  bool GetItemEntry(TVolumeIterator* Iterator, TFileEntry& Entry) override;
  // Takes the options' filter flags and mask and reads the first item they let through from
  // where the walk stands (the first row of an unread rows walk); none: the walk is closed.
  bool RestartIterator(TVolumeIterator* Iterator, const TRecoveryOptions* Options, TFileEntry& Entry) override;
  bool GetEntryByCluster(int32_t Parent, int32_t Cluster, TFileEntry& Entry) override;
  // The volume holds no reference: this walk is over the root folder's index. The adapter
  // opens walks over the folder a reference names with OpenIndexIterator.
  TVolumeIterator* OpenIterator(uint32_t Flags, const char* Mask, TFileEntry& Entry) override;
  bool NextItem(TVolumeIterator* Iterator, TFileEntry& Entry) override;
  int32_t GetItemNumber(TVolumeIterator* Iterator) override;
  bool CloseIterator(TVolumeIterator* Iterator) override;
  TVolumeIterator* OpenSubIterator(TVolumeIterator* Outer, uint32_t Flags, const char* Mask,
                                   TFileEntry& Entry) override;

  // Whether the cluster's bit is set in $Bitmap; false without one.
  bool ClusterState(int32_t Cluster);
  bool HasMft() const { return Fs->Mft != nullptr; }

  // The MFT number and device sector a key names: sector -1 when the record is read through
  // $MFT, both -1 when the key names no record.
  void LocateFragmentRecord(int32_t Kind, int32_t Number, int32_t& Mft, int32_t& Sector) const;
  // Record Mft through $MFT (Sector -1) or the raw record at Sector into File: 0 or an fse code.
  int32_t LoadRecordFile(TNtfsFile& File, int32_t Mft, int32_t Sector);
  // Whether record N reads through $MFT and is a folder record.
  bool IsMftFolderRecord(int32_t N);
  // The entry a key names, its name the one it has in folder Parent (-2: the current folder);
  // false when it does not resolve.
  bool GetEntryByKey(int32_t Kind, int32_t Number, TNtfsFileEntry& Out, int32_t Parent = -2);

  // A walk over the $I30 of File: with TakeOver File moves into the walk, with Copy the walk
  // has its own copy, else File must outlive it. nil when no item passes (LastError says why).
  TNtfsFolderIter* OpenIndexIterator(TNtfsFile& File, bool Copy, uint32_t Flags, const char* Mask, bool TakeOver,
                                     TNtfsFileEntry* Entry);
  // A walk over a tree node's child folders, then its files; -1 the top-level list.
  TNtfsFolderIter* OpenTreeIterator(int32_t Node, uint32_t Flags, const char* Mask, TNtfsFileEntry* Entry);
  // A walk over the files window's rows: Row 0 (the parent row) all rows, returned unread;
  // another row that row alone.
  TNtfsFolderIter* OpenRowsIterator(uint32_t Flags, const char* Mask, int32_t Row, TNtfsFileEntry* Entry);
  // The item of the walk as an entry; false when it does not resolve.
  bool IterEntry(TNtfsFolderIter& Iter, TNtfsFileEntry& Out);
  // The index position of the walk's current entry (the key number of index rows).
  int32_t IndexPosition(const TNtfsFolderIter& Iter) const;

  // --- The folder tree from every MFT record ---
  // Builds the tree once; true when a top-level list exists afterwards.
  bool BuildFolderTree();
  void ReadMftIntoTree();
  void AddFileRecordToTree(const uint8_t* Record, int32_t Mft, int32_t KeyKind, int32_t KeyNumber, int32_t Sector);
  void AddRecordToTree(int32_t Parent, int32_t Number, int32_t KeyKind, int32_t KeyNumber, bool IsFolder,
                       uint32_t Flags);
  void CollectTopLevelNodes();
  // Links folder node Child under Parent unless Parent lies below Child.
  void LinkFolder(int32_t Parent, int32_t Child);
  // Whether Node is Top or lies below it.
  bool NodeBelow(int32_t Top, int32_t Node);
  // The node's child folders and file keys.
  int32_t NodeChildCount(int32_t Node) const;
  int32_t NodeFileCount(int32_t Node) const;

 private:
  bool ReadIteratorItem(TNtfsFolderIter& Iter, TNtfsFileEntry* Entry);
  bool AdvanceSource(TNtfsFolderIter& Iter);
  bool Accept(TNtfsFolderIter& Iter, const TNtfsFileEntry* Built);
  void DisposeIterator(TNtfsFolderIter* Iter);
};

inline TNtfsFolderIter* AsNtfsIter(TVolumeIterator* Iterator) { return reinterpret_cast<TNtfsFolderIter*>(Iterator); }
inline TVolumeIterator* AsVolumeIter(TNtfsFolderIter* Iterator) { return reinterpret_cast<TVolumeIterator*>(Iterator); }

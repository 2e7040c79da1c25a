// The files panel of an open NTFS volume. From the root down (depth 1 and more) it lists one
// folder: through the folder's $I30 index, or, once the user went to the top level, as the
// folder tree built from every MFT record holds it (deleted files and lost folders too). At
// the top level (depth 0) it shows that tree itself: the root and the lost folders with their
// folders and the first files of each. The position lives in the volume, so it outlives the
// window.
#pragma once

#include <cstdint>

#include "app/panels/cached_record_list.h"
#include "app/panels/files_window.h"
#include "app/volumes/ntfs_volume.h"
#include "ui/list_view.h"
#include "ui/tree_view.h"

struct TObjectRef;

constexpr int32_t NtfsPanelNameMax = 254;
constexpr int32_t NtfsItemCacheSlots = 2048;
// Files a folder shows in the tree; a folder with more shows two and "...".
constexpr int32_t NtfsTreeFilesShown = 3;

// The record of a row; begins with its key, as every cached record does.
struct TNtfsPanelItem {
  int32_t KeyKind;
  int32_t KeyNumber;
  char Name[NtfsPanelNameMax + 1];
  uint8_t Deleted;
  uint8_t Dimmed;     // grey: deleted, or found outside $MFT while there is one
  uint8_t HoldsLive;  // tree mode: the folder's node has live files below
  uint8_t HoldsLost;  // tree mode: deleted or lost files below
  uint8_t Folder;
  int64_t Size;
  int32_t MftNumber;
  int32_t RecordSector;
  uint32_t Attributes;
  int64_t ModificationTime;
  uint16_t Sequence;
};

bool LoadNtfsPanelItem(TNtfsVolume& Volume, int32_t KeyKind, int32_t KeyNumber, TNtfsPanelItem& Item);

class TNtfsItemList : public TCachedRecordList {
 public:
  TNtfsVolume* Volume = nullptr;

  bool Init(TNtfsVolume* Served);
  // Folders first, live before deleted, names with a-z as capitals, MFT numbers (-1 last),
  // record sectors.
  int CompareKeys(const void* Key, void* Context, const void* ItemKey) const override;
  bool LoadRecord(int32_t Kind, int32_t Number, void* Record) override;
};

// The rows drawn lately, the latest first: a screen of rows is drawn from here, not built again.
class TNtfsItemCache {
 public:
  TNtfsVolume* Volume = nullptr;
  TNtfsPanelItem* Slots = nullptr;  // NtfsItemCacheSlots of them
  int32_t Count = 0;

  bool Init(TNtfsVolume* Served);
  ~TNtfsItemCache();
  // The item of a key, nil when it does not resolve.
  const TNtfsPanelItem* Fetch(int32_t KeyKind, int32_t KeyNumber);
};

class TNtfsFilesWindow;

// What the two content views share: the window and the key of each row.
class TNtfsRows {
 public:
  virtual ~TNtfsRows() = default;
  // The key of Row and its tree node (-1 none); false for the parent row and past the rows.
  virtual bool RowKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) = 0;
};

class TNtfsFileList : public TListView, public TNtfsRows {
 public:
  TNtfsFilesWindow* Window = nullptr;

  bool Init(const TCellRect& Bounds, TNtfsFilesWindow* Panel);
  bool ItemDoubleClick(bool Flag) override;
  bool ItemEnter(bool Flag) override;
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
  void HandleEvent(TEventRecord& Event) override;
  bool RowKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) override;
};

class TNtfsFolderTree : public TTreeView, public TNtfsRows {
 public:
  TNtfsFilesWindow* Window = nullptr;

  bool Init(const TCellRect& Bounds, TNtfsFilesWindow* Panel);
  int32_t GetNodeState(void* Node) override;
  int32_t GetChildCount(void* Node) override;
  void* GetChild(int32_t Row, void* Parent, int32_t Index) override;
  void GetNodeText(char* Text, int32_t Row, void* Node, int32_t MaxLength, char* Marker, uint32_t& Colour) override;
  bool ToggleNode(int32_t Row, void* Node) override;
  bool ItemDoubleClick(bool Flag) override;
  bool ItemEnter(bool Flag) override;
  void HandleEvent(TEventRecord& Event) override;
  bool RowKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) override;
  // Focuses the row of the key (the root row for kind 0, number -1).
  void FocusKey(int32_t Kind, int32_t Number);

 private:
  // The tree node a node pointer names, -1 for a file row, the root row and "...".
  int32_t NodeOf(const void* Node) const;
};

class TNtfsFilesWindow : public TFilesWindow, public TNtfsRowSource {
 public:
  TNtfsVolume* Volume = nullptr;
  TObjectRef* MainRef = nullptr;
  TListView* Content = nullptr;  // the list or the tree
  TNtfsRows* ContentRows = nullptr;
  uint8_t TreeShown = 0;
  int32_t CurrentRow = -1;
  uint8_t RowValid = 0;
  uint8_t RowIsFolder = 1;
  TNtfsItemList* Items = nullptr;  // owned
  TNtfsItemCache Cache;

  bool Init(const TCellRect& Bounds, TNtfsVolume* Served, TObjectRef* Ref, uint32_t Value = 0);
  ~TNtfsFilesWindow() override;

  void HandleEvent(TEventRecord& Event) override;
  uint16_t GetHintContext() override;
  // Recovery on the parent row (everything listed) or a row that resolves; the write tools
  // while the volume has its $MFT.
  void UpdateCommands(TMenu* InMenu, bool Enable) override;
  bool GetTitle(char* Buffer, int32_t Max) override;
  // Lists the current folder again, or shows the tree at the top level.
  void Setup() override;

  int32_t RowCount() override;
  int32_t FocusedRow() override;
  bool GetNodeKey(int32_t Row, int32_t& Kind, int32_t& Number, int32_t& Node) override;

  // Enter (Editor false) or Ctrl+Enter on the focused row.
  void OpenRow(bool Editor);
  // The focused row as the window's current row.
  void SyncFolder();

 private:
  bool ShowView(bool Tree);
  void FillFolderList();
  void EnterSubfolder(int32_t Row);
  void GoToParentFolder();
  void EnterRootFolder();
  void PostOpen();
};

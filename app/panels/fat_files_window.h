// The files panel of an open FAT volume: one folder at a time, from the root, with a parent
// row ("[..]") first and then the folder's live entries, its deleted ones ("x ", grey) and the
// found folders that belong to it. The position in the folder tree lives in the volume, so it
// outlives the window; every listing reads the folder from the disk again.
#pragma once

#include <cstdint>

#include "app/panels/cached_record_list.h"
#include "app/panels/files_window.h"
#include "app/volumes/fat_volume.h"
#include "ui/list_view.h"

struct TObjectRef;

// Row key kinds.
constexpr int32_t rkFolder = 1;
constexpr int32_t rkDeleted = 2;
constexpr int32_t rkFragment = 4;  // a found folder; the number is its first cluster
constexpr int32_t rkNoParent = 8;  // with rkFragment: the fragment begins no folder

// The panel's own commands (Info: the list).
constexpr uint32_t cmdOpenRowInEditor = 0x3110;
constexpr uint32_t cmdOpenRow = 0x3111;

constexpr int32_t FatPanelNameMax = 254;
constexpr int MsgFatFoundProgress = 511;
constexpr int MsgFolderColumn = 503;

// The record of a row; begins with its key, as every cached record does.
struct TFatPanelItem {
  int32_t KeyKind;
  int32_t KeyNumber;
  char Name[FatPanelNameMax + 1];
  uint8_t Deleted;
  uint8_t Dimmed;
  uint8_t Folder;
  uint32_t Size;
  int32_t Cluster;  // -1 when the entry's cluster lies outside the volume
  uint16_t Kind;
};

// What a row's key reads back: the entry, its long name, where its data starts.
struct TFatKeyEntry {
  int32_t Cluster = -1;
  int32_t KeyKind = 0;
  int32_t EntryIndex = -1;
  uint8_t Entry[32]{};
  uint16_t LongName[LongNameBufferUnits]{};
  int32_t LongLength = 0;
  int32_t StartCluster = -1;
};

// Reads a row's key in the volume's current folder (whose extents must be loaded, but for a
// found folder). WithStart also works out where a deleted entry's data starts.
bool ReadFatItemByKey(TFatVolume& Volume, int32_t KeyKind, int32_t KeyNumber, TFatKeyEntry& Out, bool WithStart);
bool LoadFatPanelItem(TFatVolume& Volume, int32_t KeyKind, int32_t KeyNumber, TFatPanelItem& Item);

class TFatItemList : public TCachedRecordList {
 public:
  TFatVolume* Volume = nullptr;

  bool Init(TFatVolume* Served);
  // Folders first, live before deleted, then the names without regard to case, then the
  // clusters (-1 last).
  int CompareKeys(const void* Key, void* Context, const void* ItemKey) const override;
  bool LoadRecord(int32_t Kind, int32_t Number, void* Record) override;
};

class TFatFilesWindow;

class TFatFileList : public TListView, public TFatRowSource {
 public:
  TFatVolume* Volume = nullptr;
  TObjectRef* MainRef = nullptr;
  TFatFilesWindow* Window = nullptr;
  TFatItemList* Items = nullptr;  // owned
  uint8_t CanOpen = 0;
  uint8_t IsFolder = 0;

  bool Init(const TCellRect& Bounds, TFatFilesWindow* Panel, TFatVolume* Served, TObjectRef* Ref);
  ~TFatFileList() override;

  void FocusChanged() override;
  bool ItemDoubleClick(bool Flag) override;
  bool ItemEnter(bool Flag) override;
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
  // Ctrl+Enter: the row in the editor; Backspace: up to the parent folder.
  void HandleEvent(TEventRecord& Event) override;

  // Row 0 (the parent row) has no entry.
  bool GetRowEntry(int32_t Row, int32_t& Parent, TFatKeyEntry& Out);
  // Enters a folder, goes up, or opens the row in the editor (Editor: the row itself).
  void OpenRow(bool Editor);

  int32_t RowCount() override { return ItemCount; }
  int32_t FocusedRow() override { return Focused; }
  bool GetRowEntry(int32_t Row, TFatRowEntry& Entry) override;

 private:
  TFatKeyEntry RowBuffer{};  // what GetRowEntry of the row source points into
  void EnterFolder(int32_t Row, const TFatKeyEntry& Entry);
  // Back to the parent folder with the folder left focused; nothing at the root.
  void GoUp();
};

class TFatFilesWindow : public TFilesWindow {
 public:
  TFatFileList* List = nullptr;
  TFatVolume* Volume = nullptr;

  bool Init(const TCellRect& Bounds, TFatVolume* Served, TObjectRef* Ref, uint32_t Value = 0);
  ~TFatFilesWindow() override;

  void HandleEvent(TEventRecord& Event) override;
  uint16_t GetHintContext() override;
  bool GetTitle(char* Buffer, int32_t Max) override;
  // Lists the current folder again; after going up, the folder left is focused.
  void Setup() override;
  // Recovery of the selection: of the parent row (all rows), or of a row that can be opened.
  void UpdateCommands(TMenu* InMenu, bool Enable) override;
};

// Lists the volume's current folder into the window's rows, with the count of items found in
// the title bar as it goes.
void FillFatFolderList(TFatVolume& Volume, TFatFilesWindow& Window);

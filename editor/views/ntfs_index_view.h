// The NTFS index view: a folder's $I30 index (its $INDEX_ROOT and the INDX blocks of its
// $INDEX_ALLOCATION) or INDX blocks found anywhere in sectors, one entry a line under a summary
// line per node. Read-only. Enter opens what an entry names, Ctrl+Enter its MFT record.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

enum TIndexHintContext : uint16_t {
  hcIndexBack = 0x4000,
  hcIndexOpenFile = 0x161,
  hcIndexOpenFolder = 0x162,
  hcIndexGotoRecord = 0x163,
  hcIndexUpperFolder = 0x164,
  hcIndexFileAndRecovery = 0x8161,
};

// The longest entry copy kept for opening.
constexpr int32_t IndexEntryCopySize = 594;

// Where a node's entries begin in a record: for an INDX block after its node header at 18h, for
// a FILE record inside its $I30 $INDEX_ROOT; -1 when there is no node. Bytes bounds the record.
int32_t IndexNodeEntries(const uint8_t* Record, int32_t Bytes, bool RootUnit);
// The offsets of the node's entries from First on, up to and including the end entry; the walk
// stops at an entry of length 0 or one that leaves the record. Returns the count (at most Max).
int32_t WalkIndexEntries(const uint8_t* Record, int32_t Bytes, int32_t First, int32_t* Offsets, int32_t Max);

class TNtfsIndexView : public TObjectEditor {
 public:
  int32_t LineRecord = -1;
  uint8_t EntryCopy[IndexEntryCopySize] = {};
  uint8_t EntryValid = 0;

  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  void HandleEvent(TEventRecord& Event) override;
  bool Valid(uint32_t Command) override;
  uint16_t GetHintContext() override;
  int32_t RecordSize(uint32_t Record) override;
  int32_t ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Size, uint32_t& First, uint32_t& End) override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  void GetTitle(char* Text, int32_t Room) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;
  bool CanRecover() override;

 private:
  bool IsRootUnit(uint32_t Record) const;
  int32_t FolderNumber() const;
  TNtfsFs* Fs() const;
  // The entry offsets of a record read into a temporary block (nil record: the current one).
  int32_t EntriesOf(uint32_t Record, const uint8_t* Buffer, int32_t Bytes, int32_t* Offsets, int32_t Max);
};

// The attribute-list view: an $ATTRIBUTE_LIST, one entry a line; Enter opens the listed
// attribute.
class TAttrListView : public TObjectEditor {
 public:
  int32_t ListRecord = -1;
  uint16_t ListInstance = 0;

  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  bool Valid(uint32_t Command) override;
  uint32_t RecordCount() override;
  int32_t RecordSize(uint32_t Record) override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;

 private:
  bool IsAttrObject() const;
  // The list's bytes in the current record (cut to the attribute's data size).
  uint32_t ListBytes(int32_t Loaded) const;
};

// The object editor base: construction, the base answers of the viewer operations, records
// and the cursor.
#include "editor/object_editor.h"

#include <algorithm>
#include <cstring>

#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/object_pos.h"
#include "editor/object_read.h"
#include "platform/memblock.h"

// Must run on the fully constructed object, since it calls ItemAtOffset and the overrides of the
// derived viewer have to answer. After a false result the view is not ready for use, though Source
// may already have been emptied.
bool TObjectEditor::Init(const TCellRect& Bounds, TObjectRef* Source, int32_t HeaderRows, int32_t HeaderMessage) {
  if (!TScrollHost::Init(Bounds, hbVertical)) return false;
  EventMask = ekMouseDown | ekKeyDown | ekCommand | ekNotify;
  SelectOptions |= soSelectable | soValidate;
  TopLine = -1;
  ItemsPerLine = 1;
  ItemWidth = uint16_t(Size.X);
  if (Source != nullptr) {
    // The view now owns what the reference owns.
    std::memcpy(static_cast<void*>(&Ref), Source, sizeof Ref);
    // Cleared so that the caller's reference no longer points at what the view will release.
    std::memset(static_cast<void*>(Source), 0, sizeof *Source);
    SourceRef = Source;
  }
  // An EntryIndex of -1 means that only the byte offset is known, and the item is looked up from
  // it.
  if (Ref.EntryIndex == -1) Ref.EntryIndex = ItemAtOffset(Ref.UnitPos, int32_t(Ref.ByteOffset));
  if (Ref.EntryIndex < 0) Ref.EntryIndex = 0;
  CursorLine = Ref.EntryIndex / PerLine();
  CursorColumn = IsGrid() ? Ref.EntryIndex % PerLine() : 0;
  if (HeaderRows > 0) {
    TCellRect Client;
    GetClientRect(Client);
    // The header never reaches below the client area, even in a very low view.
    Client.B.Y = std::min(Client.B.Y, Client.A.Y + HeaderRows);
    Header = NewObject<TColumnHeader>(Client, HeaderMessage);
    if (Header == nullptr || Insert(Header) == nullptr) {
      delete Header;
      Header = nullptr;
      return false;
    }
  }
  if (VBar != nullptr) {
    VBar->SetMax(ScrollBarRange);
    VBar->BringToFront();
  }
  return true;
}

TObjectEditor::~TObjectEditor() { FreeBlock(RecordBuffer); }

// --- Base answers ---

void TObjectEditor::SetBounds(const TCellRect& Bounds) { TView::SetBounds(Bounds); }

void TObjectEditor::SetState(uint16_t Bits, bool Enable) {
  const bool WasFocused = HasState(vsFocused);
  TView::SetState(Bits, Enable);
  // Only a change of focus needs the cursor rows drawn again; other state bits pass through.
  if (HasState(vsFocused) != WasFocused) {
    RedrawCursorRows();
    QueueViewChanged();
  }
}

void TObjectEditor::GetSizeLimits(TCellPoint& Min, TCellPoint& Max) {
  Min = {8, InWindow ? 4 : 1};
  if (Owner == nullptr) {
    Max = Size;
    return;
  }
  Max = {Owner->Size.X, Owner->Size.Y - (InWindow ? 3 : 6)};
}

int32_t TObjectEditor::SpareQuery() { return 0; }

uint32_t TObjectEditor::RecordCount() { return ObjectUnitCount(Ref); }

// The loaded record answers from LoadedSize without asking the object again. This is right only
// while RecordValid belongs to the current record, which is why MoveCursor clears it before
// changing UnitPos.
int32_t TObjectEditor::RecordSize(uint32_t Record) {
  if (RecordValid && Record == CurrentRecord()) return LoadedSize;
  return ObjectUnitSize(Ref, Record);
}

int32_t TObjectEditor::ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Bytes, uint32_t& First, uint32_t& End) {
  return ReadObjectUnit(Ref, Record, Buffer, uint32_t(Bytes), First, End);
}

int32_t TObjectEditor::ItemOffset(uint32_t, int32_t) { return 0; }

int32_t TObjectEditor::ItemAtOffset(uint32_t, int32_t) { return 0; }

void TObjectEditor::OpenItem(TEventRecord&) {}

void TObjectEditor::Refresh() {
  // A modified record is not read again, as that would discard the edits in RecordBuffer.
  if (RecordValid && !Modified) LoadRecord();
  Redraw();
}

void TObjectEditor::Relayout() {}

void TObjectEditor::RecordLoaded(uint8_t*) {}

int32_t TObjectEditor::ItemCount(uint32_t) { return 1; }

int32_t TObjectEditor::LineCount(uint32_t Record) {
  const int32_t n = PerLine();
  // Rounds up, so 33 items at 16 per line take 3 lines. The sum is 64-bit so that a large item
  // count cannot overflow.
  return int32_t((int64_t(ItemCount(Record)) + n - 1) / n);
}

int32_t TObjectEditor::ItemsInLine(uint32_t Record, int32_t Line) {
  const int32_t n = PerLine();
  if (n == 1) return 1;
  const int64_t Left = int64_t(ItemCount(Record)) - int64_t(Line) * n;
  return int32_t(std::clamp<int64_t>(Left, 0, n));
}

const TFieldDesc* TObjectEditor::GetFieldDesc(uint32_t, int32_t, int32_t) { return nullptr; }

uint8_t* TObjectEditor::GetLineData(const uint8_t*, uint32_t, int32_t, uint8_t*) { return nullptr; }

void TObjectEditor::PutLineData(const uint8_t*, uint8_t*) {}

void TObjectEditor::GetTitle(char* Text, int32_t Room) {
  if (Text != nullptr && Room >= 0) Text[0] = 0;
}

bool TObjectEditor::CanRecover() { return false; }

void TObjectEditor::QueueViewChanged() { PostEvent(ekCommand, cmdViewChanged, uintptr_t(this)); }

void TObjectEditor::RestartFieldEdit() {
  if (FieldEditActive) FieldEditActive = StartFieldEdit();
}

// --- Records ---

void TObjectEditor::LoadRecord() {
  // Reads the current record into RecordBuffer. A size of zero or less, one above MaxRecordSize or
  // a buffer that is too small leaves the record invalid and ends field editing. The view change
  // is queued in each of these cases too.
  LoadedSize = RecordSize(CurrentRecord());
  if (LoadedSize <= 0 || LoadedSize > MaxRecordSize) {
    RecordValid = 0;
    FieldEditActive = 0;
  } else {
    if (RecordBuffer == nullptr || BufferCapacity < LoadedSize) {
      // A failed allocation keeps the old buffer, which may still be large enough.
      uint8_t* Fresh = static_cast<uint8_t*>(AllocBlock(LoadedSize));
      if (Fresh != nullptr) {
        FreeBlock(RecordBuffer);
        RecordBuffer = Fresh;
        BufferCapacity = LoadedSize;
      }
    }
    if (RecordBuffer != nullptr && BufferCapacity >= LoadedSize) {
      DataFirst = DataEnd = 0;
      // A read error does not make the record invalid; it is kept in ReadError and the buffer is
      // shown as it came.
      ReadError = ReadRecord(CurrentRecord(), RecordBuffer, LoadedSize, DataFirst, DataEnd);
      Modified = 0;
      RecordValid = 1;
      // Comes after the read, so that the field's text is made from the new bytes.
      RestartFieldEdit();
    } else {
      RecordValid = 0;
      FieldEditActive = 0;
    }
  }
  QueueViewChanged();
}

// Goes in two steps, from the record to a sector of the object and from there to a sector of the
// disk. NoPosition comes back when the first step finds no sector.
TObjectPos TObjectEditor::PhysSectorOf(uint32_t Record, uint32_t Offset) {
  TObjectPos SectorPos{}, DiskPos{NoPosition, 0};
  ObjectPosToSectorPos(Ref, Record, Offset, SectorPos);
  if (SectorPos.Number == NoPosition) return {NoPosition, 0};
  ObjectToDiskSector(Ref, SectorPos, DiskPos);
  return DiskPos;
}

// Copies a run of bytes that may cross records. With 512-byte records, 100 bytes from offset 500
// take 12 from the first and 88 from the next. UseCurrent takes the loaded record from
// RecordBuffer, unsaved edits included. Problems do not stop the copy before the object's end, and
// Result keeps the last one met.
int32_t TObjectEditor::CopyBytes(uint32_t Record, uint32_t Offset, uint32_t Count, bool UseCurrent,
                                 uint8_t* Destination) {
  int32_t Result = oeOk;
  uint8_t* Scratch = nullptr;
  while (Count > 0) {
    if (Record >= RecordCount()) {
      // What lies past the last record is filled with zeros, so the caller does not see old buffer
      // contents.
      std::memset(Destination, 0, Count);
      Result = oeEndOfObject;
      break;
    }
    const int32_t Bytes = RecordSize(Record);
    if (Bytes <= 0 || Offset >= uint32_t(Bytes)) {
      // Records up to the one that holds the offset are stepped over.
      Offset -= Bytes > 0 ? uint32_t(Bytes) : 0;
      if (Bytes <= 0) Offset = 0;
      if (Record == UINT32_MAX) break;
      ++Record;
      continue;
    }
    const uint32_t Take = std::min(Count, uint32_t(Bytes) - Offset);
    if (UseCurrent && RecordValid && Record == CurrentRecord() && RecordBuffer != nullptr) {
      std::memcpy(Destination, RecordBuffer + Offset, Take);
    } else {
      // The scratch block is kept between records and replaced only when one needs more room.
      if (Bytes <= MaxRecordSize && GetBlockSize(Scratch) < Bytes) {
        FreeBlock(Scratch);
        Scratch = static_cast<uint8_t*>(AllocBlock(Bytes));
      }
      if (Bytes > MaxRecordSize || Scratch == nullptr) {
        std::memset(Destination, 0, Take);
        Result = oeNoMemory;
      } else {
        uint32_t First = 0, End = 0;
        const int32_t Error = ReadRecord(Record, Scratch, Bytes, First, End);
        // The bytes are copied even after a failed read; the caller learns of it from the result
        // alone.
        if (Error != 0) Result = Error;
        std::memcpy(Destination, Scratch + Offset, Take);
      }
    }
    Destination += Take;
    Count -= Take;
    Offset = 0;
    if (Record == UINT32_MAX) break;
    ++Record;
  }
  FreeBlock(Scratch);
  return Result;
}

// --- The cursor ---

void TObjectEditor::CollapseBlock() { BlockAnchor = BlockStart = BlockEnd = {CurrentRecord(), Ref.ByteOffset}; }

// Moves the cursor with all that depends on it: block, redraw, linked view and notices to the
// owner. False means that nothing has moved, although a pending field edit may have been
// committed.
bool TObjectEditor::SetPosition(uint32_t Record, int32_t Item, int32_t Column, bool Scroll) {
  const uint32_t Old = CurrentRecord();
  // The count is asked only when moving forward, as a lower or equal number needs no check against
  // it.
  if (Record > Old && Record >= RecordCount()) return false;
  if (IsGrid()) Column = Item % PerLine();
  // Leaving the record is asked before anything changes: a refusal stops the whole move,
  // the block and the linked view included.
  if (Record != Old) {
    // Committed first, so that Valid decides on a record that already holds the typed value.
    if (FieldEditActive) CommitFieldEdit();
    if (!Valid(cmdLeaveObject)) return false;
  }
  // Remembered before the block collapses, because a block that disappears must be erased by a
  // full redraw.
  const bool HadBlock = !BlockEmpty();
  // Block mode makes each move an extending one; the flag is dropped again after the move.
  if (BlockMode) ExtendBlock = 1;
  if (!ExtendBlock) CollapseBlock();
  const uint32_t OldTopRecord = TopRecord;
  const int32_t OldTopLine = TopLine;
  const int32_t OldCursorLine = CursorLine;
  MoveCursor(Record, Item, Column, Scroll);
  // Collapsed again at the new position, which becomes the anchor of the next extending move.
  if (!ExtendBlock) CollapseBlock();
  if (BlockMode) ExtendBlock = 0;
  if (TopRecord != OldTopRecord || TopLine != OldTopLine || CurrentRecord() != Old || HadBlock || !BlockEmpty()) {
    Redraw();
  } else {
    RedrawCursorRows(OldCursorLine);
  }
  if (LinkedView != nullptr) {
    const TObjectPos At = PhysSectorOf(CurrentRecord(), Ref.ByteOffset);
    if (At.Number != NoPosition) {
      // The linked view follows to the same place on the disk. When the position has no disk
      // sector, it goes to the disk's last sector instead.
      LinkedView->SetPosition(At.Number, LinkedView->ItemAtOffset(At.Number, int32_t(At.Offset)), 0, true);
    } else if (Ref.Disk != nullptr && Ref.Disk->Geometry.TotalSectors > 0) {
      LinkedView->SetPosition(uint32_t(Ref.Disk->Geometry.TotalSectors - 1), 0, 0, true);
    }
  }
  DeliverToOwner(ekCommand, cmdViewerMoved, uintptr_t(this));
  QueueViewChanged();
  return true;
}

// The move itself, without asking Valid about leaving the record; SetPosition does that before
// calling it.
bool TObjectEditor::MoveCursor(uint32_t Record, int32_t Item, int32_t Column, bool Scroll) {
  if (Record > CurrentRecord() && Record >= RecordCount()) return false;
  // Has to happen while the cursor and RecordBuffer still belong to the field being edited.
  if (FieldEditActive) CommitFieldEdit();
  FieldEditActive = 0;
  if (Record != CurrentRecord() || !RecordValid) {
    CursorLine = CursorColumn = 0;
    // The size of the record left says nothing about the next one.
    if (Record != CurrentRecord()) RecordValid = 0;
    Ref.UnitPos = Record;
    LoadRecord();
    // Also called after a failed load, when the buffer may be null or hold older bytes, so an
    // override has to look at RecordValid.
    RecordLoaded(RecordBuffer);
  }
  const int32_t n = PerLine();
  // An empty record still gets item 0.
  Item = std::clamp(Item, 0, std::max(ItemCount(Record) - 1, 0));
  if (IsGrid()) Column = Item % n;
  else Column = std::clamp(Column, 0, std::max(ItemsInLine(Record, Item) - 1, 0));
  if (SingleRecord && Record != TopRecord) {
    // Going back with joined records puts the last line of the earlier record at the top, so that
    // the view continues upwards without a jump.
    if (TopRecord > Record && JoinRecords) {
      TopRecord = Record;
      TopLine = LastLine(Record);
    } else {
      TopRecord = Record;
      TopLine = -1;
    }
  }
  CursorLine = Item / n;
  CursorColumn = Column;
  Ref.EntryIndex = Item;
  if (Scroll) ScrollToCursor();
  CursorMoved();
  if (EditMode) {
    // Started after scrolling, since the screen row for the hardware cursor depends on the top
    // line.
    FieldEditActive = StartFieldEdit();
    if (FieldEditActive) SetCursor(FieldEdit.Column, ScreenRowOf(Record, CursorLine), nullptr);
  }
  SyncBars();
  return true;
}

void TObjectEditor::CursorMoved() {
  const uint32_t Record = CurrentRecord();
  // ByteOffset follows the cursor's item and must be current before the block is extended, as
  // ExtendToCursor reads it.
  Ref.ByteOffset = uint32_t(std::max(ItemOffset(Record, CurrentItem()), 0));
  if (ExtendBlock) ExtendToCursor();
}

void TObjectEditor::ExtendToCursor() {
  const TObjectPos At{CurrentRecord(), Ref.ByteOffset};
  // Ordered by record and then by offset, so the block can grow to either side of the anchor.
  const bool AnchorFirst =
      BlockAnchor.Number < At.Number || (BlockAnchor.Number == At.Number && BlockAnchor.Offset <= At.Offset);
  TObjectPos From = AnchorFirst ? BlockAnchor : At;
  TObjectPos To = AnchorFirst ? At : BlockAnchor;
  // A block covers whole items: from the start of the item holding its start to the start
  // of the item after the one holding its end.
  From.Offset = uint32_t(std::max(ItemOffset(From.Number, ItemAtOffset(From.Number, int32_t(From.Offset))), 0));
  // BlockEnd is exclusive. With 16-byte items, an anchor at 32 and the cursor at 64 give 32 to 80,
  // and so does the reverse.
  To.Offset = uint32_t(std::max(ItemOffset(To.Number, ItemAtOffset(To.Number, int32_t(To.Offset)) + 1), 0));
  BlockStart = From;
  BlockEnd = To;
}

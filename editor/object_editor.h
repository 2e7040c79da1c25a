// The object editor base: the view every object viewer derives from. It shows one object (an
// embedded TObjectRef) as records, each a header row followed by lines of items; it owns the
// current record's buffer, the cursor, the block, the scroll position and the edit mode, and
// turns keys, mouse and scroll-bar reports into cursor moves. What a line holds and how it is
// drawn or edited belongs to the derived views, through the virtual operations below.
//
// Positions: a record (unsigned, as the object's units are), an item inside it and a column.
// In grid views (ItemsPerLine > 1) item i lies on line i / ItemsPerLine at column
// i % ItemsPerLine; in line views the item is the line and the column an edit position
// bounded by ItemsInLine.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"
#include "platform/screen/screen.h"
#include "ui/scroll_view.h"

class TVolume;
struct TPartitionInfo;
class TColumnHeader;

// One editable field of a template line; a row with Size 0 ends a view's table.
struct TFieldDesc {
  int32_t Offset;  // in the line's data (what GetLineData returns)
  int32_t Size;    // 1..32 bytes
  int32_t Column;  // where the value's text starts, from the view's left edge
  int32_t Width;   // cells of the text
  const char* Format;
};

// The field being edited.
struct TFieldEditState {
  int32_t Offset;
  int32_t Size;  // 0: the line has no editable field
  int32_t Column;
  int32_t Width;
  int32_t TextLength;
  char Text[64];
  char Format[32];  // the field's format reduced to one conversion
  uint8_t Value[32];
  uint8_t Changed;
};

// What Draw hands DrawLine for one record.
struct TRecordDrawInfo {
  int32_t Size;
  const uint8_t* Shown;   // the record buffer for the current record, else a copy read for drawing
  const uint8_t* AsRead;  // the bytes as read from the object
  int32_t ReadError;
  uint32_t DataFirst;  // the object's own bytes inside the record
  uint32_t DataEnd;
};

// Results of the block and byte operations.
constexpr int32_t oeOk = 0;
constexpr int32_t oeNoMemory = 0x8001;
constexpr int32_t oeEndOfObject = 0x8005;

// Largest record the editor loads; larger and empty records are shown without data.
constexpr int32_t MaxRecordSize = 0x10000;

// The vertical bar's range: 0..ScrollBarRange.
constexpr int32_t ScrollBarRange = 1000;
constexpr int32_t WideScrollBarRange = 16384;

// Row distances that cannot be counted: before the top, or after it beyond what is looked at.
constexpr int32_t RowAbove = INT32_MIN;
constexpr int32_t RowBelow = INT32_MAX;

class TObjectEditor : public TScrollHost {
 public:
  uint8_t EditMode = 0;
  TColumnHeader* Header = nullptr;
  TObjectEditor* LinkedView = nullptr;  // follows this viewer's physical sector
  uint8_t InWindow = 0;
  TFieldEditState FieldEdit{};
  uint8_t FieldEditActive = 0;
  TVolume* Volume = nullptr;
  TPartitionInfo* Partitions = nullptr;  // the partition record of Ref's disk, nullptr: none
  // The object; its UnitPos is the current record, ByteOffset the cursor item's offset,
  // EntryIndex the cursor item.
  TObjectRef Ref{};
  int32_t BufferCapacity = 0;
  uint8_t Modified = 0;
  uint8_t RecordValid = 0;
  int32_t LoadedSize = 0;
  uint8_t* RecordBuffer = nullptr;  // a sized block
  int32_t ReadError = 0;
  uint32_t DataFirst = 0;  // the object's own bytes in the record, as ReadRecord tells
  uint32_t DataEnd = 0;
  TObjectPos BlockAnchor{};
  TObjectPos BlockStart{};
  TObjectPos BlockEnd{};  // the block is empty when it equals BlockStart
  uint32_t TopRecord = 0;
  int32_t TopLine = -1;  // -1: the record's header row
  int32_t CursorLine = 0;
  int32_t CursorColumn = 0;
  TObjectRef* SourceRef = nullptr;  // the caller's reference that was taken over
  int32_t ItemsPerLine = 1;
  uint16_t ItemWidth = 0;
  int32_t FirstItemX = 0;
  uint8_t SingleRecord = 0;
  uint8_t JoinRecords = 0;
  uint8_t BlockMode = 0;
  uint8_t ExtendBlock = 0;

  // Takes Source over (copied, then zeroed) and keeps its address in SourceRef. With
  // HeaderRows > 0 a column header showing message HeaderMessage takes the top rows. The
  // record is loaded by the first SetPosition.
  bool Init(const TCellRect& Bounds, TObjectRef* Source, int32_t HeaderRows, int32_t HeaderMessage);
  // Frees the record buffer; the reference is released by whoever disposes the view.
  ~TObjectEditor() override;

  // --- Overrides of the framework ---
  void Draw(TDrawRegion& Region) override;
  void SetBounds(const TCellRect& Bounds) override;
  void HandleEvent(TEventRecord& Event) override;
  void SetState(uint16_t Bits, bool Enable) override;
  void GetSizeLimits(TCellPoint& Min, TCellPoint& Max) override;
  bool Valid(uint32_t Command) override;
  void SyncBars() override;
  void VScrollAction(int32_t Action, int32_t Amount, TScrollBar* Bar) override;

  // --- Virtual operations of the viewers, in slot order ---
  virtual int32_t SpareQuery();
  virtual uint32_t RecordCount();
  // LoadedSize for the loaded current record, else the object's unit size.
  virtual int32_t RecordSize(uint32_t Record);
  // 0 or the read error; First and End bound the object's own bytes in the record.
  virtual int32_t ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Size, uint32_t& First, uint32_t& End);
  // 0 when there was nothing to save or it was saved.
  virtual int32_t SaveRecord(bool Ask);
  virtual int32_t ItemOffset(uint32_t Record, int32_t Item);
  virtual int32_t ItemAtOffset(uint32_t Record, int32_t Offset);
  virtual void OpenItem(TEventRecord& Event);
  // Reads the record again unless it is modified.
  virtual void Refresh();
  virtual void Relayout();
  virtual void RecordLoaded(uint8_t* Buffer);
  virtual void CursorMoved();
  virtual int32_t ItemCount(uint32_t Record);
  virtual int32_t LineCount(uint32_t Record);
  virtual int32_t ItemsInLine(uint32_t Record, int32_t Line);
  // The 13 attributes shared by all viewers.
  virtual const uint8_t* GetColors();
  virtual bool BeginFieldEdit();
  virtual bool LoadField();
  virtual bool FormatField();
  virtual bool StartFieldEdit();
  virtual bool ParseField();
  virtual bool StoreField();
  virtual bool CommitFieldEdit();
  virtual const TFieldDesc* GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column);
  // The decoded bytes of a line of Buffer; Colors, when not nil, gets up to 64 per-field
  // colour indexes (0: none).
  virtual uint8_t* GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors);
  virtual void PutLineData(const uint8_t* LineData, uint8_t* Buffer);
  virtual void GetTitle(char* Text, int32_t Room);
  virtual void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                        int32_t Width);
  virtual bool CanRecover();

  // --- Records and the cursor ---
  uint32_t CurrentRecord() const { return Ref.UnitPos; }
  int32_t CurrentItem() const { return Ref.EntryIndex; }
  // ItemsPerLine, 0 read as 1.
  int32_t PerLine() const { return ItemsPerLine > 0 ? ItemsPerLine : 1; }
  bool IsGrid() const { return ItemsPerLine > 1; }
  void LoadRecord();
  // The one way the cursor moves. False when it did not: a record past the end, or Valid
  // (cmdLeaveObject) refused to leave the current record; then nothing has changed.
  bool SetPosition(uint32_t Record, int32_t Item, int32_t Column, bool Scroll);
  // The disk sector and the offset in it of a record position; Number NoPosition when the
  // position lies in no sector.
  TObjectPos PhysSectorOf(uint32_t Record, uint32_t Offset);
  // Count bytes of the object from (Record, Offset) on, across records; the current record
  // comes from the buffer when UseCurrent is set. oeOk, the last read error, oeNoMemory (that
  // part zero-filled) or oeEndOfObject (the rest zero-filled).
  int32_t CopyBytes(uint32_t Record, uint32_t Offset, uint32_t Count, bool UseCurrent, uint8_t* Destination);

  // --- Modes, commands and blocks ---
  void SetEditMode(bool On);
  void ToggleRawSectors();
  void CopyBlock();
  void PasteBlock();
  void FillZeroBlock();
  bool BlockEmpty() const { return BlockStart.Number == BlockEnd.Number && BlockStart.Offset == BlockEnd.Offset; }
  // Where a navigation key leads from the cursor; false for a key the viewer does not take.
  bool NavigateKey(TKeyCode Key, uint32_t& Record, int32_t& Item, int32_t& Column);

  // --- Rows ---
  // The client row of the first data row (below the column header).
  int32_t FirstDataRow();
  // Rows 0..PageRows below FirstDataRow show data.
  int32_t PageRows();
  // The position Rows rows below (negative: above) the top.
  void PositionAtRow(int32_t Rows, uint32_t& Record, int32_t& Line);
  // The row distance of a position from the top; RowAbove or RowBelow when it cannot be
  // counted (another record with SingleRecord) or lies more than Limit rows away.
  int32_t RowOfPosition(uint32_t Record, int32_t Line, int32_t Limit);
  // The client row of a position, -1 when it is not shown.
  int32_t ScreenRowOf(uint32_t Record, int32_t Line);
  void ScrollToCursor();
  // Redraws from the cursor record's header row to the cursor line, or to AlsoLine of the
  // cursor record when that lies further down (where the cursor was).
  void RedrawCursorRows(int32_t AlsoLine = -1);

  // Queues cmdViewChanged for this view: its record, position, mode or contents changed.
  void QueueViewChanged();
  // A field being edited starts again, to show what changed under it.
  void RestartFieldEdit();

  // --- Field editing, drawing and saving ---
  // The keys of the field being edited; true when it took the event.
  bool HandleFieldKey(TEventRecord& Event);
  void DrawRecordHeader(uint32_t Record, uint16_t Attr, TCell* Row, int32_t Width);
  // True when the record may be left (saved, given up, or nothing to save).
  bool AskSaveRecord(bool WithCancel);

 protected:
  // The client area a Draw paints and the rows of it Region asks for (only those are drawn, and
  // only their records read); false when there is nothing to paint.
  struct TDrawArea {
    TCellRect Client;
    int32_t Width;  // cells of a row, at most MaxTextColumns
    int32_t FromRow;
    int32_t ToRow;
  };
  bool GetDrawArea(const TDrawRegion& Region, TDrawArea& Area);
  // Steps Rows rows from (Record, Line), clamped to the object: before record 0 gives (0, -1),
  // past the end the last line of the last record.
  void StepRows(uint32_t& Record, int32_t& Line, int64_t Rows);
  int32_t LastLine(uint32_t Record);
  // The top goes up Rows rows (down for negative) from the position, so that it lands there.
  void SetTopAbove(uint32_t Record, int32_t Line, int32_t Rows);

 private:
  bool MoveCursor(uint32_t Record, int32_t Item, int32_t Column, bool Scroll);
  void CollapseBlock();
  void ExtendToCursor();
  void HandleKey(TEventRecord& Event);
  void HandleMouse(TEventRecord& Event);
  bool HandleCommand(uint32_t Command);
  void ClampNavigation(uint32_t& Record, int64_t Target, int32_t& Item, int32_t& Column);
  int32_t BarRange();
};

// The column header above an object view's rows: a message, split into rows at CR.
class TColumnHeader : public TView {
 public:
  int32_t Message = -1;  // -1: none

  bool Init(const TCellRect& Bounds, int32_t HeaderMessage);
  void Draw(TDrawRegion& Region) override;
};

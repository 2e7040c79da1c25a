// Events of the object editor: the commands, the mouse, the edit mode and the switch of NTFS
// attributes between their records and their raw sectors.
#include <algorithm>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "editor/editor_commands.h"
#include "editor/object_editor.h"
#include "editor/object_pos.h"

// Routes events to the block, save, reread and mode operations, and turns mouse reports into
// cursor moves. The base class sees an event first, then an active field edit, and only what both
// leave reaches the key, mouse and command handlers. Mouse moves go through SetPosition, which can
// refuse to leave a record. Edit mode and the raw-sector view of NTFS attributes are coupled:
// entering edit mode turns raw sectors on, and leaving it turns them off.
void TObjectEditor::HandleEvent(TEventRecord& Event) {
  TScrollHost::HandleEvent(Event);
  if (Event.Kind == ekNone) return;
  if (FieldEditActive && HandleFieldKey(Event)) return;
  switch (Event.Kind) {
    case ekKeyDown: HandleKey(Event); break;
    case ekMouseDown: HandleMouse(Event); break;
    case ekCommand:
      if (HandleCommand(Event.Message.Command)) MarkHandled(Event);
      break;
    default: break;
  }
}

bool TObjectEditor::HandleCommand(uint32_t Command) {
  switch (Command) {
    case cmdCopyBlock: CopyBlock(); return true;
    case cmdPasteBlock: PasteBlock(); return true;
    case cmdFillZeroBlock: FillZeroBlock(); return true;
    case cmdSelectBlock:
      BlockMode = !BlockMode;
      if (BlockMode) {
        CollapseBlock();
        SetPosition(CurrentRecord(), CurrentItem(), CursorColumn, true);
      }
      QueueViewChanged();
      return true;
    case cmdWriteChanges: SaveRecord(true); return true;
    case cmdRereadRecord: {
      const TObjectPos At = PhysSectorOf(CurrentRecord(), Ref.ByteOffset);
      if (At.Number != NoPosition && Ref.Disk != nullptr) {
        Modified = 0;
        CacheRereadSector(*Ref.Disk, At.Number);
        // The edits go now, whether or not a window passes the change on to its viewers.
        LoadRecord();
        PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(Ref.Disk));
        QueueViewChanged();
      }
      RedrawCursorRows();
      return true;
    }
    case cmdRawSectors:
      // In edit mode the raw view is left by leaving edit mode, since SetEditMode(false) calls
      // ToggleRawSectors itself. Toggling alone would keep edit mode on without the disk sectors
      // that edits address.
      if (Ref.Kind == okNtfsAttr && Ref.Ntfs.RawSectors != 0 && EditMode) {
        if (Valid(cmdEditMode)) SetEditMode(false);
      } else if (Valid(cmdRawSectors)) {
        ToggleRawSectors();
      }
      return true;
    default: return false;
  }
}

void TObjectEditor::HandleMouse(TEventRecord& Event) {
  const int32_t n = PerLine();
  bool First = true;
  do {
    const TCellPoint Point = GlobalToLocal({Event.Mouse.X, Event.Mouse.Y});
    const int32_t Row = Point.Y - FirstDataRow();
    const uint32_t Here = CurrentRecord();
    bool Double = Event.Mouse.Double != 0 && (Event.Mouse.Buttons & 1) != 0 && First;
    uint32_t Record = 0;
    int32_t Line = 0;
    PositionAtRow(Row, Record, Line);
    bool Stay = false;
    if (Line == -1) {
      // A header row leads to a line next to it.
      const bool Dragging = !First;
      // A header at or above the top record leads up, to the last line of the record before. A
      // drag with SingleRecord but without JoinRecords may not leave its record this way.
      if (Record != 0 && Record <= TopRecord && !(Dragging && SingleRecord && !JoinRecords)) {
        --Record;
        Line = SingleRecord ? INT32_MAX : std::max(LastLine(Record), 0);
      } else if (!SingleRecord) {
        Line = 0;
      } else if (First && int64_t(Row) == int64_t(LineCount(TopRecord)) - TopLine) {
        // This is the row just below the record's last line: with TopLine -1 and 10 lines, the
        // lines fill rows 1 to 10 and 10 - (-1) = 11.
        Line = 0;
      } else if (Row >= 0 && Row <= PageRows() && JoinRecords) {
        // Each report that gets here takes the cursor one line on, and from the last line into the
        // next record.
        if (CursorLine + 1 < LineCount(Here)) {
          Record = Here;
          Line = CursorLine + 1;
        } else {
          Record = Here + 1;
          Line = 0;
        }
      } else {
        Stay = true;
      }
      Double = false;
    }
    int32_t Column = 0;
    // With FirstItemX 10 and ItemWidth 3, X 17 gives column 2. Points right of the last item count
    // as column n - 1.
    if (IsGrid() && Point.X >= FirstItemX && ItemWidth > 0)
      Column = std::min((Point.X - FirstItemX) / ItemWidth, n - 1);
    int32_t Item;
    if (Stay) {
      Record = Here;
      Item = CurrentItem();
      Column = CursorColumn;
    } else if (Line == INT32_MAX) {
      Item = INT32_MAX;  // clamped to the last item by the move
    } else {
      Item = int32_t(std::min<int64_t>(int64_t(Line) * n + Column, INT32_MAX));
    }
    // A double click opens an item only if the cursor was already on it.
    if (Record != Here || Item != CurrentItem()) Double = false;
    // A plain click leaves the flag alone; the first move report sets it, and it stays set until
    // the loop ends.
    if (Event.Kind == ekMouseMove) ExtendBlock = 1;
    // A refused move ends the drag: the next report would only ask again.
    if (!SetPosition(Record, Item, Column, true)) break;
    if (Double) {
      OpenItem(Event);
      break;
    }
    First = false;
  } while (NextMouseEvent(Event, ekMouseMove | ekMouseRepeat));
  ExtendBlock = 0;
  QueueViewChanged();
  MarkHandled(Event);
}

void TObjectEditor::SetEditMode(bool On) {
  if (On == (EditMode != 0)) return;
  if (On) {
    // Edits always address disk sectors.
    if (Ref.Kind == okNtfsAttr && Ref.Ntfs.RawSectors == 0) ToggleRawSectors();
    EditMode = 1;
    int32_t X = Cursor.X;
    // Hex and text views keep the cursor's column. Other views put it at the column of the field
    // being edited, if StartFieldEdit found one.
    if (Ref.ViewKind != vkHex && Ref.ViewKind != vkText) {
      FieldEditActive = StartFieldEdit();
      if (FieldEditActive) X = FieldEdit.Column;
    }
    SetCursor(X, ScreenRowOf(CurrentRecord(), CursorLine), nullptr);
  } else {
    FieldEditActive = 0;
    if (Ref.Kind == okNtfsAttr && Ref.Ntfs.RawSectors != 0) ToggleRawSectors();
    EditMode = 0;
  }
  SetState(vsCursorShown, EditMode != 0);
  RedrawCursorRows();
  QueueViewChanged();
}

void TObjectEditor::ToggleRawSectors() {
  if (Ref.Kind != okNtfsAttr) return;
  BlockMode = 0;
  BlockAnchor = BlockStart = BlockEnd = {};
  TObjectPos SectorPos{};
  // The sector position must be taken before RawSectors flips, because the record numbers mean
  // something else afterwards. Mapping it back under the new setting finds the same byte.
  ObjectPosToSectorPos(Ref, CurrentRecord(), Ref.ByteOffset, SectorPos);
  // The maximum turns RowAbove, the smallest integer, into row 0; RowBelow is turned into 0 in the
  // SetTopAbove call.
  const int32_t Row = std::max(RowOfPosition(CurrentRecord(), CursorLine, std::max(PageRows(), 0) + 1), 0);
  // While the current record counts as loaded, RecordSize answers with LoadedSize, which belongs
  // to the old numbering.
  RecordValid = 0;
  Ref.Ntfs.RawSectors = Ref.Ntfs.RawSectors != 0 ? 0 : 1;
  uint32_t Record = 0, Byte = 0;
  if (SectorPos.Number != NoPosition) SectorPosToObjectPos(Ref, SectorPos, Record, Byte);
  if (Record == NoPosition || Record >= RecordCount()) Record = Byte = 0;
  const int32_t Item = ItemAtOffset(Record, int32_t(Byte));
  // The cursor keeps its byte and its screen row.
  SetTopAbove(Record, std::max(Item, 0) / PerLine(), Row == RowBelow ? 0 : Row);
  SetPosition(Record, Item, 0, false);
  Redraw();
  DeliverToOwner(ekCommand, cmdTitleChanged, uintptr_t(this));
  QueueViewChanged();
}

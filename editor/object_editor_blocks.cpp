// Blocks of the object editor: copying into the shared block buffer, pasting at the cursor
// and zero-filling.
#include <algorithm>
#include <cstring>

#include "editor/block_buffer.h"
#include "editor/object_editor.h"

// Copies the marked bytes into BlockBuffer, and changes the loaded record by pasting from that
// buffer or zeroing the block. Both changes need edit mode and a valid record, write only to
// RecordBuffer and set Modified, so saving stays a separate step. They then restart the field
// being edited, redraw the cursor rows and queue cmdViewChanged.
void TObjectEditor::CopyBlock() {
  const TObjectPos From = BlockStart;
  const TObjectPos To = BlockEnd;
  const bool Reversed = To.Number < From.Number || (To.Number == From.Number && To.Offset < From.Offset);
  // A block reaches over at most two records.
  if (Reversed || BlockEmpty() || To.Number - From.Number > 1) return;
  int64_t FirstPart;
  int64_t Total;
  if (From.Number == To.Number) {
    FirstPart = Total = int64_t(To.Offset) - From.Offset;
  } else {
    // The end offset is exclusive: from offset 500 of a 512-byte record to offset 20 of the next
    // gives 12 + 20 = 32 bytes.
    FirstPart = int64_t(RecordSize(From.Number)) - From.Offset;
    Total = FirstPart + To.Offset;
  }
  if (FirstPart < 0 || Total <= 0 || Total > 2 * int64_t(MaxRecordSize)) return;
  if (!ReplaceBlockBuffer(int32_t(Total))) return;
  CopyBytes(From.Number, From.Offset, uint32_t(FirstPart), true, BlockBuffer.Data);
  if (To.Number != From.Number) CopyBytes(To.Number, 0, To.Offset, true, BlockBuffer.Data + FirstPart);
  QueueViewChanged();
}

void TObjectEditor::PasteBlock() {
  if (!EditMode || BlockBuffer.Size <= 0 || BlockBuffer.Data == nullptr || !RecordValid) return;
  // ByteOffset 500 in a 512-byte record leaves room for 12 bytes.
  const int64_t Room = int64_t(LoadedSize) - Ref.ByteOffset;
  if (Room <= 0) return;
  // Pasting never reaches past the record's end.
  const int64_t Count = std::min<int64_t>(BlockBuffer.Size, Room);
  std::memcpy(RecordBuffer + Ref.ByteOffset, BlockBuffer.Data, size_t(Count));
  Modified = 1;
  RestartFieldEdit();
  RedrawCursorRows();
  QueueViewChanged();
}

void TObjectEditor::FillZeroBlock() {
  if (!EditMode || !RecordValid) return;
  const uint32_t Record = CurrentRecord();
  if (BlockStart.Number != Record || BlockEnd.Number != Record) return;
  // The offsets are checked against LoadedSize because the memset below writes straight into the
  // record buffer.
  if (BlockStart.Offset >= BlockEnd.Offset || BlockEnd.Offset > uint32_t(LoadedSize)) return;
  std::memset(RecordBuffer + BlockStart.Offset, 0, BlockEnd.Offset - BlockStart.Offset);
  Modified = 1;
  RestartFieldEdit();
  RedrawCursorRows();
  QueueViewChanged();
}

// Drawing of the object views: the rows of records (header rows with the physical sector,
// the record's lines through DrawLine, the end marks), the colour table all views share and
// the template line of the views that describe their lines with field tables.
#include <algorithm>
#include <cstring>

#include "disk/chs.h"
#include "disk/disk.h"
#include "editor/editor_draw.h"
#include "editor/object_editor.h"
#include "fs/volume.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

namespace {

const uint8_t EditorColors[EditorColorCount] = {0x0C, 0x8F, 0x8B, 0x00, 0x70, 0x0F, 0x0E,
                                                0x8A, 0x30, 0x8C, 0x03, 0x07, 0x00};

// Per-field colour indexes a line may give.
constexpr int32_t MaxLineFields = 64;
// The longest text a header row or a field holds.
constexpr int32_t RowTextMax = 1023;
// Fields lie in the first bytes of a line's data.
constexpr int32_t LineDataMax = 256;

bool UsableField(const TFieldDesc* Field) {
  return Field != nullptr && Field->Size > 0 && Field->Size <= 32 && Field->Offset >= 0 &&
         Field->Offset + Field->Size <= LineDataMax && Field->Format != nullptr;
}

void PutText(TCell* Row, int32_t Width, int32_t Column, const char* Text, uint8_t Attr) {
  if (Column < 0 || Column >= Width) return;
  const int32_t Room = std::min<int32_t>(Width - Column, int32_t(std::strlen(Text)));
  PutTextCells(Row + Column, Text, Room, Attr);
}

// One row of message Number in colour Attr, the rest of the row blank.
void MessageRow(TCell* Row, int32_t Width, int32_t Number, uint8_t Attr) {
  FillCells(Row, ' ', Attr, Width);
  PutText(Row, Width, 0, Msg(Number), Attr);
}

// The bytes of one record for drawing: the current record from the record buffer, another
// one (and the current one as read, when it was modified) read into a block of its own.
struct TDrawnRecord {
  TRecordDrawInfo Info{};
  uint8_t* Owned = nullptr;  // freed with the record
  uint8_t* AsReadBlock = nullptr;

  ~TDrawnRecord() {
    FreeBlock(Owned);
    FreeBlock(AsReadBlock);
  }

  void Load(TObjectEditor& View, uint32_t Record) {
    if (View.RecordValid && Record == View.CurrentRecord() && View.RecordBuffer != nullptr) {
      Info = {View.LoadedSize, View.RecordBuffer, View.RecordBuffer, View.ReadError, View.DataFirst, View.DataEnd};
      if (!View.Modified) return;
      // The bytes as read tell the changed ones.
      AsReadBlock = ReadCopy(View, Record, Info.Size);
      if (AsReadBlock != nullptr) Info.AsRead = AsReadBlock;
      return;
    }
    const int32_t Size = View.RecordSize(Record);
    Info = {};
    if (Size <= 0 || Size > MaxRecordSize) return;
    Owned = ReadCopy(View, Record, Size);
    if (Owned == nullptr) return;  // a record that cannot be had is drawn empty
    Info.Size = Size;
    Info.Shown = Info.AsRead = Owned;
  }

  uint8_t* ReadCopy(TObjectEditor& View, uint32_t Record, int32_t Size) {
    uint8_t* Block = static_cast<uint8_t*>(AllocBlock(Size));
    if (Block == nullptr) return nullptr;
    uint32_t First = 0, End = 0;
    Info.ReadError = View.ReadRecord(Record, Block, Size, First, End);
    Info.DataFirst = First;
    Info.DataEnd = End;
    return Block;
  }
};

}  // namespace

const uint8_t* TObjectEditor::GetColors() { return EditorColors; }

bool TObjectEditor::GetDrawArea(const TDrawRegion& Region, TDrawArea& Area) {
  GetClientRect(Area.Client);
  Area.Width = std::min(Area.Client.B.X - Area.Client.A.X, MaxTextColumns);
  if (Area.Width <= 0 || Area.Client.B.Y <= Area.Client.A.Y) return false;
  Area.FromRow = std::max(Area.Client.A.Y, Region.Clip.A.Y - Region.Origin.Y);
  Area.ToRow = std::min(Area.Client.B.Y, Region.Clip.B.Y - Region.Origin.Y);
  return true;
}

void TObjectEditor::Draw(TDrawRegion& Region) {
  TDrawArea Area;
  if (!GetDrawArea(Region, Area)) return;
  const TCellRect& Client = Area.Client;
  const int32_t Width = Area.Width, FromRow = Area.FromRow, ToRow = Area.ToRow;
  const uint8_t* Colors = GetColors();
  const uint8_t HeaderAttr = Colors[ecHeader];
  const bool Focused = HasState(vsFocused);
  TCell Row[MaxTextColumns];
  const auto Put = [&](int32_t Y) { Region.WriteCellRow(Client.A.X, Y, Width, 1, Row); };
  const auto BlankRest = [&](int32_t Y) {
    FillCells(Row, ' ', HeaderAttr, Width);
    if (Y < ToRow) Region.WriteCellRow(Client.A.X, Y, Width, ToRow - Y, Row);
  };

  const uint32_t Count = RecordCount();
  uint32_t Record = TopRecord;
  int32_t Line = TopLine;
  int32_t Y = Client.A.Y;
  while (Y < ToRow) {
    if (Record >= Count) {
      MessageRow(Row, Width, 421, HeaderAttr);
      Put(Y);
      BlankRest(Y + 1);
      return;
    }
    if (SingleRecord && !JoinRecords && Record != TopRecord) {
      int32_t Rest = Y;
      if (Record > TopRecord) {
        MessageRow(Row, Width, 422, HeaderAttr);
        Put(Y);
        ++Rest;
      }
      BlankRest(Rest);
      return;
    }
    if (Line < 0) {
      if (Y >= FromRow) {
        FillCells(Row, ' ', HeaderAttr, Width);
        DrawRecordHeader(Record, HeaderAttr, Row, Width);
        Put(Y);
      }
      ++Y;
      Line = 0;
    }
    const int32_t Lines = LineCount(Record);
    if (Line < Lines && Y < ToRow) {
      const int32_t Shown = std::min<int64_t>(int64_t(Lines) - Line, ToRow - Y);
      if (Y + Shown > FromRow) {
        TDrawnRecord Data;
        Data.Load(*this, Record);
        const uint8_t LineAttr = Colors[Data.Info.ReadError != 0 ? ecReadError : ecRecordLines];
        for (int32_t i = 0; i < Shown; ++i, ++Line, ++Y) {
          if (Y < FromRow) continue;
          uint8_t Attr = LineAttr;
          if (!IsGrid() && Record == CurrentRecord() && Line == CursorLine && BlockEmpty()) {
            Attr = CursorAttr(LineAttr, Colors[ecCursor], Focused);
          }
          FillCells(Row, ' ', Attr, Width);
          DrawLine(Record, Line, Attr, Data.Info, Row, Width);
          Put(Y);
        }
      } else {
        Line += Shown;
        Y += Shown;
      }
    }
    if (Line < Lines) break;  // the rows ran out inside this record
    if (Record == UINT32_MAX) break;
    ++Record;
    Line = -1;
  }
}

void TObjectEditor::DrawRecordHeader(uint32_t Record, uint16_t Attr, TCell* Row, int32_t Width) {
  char Text[RowTextMax + 1];
  std::memset(Text, ' ', sizeof Text);
  const TObjectPos At = PhysSectorOf(Record, 0);
  TFormatArgs Args;
  char* End;
  if (At.Number == NoPosition) {
    Args.AddLong(Record);
    End = FormatText(Text, Msg(419), Args, RowTextMax);
  } else {
    Args.AddLong(At.Number);
    End = FormatText(Text, Msg(420), Args, RowTextMax);
    uint32_t Cylinder = 0;
    uint8_t Head = 0, Sector = 0;
    if (Ref.Disk != nullptr) LbaToChs(Ref.Disk->Geometry, At.Number, Cylinder, Head, Sector);
    TFormatArgs Chs;
    Chs.AddLong(Cylinder);
    Chs.AddLong(Head);
    Chs.AddLong(Sector);
    End = FormatText(End, "[CHS:%lu:%lu:%lu]", Chs, int32_t(RowTextMax - (End - Text)));
  }
  *End = ' ';
  Text[RowTextMax] = 0;
  PutTextCells(Row, Text, std::min(Width, MaxTextColumns), uint8_t(Attr));
  // The volume's own name for the sector, from column 39.
  if (At.Number != NoPosition && Volume != nullptr) {
    uint32_t First = 0, Sectors = 0;
    Volume->GetExtent(First, Sectors);
    if (At.Number >= First && At.Number - First < Sectors) {
      char Position[PositionTextMax + 1] = {};
      Volume->PositionText(Position, {At.Number, At.Offset});
      PutText(Row, Width, 39, Position, uint8_t(Attr));
    }
  }
}

void TObjectEditor::DrawLine(uint32_t Record, int32_t Line, uint16_t LineAttr, const TRecordDrawInfo& Info, TCell* Row,
                             int32_t Width) {
  if (Info.Size <= 0 || Info.Shown == nullptr) return;
  const int32_t n = PerLine();
  const int32_t FirstByte = ItemOffset(Record, int32_t(std::min<int64_t>(int64_t(Line) * n, INT32_MAX)));
  if (FirstByte == -1) return;
  const uint8_t* Colors = GetColors();
  uint8_t FieldColors[MaxLineFields] = {};
  const uint8_t* AsReadLine = GetLineData(Info.AsRead, Record, Line, FieldColors);
  if (AsReadLine == nullptr) return;
  // The line's data may be the view's own buffer: the fields' bytes as read are kept before
  // the shown bytes are decoded into it.
  const int32_t Fields = ItemsInLine(Record, Line);
  uint8_t AsRead[LineDataMax];
  int32_t Needed = 0;
  for (int32_t i = 0; i < Fields && i < MaxLineFields; ++i) {
    const TFieldDesc* Field = GetFieldDesc(Record, Line, i);
    if (UsableField(Field)) Needed = std::max(Needed, Field->Offset + Field->Size);
  }
  std::memcpy(AsRead, AsReadLine, size_t(Needed));
  const uint8_t* Shown = Info.Shown != Info.AsRead ? GetLineData(Info.Shown, Record, Line, nullptr) : AsReadLine;
  if (Shown == nullptr) return;
  const auto InBlock = [&](int32_t Byte) {
    if (BlockEmpty() || Byte < 0) return false;
    const TObjectPos At{Record, uint32_t(Byte)};
    const auto Before = [](const TObjectPos& A, const TObjectPos& B) {
      return A.Number < B.Number || (A.Number == B.Number && A.Offset < B.Offset);
    };
    return !Before(At, BlockStart) && Before(At, BlockEnd);
  };
  uint8_t Attr = uint8_t(LineAttr);
  if (!IsGrid() && Fields > 1 && InBlock(FirstByte)) Attr = Colors[ecBlock];
  if (Info.ReadError != 0) Attr = WithForeground(Attr, Colors[ecReadError]);
  FillCells(Row, ' ', Attr, Width);
  const bool Focused = HasState(vsFocused);
  for (int32_t i = 0; i < Fields && i < MaxLineFields; ++i) {
    const TFieldDesc* Field = GetFieldDesc(Record, Line, i);
    if (!UsableField(Field)) continue;
    uint8_t Cell = FieldColors[i] != 0 ? uint8_t((Attr & 0xF0) | (Colors[FieldColors[i]] & 0x0F)) : Attr;
    if ((IsGrid() || Fields == 1) && InBlock(ItemOffset(Record, IsGrid() ? Line * n + i : Line) + Field->Offset)) {
      Cell = Colors[ecBlock];
    }
    if (std::memcmp(Shown + Field->Offset, AsRead + Field->Offset, size_t(Field->Size)) != 0) {
      Cell = WithForeground(Cell, Colors[ecChanged]);
    }
    const bool IsCursor = Record == CurrentRecord() && Line == CursorLine && i == CursorColumn;
    char Text[RowTextMax + 1];
    if (IsCursor && FieldEditActive && Focused) {
      std::memcpy(Text, FieldEdit.Text, sizeof FieldEdit.Text);
      Text[sizeof FieldEdit.Text - 1] = 0;
      if (FieldEdit.Changed) Cell = WithForeground(Cell, Colors[ecChanged]);
    } else {
      // A field's bytes zero-extended, so that a 1-byte field is read as a 32-bit argument.
      uint8_t Value[36] = {};
      std::memcpy(Value, Shown + Field->Offset, size_t(Field->Size));
      FormatText(Text, Field->Format, Value, RowTextMax);
    }
    PutText(Row, Width, Field->Column, Text, Cell);
    if (IsCursor && BlockEmpty()) {
      for (int32_t x = Field->Column; x < Field->Column + Field->Width && x < Width; ++x) {
        if (x < 0) continue;
        const uint8_t Old = uint8_t(Row[x] >> 8);
        Row[x] = TCell((CursorAttr(Old, Colors[ecCursor], Focused) << 8) | (Row[x] & 0xFF));
      }
    }
  }
}

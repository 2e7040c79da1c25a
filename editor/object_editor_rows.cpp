// Rows of the object editor: the top position, row distances, scrolling the cursor into view.
// Every walk over records is bounded by the rows it has to count, never by the object's size.
#include <algorithm>

#include "editor/object_editor.h"

int32_t TObjectEditor::FirstDataRow() {
  TCellRect Client;
  GetClientRect(Client);
  return Client.A.Y;
}

int32_t TObjectEditor::PageRows() { return Size.Y - FirstDataRow() - 2; }

int32_t TObjectEditor::LastLine(uint32_t Record) { return LineCount(Record) - 1; }

void TObjectEditor::StepRows(uint32_t& Record, int32_t& Line, int64_t Rows) {
  if (SingleRecord) {
    Line = int32_t(std::clamp<int64_t>(int64_t(Line) + Rows, -1, std::max(LastLine(Record), -1)));
    return;
  }
  const uint32_t Count = RecordCount();
  while (Rows > 0) {
    const int64_t Left = int64_t(LastLine(Record)) - Line;  // rows below in this record
    if (Rows <= Left) {
      Line += int32_t(Rows);
      return;
    }
    if (Count == 0 || Record + 1 >= Count) {
      Line = std::max(LastLine(Record), -1);
      return;
    }
    Rows -= Left + 1;
    ++Record;
    Line = -1;
  }
  while (Rows < 0) {
    const int64_t Above = int64_t(Line) + 1;  // rows above in this record, the header row included
    if (-Rows <= Above) {
      Line += int32_t(Rows);
      return;
    }
    if (Record == 0) {
      Line = -1;
      return;
    }
    Rows += Above + 1;
    --Record;
    Line = LastLine(Record);
  }
}

void TObjectEditor::PositionAtRow(int32_t Rows, uint32_t& Record, int32_t& Line) {
  Record = TopRecord;
  Line = TopLine;
  if (!SingleRecord) {
    StepRows(Record, Line, Rows);
    return;
  }
  const int64_t At = int64_t(TopLine) + Rows;
  if (At >= LineCount(TopRecord)) {
    if (Record != UINT32_MAX) ++Record;
    Line = -1;
  } else {
    Line = int32_t(std::max<int64_t>(At, -1));
  }
}

int32_t TObjectEditor::RowOfPosition(uint32_t Record, int32_t Line, int32_t Limit) {
  if (Record == TopRecord) return Line - TopLine;
  if (SingleRecord) return Record < TopRecord ? RowAbove : RowBelow;
  int64_t Row;
  if (Record > TopRecord) {
    Row = int64_t(LastLine(TopRecord)) - TopLine + 1;  // the header row of the next record
    for (uint32_t r = TopRecord + 1; r < Record; ++r) {
      if (Row > Limit) return RowBelow;
      Row += int64_t(LineCount(r)) + 1;
    }
    Row += int64_t(Line) + 1;
    return Row > Limit ? RowBelow : int32_t(Row);
  }
  Row = -(int64_t(TopLine) + 1);  // the header row of the top record is row -(TopLine + 1)
  for (uint32_t r = TopRecord - 1; r > Record; --r) {
    if (-Row > Limit) return RowAbove;
    Row -= int64_t(LineCount(r)) + 1;
  }
  Row -= int64_t(LastLine(Record)) - Line + 1;
  return -Row > Limit ? RowAbove : int32_t(Row);
}

int32_t TObjectEditor::ScreenRowOf(uint32_t Record, int32_t Line) {
  const int32_t P = PageRows();
  const int32_t Row = RowOfPosition(Record, Line, std::max(P, 0) + 1);
  if (Row < 0 || Row > P) return -1;
  return FirstDataRow() + Row;
}

void TObjectEditor::SetTopAbove(uint32_t Record, int32_t Line, int32_t Rows) {
  StepRows(Record, Line, -int64_t(Rows));
  TopRecord = Record;
  TopLine = Line;
}

void TObjectEditor::ScrollToCursor() {
  const int32_t P = PageRows();
  const uint32_t Record = CurrentRecord();
  int32_t Row = RowOfPosition(Record, CursorLine, std::max(P, 0) + 2);
  if (Row <= 0) {
    // One row is kept above the cursor: its record's header row for the first line.
    TopRecord = Record;
    TopLine = P >= 1 ? CursorLine - 1 : CursorLine;
    return;
  }
  if (Row == RowBelow && SingleRecord) {
    TopRecord = Record;
    TopLine = CursorLine - 1;
    Row = 1;
  }
  // Moving the top down by (row - P) rows is putting it P rows above the cursor.
  if (P >= 1 && Row > P) SetTopAbove(Record, CursorLine, P);
  else if (P < 1 && Row > P + 1) SetTopAbove(Record, CursorLine, P + 1);
}

void TObjectEditor::RedrawCursorRows(int32_t AlsoLine) {
  const uint32_t Record = CurrentRecord();
  const int32_t P = PageRows();
  const int32_t Limit = std::max(P, 0) + 1;
  const int32_t Last = std::max(CursorLine, AlsoLine);
  const int32_t From = RowOfPosition(Record, -1, Limit);
  const int32_t To = RowOfPosition(Record, Last, Limit);
  if (To == RowAbove || From == RowBelow || To < 0 || From > P) return;
  const int32_t First = FirstDataRow();
  const int32_t A = First + (From == RowAbove ? 0 : std::max(From, 0));
  const int32_t B = First + (To == RowBelow ? P : std::min(To, P)) + 1;
  RedrawRect({{0, A}, {Size.X, B}});
}

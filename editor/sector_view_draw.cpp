// Drawing one line of the sector view: the offset, the hex bytes with a '-' after every
// fourth, the text column in the current encoding; bytes outside the object's data dimmed,
// the block, changed bytes and the cursor marked.
#include <algorithm>
#include <cstdio>

#include "editor/editor_draw.h"
#include "editor/sector_view.h"
#include "editor/text_encoding.h"
#include "platform/text/codepage.h"

namespace {

const char HexDigits[] = "0123456789ABCDEF";

void PutCell(TCell* Row, int32_t Width, int32_t X, uint8_t Char, uint8_t Attr) {
  if (X >= 0 && X < Width) Row[X] = TCell(Attr << 8 | Char);
}

}  // namespace

void TSectorView::DrawLine(uint32_t Record, int32_t Line, uint16_t LineAttr, const TRecordDrawInfo& Info, TCell* Row,
                           int32_t Width) {
  if (Info.Shown == nullptr || Info.Size <= 0 || Line < 0) return;
  const int32_t Shift = ItemShift();
  const int64_t Bytes = int64_t(PerLine()) << Shift;  // a line's bytes
  const int64_t Start = int64_t(Line) * Bytes;
  if (Start >= Info.Size) return;
  const int32_t m = int32_t(std::min<int64_t>(Bytes, Info.Size - Start));
  const int32_t s = int32_t(Start);
  const uint8_t* Colors = GetColors();
  uint8_t Attr = uint8_t(LineAttr);
  if (Info.ReadError != 0) Attr = WithForeground(Attr, Colors[ecReadError]);
  const uint8_t OffsetAttr = Colors[ecHeader];
  const bool Focused = HasState(vsFocused);

  // The object's data, and the block, as byte ranges of this record.
  const auto InData = [&](int32_t Byte) { return uint32_t(Byte) >= Info.DataFirst && uint32_t(Byte) < Info.DataEnd; };
  const auto InBlock = [&](int32_t Byte) {
    if (BlockEmpty()) return false;
    const bool AfterStart =
        Record > BlockStart.Number || (Record == BlockStart.Number && uint32_t(Byte) >= BlockStart.Offset);
    const bool BeforeEnd = Record < BlockEnd.Number || (Record == BlockEnd.Number && uint32_t(Byte) < BlockEnd.Offset);
    return AfterStart && BeforeEnd;
  };
  const auto Changed = [&](int32_t Byte, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
      if (Info.Shown[Byte + i] != Info.AsRead[Byte + i]) return true;
    }
    return false;
  };
  const bool CursorLineHere = BlockEmpty() && Record == CurrentRecord() && Line == CursorLine;
  const int32_t CursorByte = int32_t(Ref.ByteOffset);
  const auto MarkCursor = [&](int32_t X) {
    if (X < 0 || X >= Width) return;
    Row[X] = TCell(CursorAttr(uint8_t(Row[X] >> 8), Colors[ecCursor], Focused) << 8 | (Row[X] & 0xFF));
  };

  char OffsetText[8];
  std::snprintf(OffsetText, sizeof OffsetText, "%04X:", unsigned(s) & 0xFFFF);
  for (int32_t i = 0; i < 5; ++i) PutCell(Row, Width, HexGap + i, uint8_t(OffsetText[i]), OffsetAttr);

  if (!IsText()) {
    for (int32_t j = 0; j < m; ++j) {
      const int32_t Byte = s + j;
      uint8_t Cell = Attr;
      if (!InData(Byte)) Cell = WithForeground(Cell, Colors[ecDimmed]);
      if (InBlock(Byte)) Cell = Colors[ecBlock];
      if (Changed(Byte, 1)) Cell = WithForeground(Cell, Colors[ecChanged]);
      const int32_t X = FirstItemX + 3 * j;
      const uint8_t Value = Info.Shown[Byte];
      PutCell(Row, Width, X, uint8_t(HexDigits[Value >> 4]), Cell);
      PutCell(Row, Width, X + 1, uint8_t(HexDigits[Value & 15]), Cell);
      if (j + 1 < m) {
        // The cell between two block bytes belongs to the block.
        const uint8_t Gap = InBlock(Byte) && InBlock(Byte + 1) ? Colors[ecBlock] : Attr;
        PutCell(Row, Width, X + 2, (j & 3) == 3 ? '-' : ' ', Gap);
      }
      if (CursorLineHere && Byte == CursorByte) {
        MarkCursor(X);
        MarkCursor(X + 1);
      }
    }
  }

  // The text column: a character of the current encoding takes 1 << CharShift bytes, here
  // and in the text view alike.
  const int32_t Unit = 1 << CharShift;
  const int32_t Chars = m / Unit;
  char Text[MaxTextColumns * 2];
  const int32_t Shown = std::min<int32_t>(Chars, int32_t(sizeof Text));
  CodePageToOem(Info.Shown + s, Text, Shown, CurrentEncoding);
  for (int32_t c = 0; c < Shown; ++c) {
    const int32_t Byte = s + c * Unit;
    uint8_t Cell = Attr;
    if (!InData(Byte)) Cell = WithForeground(Cell, Colors[ecDimmed]);
    if (InBlock(Byte)) Cell = Colors[ecBlock];
    if (Changed(Byte, Unit)) Cell = WithForeground(Cell, Colors[ecChanged]);
    const uint8_t Char = Text[c] == 0 ? uint8_t('.') : uint8_t(Text[c]);
    const int32_t X = TextColumn + c;
    PutCell(Row, Width, X, Char, Cell);
    if (CursorLineHere && CursorByte >= Byte && CursorByte < Byte + Unit) MarkCursor(X);
  }
}

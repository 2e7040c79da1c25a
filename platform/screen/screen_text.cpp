/*
 * Turns text into screen cells, and measures text and breaks it into lines. The screen writers
 * check their arguments and reduce NUL-terminated or length-prefixed text to bytes and a count;
 * WriteRun or WriteHotRun then puts these through a TRowWriter, between BeginScreenUpdate and
 * EndScreenUpdate, which must stay paired. The cell-row functions fill memory the caller supplies,
 * with neither clipping nor an update. Line breaking for both string forms goes through LineBreak,
 * while MeasureText walks the text by rules of its own.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/screen/screen.h"
#include "platform/screen/screen_internal.h"

namespace {

// Unsigned bytes keep characters from 0x80 up from being sign-extended into the attribute half of
// a cell, and let them compare equal to the uint8_t marks.
const uint8_t* Bytes(const char* Text) { return reinterpret_cast<const uint8_t*>(Text); }

// A text's length, but no more than Limit characters are looked at.
int32_t BoundedLength(const char* Text, int32_t Limit) {
  // A negative limit has to be caught here, since as a size_t it would become huge.
  return Limit <= 0 ? 0 : int32_t(strnlen(Text, size_t(Limit)));
}

// The attribute is the high byte, the character the low one. Writing 'a' with 0x10E over 0x1F2E
// gives 0x1E61 when the background is kept: 1 from the old cell, E from Attr. Otherwise it gives
// 0x0E61.
TCell MakeCell(TCell Old, uint8_t Ch, uint16_t Attr, bool KeepBackground) {
  const uint8_t Colour = KeepBackground ? uint8_t((Old >> 8 & 0xF0) | (Attr & 0x0F)) : uint8_t(Attr);
  return TCell(Colour << 8 | Ch);
}

// Writes characters one by one from column X on, into the columns of Clip only.
class TRowWriter {
 public:
  // Y must be a row of the screen. The callers ensure it by checking that Y is in the clip and
  // that the clip is on the screen.
  TRowWriter(int32_t X, int32_t Y, const TCellRect& ClipRect, bool Keep)
      : Column(X), Clip(ClipRect), Row(ScreenBuffer + std::ptrdiff_t(Y) * ScreenWidth), KeepBackground(Keep) {}

  void Put(uint8_t Ch, uint16_t Attr) {
    // The column moves on for clipped characters too, so text that starts left of the clip shows
    // its later part: from column -68, character 68 lands in column 0.
    if (Column >= Clip.A.X && Column < Clip.B.X) Row[Column] = MakeCell(Row[Column], Ch, Attr, KeepBackground);
    ++Column;
  }

 private:
  int64_t Column;  // 64-bit: a far-off start column must not wrap into the clip
  // Held by reference, so the rectangle has to outlive the writer.
  const TCellRect& Clip;
  TCell* Row;
  bool KeepBackground;
};

bool RowInClip(int32_t Y, const TCellRect& Clip) { return !Clip.Empty() && Y >= Clip.A.Y && Y < Clip.B.Y; }

// Expects Y to be inside Clip, which the callers test first. The whole clip is announced as
// changed, not just the cells the text covers.
void WriteRun(int32_t X, int32_t Y, const TCellRect& Clip, const uint8_t* Chars, int32_t Count, uint32_t Attr) {
  if (!ScreenRectUsable(Clip)) return;
  BeginScreenUpdate(Clip);
  TRowWriter Writer(X, Y, Clip, (Attr & KeepBackgroundAttr) != 0);
  for (int32_t I = 0; I < Count; ++I) Writer.Put(Chars[I], uint16_t(Attr));
  EndScreenUpdate();
}

// Attrs carries two attributes, normal in the low 16 bits and hot in the high 16: 0x004E0070 is
// 0x70 and 0x4E. Count includes the marks, so "&File" with a count of 3 writes "Fi".
void WriteHotRun(int32_t X, int32_t Y, const TCellRect& Clip, const uint8_t* Chars, int32_t Count, uint32_t Attrs) {
  if (!ScreenRectUsable(Clip)) return;
  const uint16_t Normal = uint16_t(Attrs);
  const uint16_t Hot = uint16_t(Attrs >> 16);
  BeginScreenUpdate(Clip);
  // The normal attribute alone decides whether the background is kept, for hot characters as well.
  TRowWriter Writer(X, Y, Clip, (Normal & KeepBackgroundAttr) != 0);
  for (int32_t I = 0; I < Count; ++I) {
    if (Chars[I] != uint8_t(TextHotMark)) {
      Writer.Put(Chars[I], Normal);
      continue;
    }
    if (++I >= Count) break;  // a marker at the end marks nothing
    // A doubled mark writes one mark in the normal attribute. "&&&x" thus gives a normal '&' and a
    // hot 'x'.
    if (Chars[I] == uint8_t(TextHotMark)) {
      Writer.Put(Chars[I], Normal);
    } else {
      Writer.Put(Chars[I], Hot);
    }
  }
  EndScreenUpdate();
}

// The first line of Count characters: where it ends and how wide it is.
int32_t LineBreak(const uint8_t* S, int32_t Count, bool Hot, int32_t Width, int32_t& Columns, bool& OutsideQuotes,
                  bool FillCentred) {
  // Set before the early return, so that an empty text yields index 0, no columns and the state
  // outside quotes.
  Columns = 0;
  OutsideQuotes = true;
  if (Count <= 0) return 0;
  // -1 means no blank outside quotes so far; a later blank replaces an earlier one.
  int32_t BreakIndex = -1;
  int32_t BreakColumns = 0;
  int32_t I = 0;
  int32_t UnitStart = 0;  // where the character last counted begins (its '&' included)
  bool OutsideBefore = true;
  // Runs until one column too many has been counted and then backs up. For 'a "b c" d' and width
  // 4, the quoted blank is the fifth column, and the line ends at the blank at index 1, one column
  // wide.
  while (I < Count && Columns <= Width) {
    UnitStart = I;
    OutsideBefore = OutsideQuotes;
    const uint8_t C = S[I];
    if (Hot && C == uint8_t(TextHotMark)) {
      // The marker is skipped and the character after it counts one column ("&&" is one '&').
      if (++I >= Count) break;
      // The marked character goes uninspected, so a quote here does not change the quote state and
      // a blank is no place to break.
      ++Columns;
    } else if (C == uint8_t(TextLineEnd)) {
      break;
    } else if (C != uint8_t(TextCentre)) {
      if (C == '"') {
        OutsideQuotes = !OutsideQuotes;
      } else if (C == ' ' && OutsideQuotes) {
        BreakIndex = I;
        // Taken before the blank is counted, so the line's width leaves it out.
        BreakColumns = Columns;
      }
      ++Columns;
    }
    ++I;
  }
  int32_t Result = I;
  if (Columns > Width) {
    if (BreakIndex >= 0) {
      Result = BreakIndex;
      Columns = BreakColumns;
      // Blanks are only recorded outside quotes, so this is the state at the break.
      OutsideQuotes = true;
    } else if (UnitStart > 0) {
      // Drops the overflowing character together with its mark and restores the quote state from
      // before it. For "abc&def" and width 3, 'd' overflows at index 4 and the line ends at index
      // 3, so "&d" starts the next one.
      Result = UnitStart;
      --Columns;
      OutsideQuotes = OutsideBefore;
    }
    // Else the first character alone is wider than the width: it stays on its line, so that
    // a caller breaking a text into lines always gets on.
  }
  // A centred line takes up the full width. HotTextWidth turns this off to get the width of the
  // text itself.
  if (FillCentred && S[0] == uint8_t(TextCentre) && Columns < Width) Columns = Width;
  return Result;
}

}  // namespace

void FillCells(TCell* Cells, uint8_t Ch, uint16_t Attr, int32_t Count) {
  if (!Cells) return;
  const TCell Cell = TCell(Attr << 8 | Ch);
  for (int32_t I = 0; I < Count; ++I) Cells[I] = Cell;
}

void PutTextCells(TCell* Cells, const char* Text, int32_t Count, uint16_t Attr) {
  if (!Cells || !Text) return;
  // -1 must be replaced before the minimum is taken, which would otherwise stay -1 and write
  // nothing, as other negative counts do.
  if (Count == -1) Count = MaxTextColumns;
  // Never past the text's end, whatever the count says.
  Count = BoundedLength(Text, std::min(Count, MaxTextColumns));
  PutBytesCells(Cells, Bytes(Text), Attr, uint32_t(Count));
}

void PutStrCells(TCell* Cells, const uint8_t* Str, uint16_t Attr) {
  if (!Cells || !Str) return;
  // The first byte is the length, so zero bytes inside the string are written as characters.
  PutBytesCells(Cells, Str + 1, Attr, std::min<uint32_t>(Str[0], MaxTextColumns));
}

// Applies no column limit: the caller must provide Count cells and Count source bytes. Only the
// low byte of Attr is used.
void PutBytesCells(TCell* Cells, const uint8_t* Source, uint16_t Attr, uint32_t Count) {
  if (!Cells || !Source) return;
  for (uint32_t I = 0; I < Count; ++I) Cells[I] = TCell((Attr & 0xFF) << 8 | Source[I]);
}

void MeasureText(const char* Text, uint16_t Flags, int32_t Width, int32_t& Widest, int32_t& Lines) {
  Widest = 0;
  Lines = 0;
  if (!Text || Text[0] == 0) return;
  const uint8_t* P = Bytes(Text);
  if (*P == uint8_t(TextCentre)) ++P;
  const bool Wrap = (Flags & mtWrapLines) != 0;
  // Carried from line to line, so a quote opened on one line still protects blanks on the next.
  bool Outside = true;
  for (;;) {
    const uint8_t* LineStart = P;
    const uint8_t* BreakAt = nullptr;
    int32_t BreakColumns = 0;
    int32_t Columns = 0;
    int32_t LineWidth = 0;
    bool AtEnd = false;
    for (;;) {
      const uint8_t C = *P;
      if (C == 0) {
        LineWidth = Columns;
        AtEnd = true;
        break;
      }
      if (Wrap && C == uint8_t(TextLineEnd)) {
        LineWidth = Columns;
        ++P;
        // Centring marks are skipped at the start of a line only; elsewhere they count as a
        // column.
        if (*P == uint8_t(TextCentre)) ++P;
        break;
      }
      const bool OutsideBefore = Outside;
      if (C == '"') Outside = !Outside;
      if ((Flags & mtBreakAtBlanks) && C == ' ' && Outside) {
        BreakAt = P;
        BreakColumns = Columns;
      }
      // Every mark is left out, doubled ones too: "a&&b" measures 2 columns here, whereas
      // LineBreak counts "&&" as one.
      if (!((Flags & mtSkipHotMarks) && C == uint8_t(TextHotMark))) ++Columns;
      // For "one two three" and width 5 with breaks at blanks, 'w' is column 6, so the line is
      // "one" with 3 columns and the next starts at 't'. That gives 3 lines, the widest 5.
      if (Wrap && Columns > Width) {
        // The next line starts after the break point, or at the overflowing character; the
        // quote state is the one where it starts, since its characters are walked again.
        if (BreakAt) {
          LineWidth = BreakColumns;
          P = BreakAt + 1;
          Outside = true;
        } else if (P == LineStart) {
          // Not even one character fits. It is kept on a line of its own and stepped over, or the
          // loop would never advance.
          LineWidth = Columns;
          ++P;
        } else {
          LineWidth = Columns - 1;
          Outside = OutsideBefore;
        }
        break;
      }
      ++P;
    }
    // A line end right before the NUL opens no further line.
    if (AtEnd && P == LineStart && Lines > 0) break;
    ++Lines;
    Widest = std::max(Widest, LineWidth);
    if (AtEnd) break;
  }
}

int32_t FindLineBreak(const char* Text, int32_t Length, bool Hot, int32_t Width, int32_t& Columns,
                      bool& OutsideQuotes) {
  Columns = 0;
  OutsideQuotes = true;
  if (!Text) return 0;
  // A Length of zero or less means up to the NUL; otherwise the text may end sooner than Length.
  const int32_t Count = Length <= 0 ? int32_t(strlen(Text)) : BoundedLength(Text, Length);
  return LineBreak(Bytes(Text), Count, Hot, Width, Columns, OutsideQuotes, true);
}

int32_t HotTextWidth(const char* Text) {
  if (!Text) return 0;
  int32_t Columns = 0;
  bool OutsideQuotes = true;
  // Counts the first line only, so "a\rbcd" is 1 wide, and the result does not exceed
  // MaxTextColumns.
  LineBreak(Bytes(Text), int32_t(strlen(Text)), true, MaxTextColumns, Columns, OutsideQuotes, false);
  return Columns;
}

int32_t FindLineBreakStr(const uint8_t* Str, bool Hot, int32_t Width, int32_t& Columns, bool& OutsideQuotes) {
  Columns = 0;
  OutsideQuotes = true;
  if (!Str || Str[0] == 0) return 0;
  return LineBreak(Str + 1, Str[0], Hot, Width, Columns, OutsideQuotes, true);
}

void ScreenWriteText(int32_t X, int32_t Y, const TCellRect& Clip, const char* Text, int32_t Length, uint32_t Attr) {
  if (!Text || !RowInClip(Y, Clip)) return;
  const int32_t Limit = Length <= 0 ? MaxTextColumns : std::min(Length, MaxTextColumns);
  WriteRun(X, Y, Clip, Bytes(Text), BoundedLength(Text, Limit), Attr);
}

void ScreenWriteHotText(int32_t X, int32_t Y, const TCellRect& Clip, const char* Text, int32_t Length, uint32_t Attrs) {
  // Unlike ScreenWriteText, a negative Length writes nothing here; only 0 stands for the text's
  // own length.
  if (!Text || Length < 0 || !RowInClip(Y, Clip)) return;
  const int32_t Limit = Length == 0 ? MaxTextColumns : std::min(Length, MaxTextColumns);
  WriteHotRun(X, Y, Clip, Bytes(Text), BoundedLength(Text, Limit), Attrs);
}

void ScreenWriteStr(int32_t X, int32_t Y, const TCellRect& Clip, const uint8_t* Str, uint32_t Attr) {
  if (!Str || Str[0] == 0 || !RowInClip(Y, Clip)) return;
  WriteRun(X, Y, Clip, Str + 1, std::min<int32_t>(Str[0], MaxTextColumns), Attr);
}

void ScreenWriteHotStr(int32_t X, int32_t Y, const TCellRect& Clip, const uint8_t* Str, uint32_t Attrs) {
  if (!Str || Str[0] == 0 || !RowInClip(Y, Clip)) return;
  WriteHotRun(X, Y, Clip, Str + 1, std::min<int32_t>(Str[0], MaxTextColumns), Attrs);
}

void ScreenRepeatText(const TCellRect& Rect, const char* Text, uint8_t Attr) {
  if (Rect.Empty() || !ScreenRectUsable(Rect)) return;
  const int32_t Width = Rect.B.X - Rect.A.X;
  // The text's first Width characters, blanks after its end.
  const int32_t Count = Text ? BoundedLength(Text, Width) : 0;
  BeginScreenUpdate(Rect);
  // The first row is composed in place and then serves as the pattern for the rows below. "abc" in
  // a rectangle 6 wide becomes "abc" and three blanks, copied as 12 bytes a row.
  TCell* First = ScreenBuffer + Rect.A.Y * ScreenWidth + Rect.A.X;
  // A null Text makes this call return without writing; Count is then 0 and the fill below blanks
  // the full width.
  PutBytesCells(First, Bytes(Text), Attr, uint32_t(Count));
  FillCells(First + Count, BlankChar, Attr, Width - Count);
  for (int32_t Row = Rect.A.Y + 1; Row < Rect.B.Y; ++Row) {
    std::memcpy(ScreenBuffer + Row * ScreenWidth + Rect.A.X, First, size_t(Width) * 2);
  }
  EndScreenUpdate();
}

// The region's output operations: each clips what it writes to the visible rectangles,
// writes through the screen-buffer primitives and darkens the shadowed cells it wrote.
#include <cstring>

#include "ui/draw_region.h"
#include "ui/draw_region_rects.h"
#include "ui/menu.h"
#include "ui/view.h"

namespace {

// Calls Write(piece) for each part of Target (screen coordinates) that may be painted, then
// darkens the shadows on that part.
template <typename TWrite>
void ForEachPiece(const TDrawRegion& Region, const TCellRect& Target, TWrite Write) {
  // The shadow attribute goes on after Write, because Write gives the cells its own attribute and
  // would wipe a shadow set earlier. Cells outside the visible rectangles get neither.
  if (Target.Empty()) return;
  for (int32_t I = 0; I < Region.VisibleCount; ++I) {
    const TCellRect Piece = Intersection(Target, Region.Visible[I]);
    if (Piece.Empty()) continue;
    Write(Piece);
    for (int32_t S = 0; S < Region.ShadowCount; ++S) {
      const TCellRect Dark = Intersection(Piece, Region.Shadows[S]);
      if (!Dark.Empty()) ScreenSetAttr(Dark, ShadowAttr);
    }
  }
}

// A region colour packs several values: the normal attribute in the low byte, with the background
// in its high four bits, the hot attribute in bits 16 to 23, and the KeepBackgroundAttr flag. In
// 0x001E0070 the normal attribute is 0x70, background 7, and the hot one 0x1E.
uint8_t Attribute(uint32_t Colour) { return uint8_t(Colour); }
uint8_t HotAttribute(uint32_t Colour) { return uint8_t(Colour >> 16); }
bool Transparent(uint32_t Colour) { return (Colour & KeepBackgroundAttr) != 0; }

// A Length of 0 or less means text up to its NUL, capped at four times MaxTextColumns. A positive
// Length is an upper limit, and a NUL before it still ends the text. With nullptr the count is 0,
// and the line writer then reads no character.
int32_t TextLength(const char* Text, int32_t Length) {
  if (Text == nullptr) return 0;
  const size_t Limit = Length > 0 ? size_t(Length) : size_t(MaxTextColumns) * 4;
  return int32_t(strnlen(Text, Limit));
}

// Columns the first Count characters of a hot text take: '&' marks the next character, "&&"
// is one '&', a marker at the end takes nothing.
int32_t HotColumns(const char* Text, int32_t Count) {
  // For "A&&B&C" the count is 4 out of 6 characters: A, one '&', B and C.
  int32_t Columns = 0;
  for (int32_t I = 0; I < Count; ++I) {
    if (Text[I] == TextHotMark && ++I >= Count) break;
    ++Columns;
  }
  return Columns;
}

// The rect's first row.
TCellRect FirstRow(const TCellRect& Rect) { return {Rect.A, {Rect.B.X, Rect.A.Y + 1}}; }

// One line of a plain or hot text on the rect's first row: centred by a leading 03h, else
// followed by the fill unless the colour is transparent.
void WriteLine(TDrawRegion& Region, const TCellRect& Rect, const char* Text, int32_t Count, bool Hot) {
  if (Rect.Empty()) return;
  const TCellRect Row = FirstRow(Rect);
  const bool Centred = Count > 0 && Text[0] == TextCentre;
  // The mark is dropped before the columns are counted, otherwise it would count as a column and
  // shift the text.
  if (Centred) {
    ++Text;
    --Count;
  }
  const int32_t Columns = Hot ? HotColumns(Text, Count) : Count;
  // Four columns centred in a row from 0 to 20 start at 8. A text wider than the row starts left
  // of it, and the pieces cut it at both ends.
  const int32_t Left = Centred ? (Row.A.X + Row.B.X - Columns) / 2 : Row.A.X;
  if (Count > 0) {
    const TCellRect Screen = MovedRect(Row, Region.Origin.X, Region.Origin.Y);
    // X is where the whole text starts, even for a piece further right, so that each piece shows
    // its own part of the text.
    const int32_t X = Left + Region.Origin.X;
    const int32_t Y = Screen.A.Y;
    // The hot attribute is masked out here and added again for hot text alone.
    const uint32_t Normal = Region.Colour & (0xFF | KeepBackgroundAttr);
    ForEachPiece(Region, Screen, [&](const TCellRect& Piece) {
      if (Hot) {
        ScreenWriteHotText(X, Y, Piece, Text, Count, Normal | uint32_t(HotAttribute(Region.Colour)) << 16);
      } else {
        ScreenWriteText(X, Y, Piece, Text, Count, Normal);
      }
    });
  }
  // A centred text leaves the cells on both sides as they were, so a caller that wants a plain row
  // fills it first, as DrawTitleBar does.
  if (Centred || Transparent(Region.Colour)) return;
  TCellRect Rest = Row;
  // Starts behind the text. When the text is as wide as the row or wider, nothing is left to fill.
  // Rest stays in the region's own coordinates, since FillRect adds Origin itself.
  Rest.A.X = Left + Columns > Row.A.X ? Left + Columns : Row.A.X;
  Region.FillRect(Rest, uint8_t(Attribute(Region.Colour) >> 4));
}

}  // namespace

void TDrawRegion::FillRect(const TCellRect& Rect, uint8_t Background) {
  // Background replaces the high four bits and the foreground of Colour stays: background 7 with
  // colour 0x1E gives 0x7E.
  const uint8_t Attr = uint8_t((Background & 0x0F) << 4 | (Colour & 0x0F));
  ForEachPiece(*this, MovedRect(Rect, Origin.X, Origin.Y),
               [&](const TCellRect& Piece) { ScreenFillRect(Piece, Attr); });
}

void TDrawRegion::FillRectXY(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint8_t Background) {
  FillRect({{X, Y}, {X + Width, Y + Height}}, Background);
}

void TDrawRegion::WriteText(const TCellRect& Rect, const char* Text, int32_t Length) {
  WriteLine(*this, Rect, Text, TextLength(Text, Length), false);
}

void TDrawRegion::WriteTextStr(const TCellRect& Rect, const uint8_t* Str) {
  // The first byte is the length, the text follows without needing a NUL. A null or empty string
  // still goes to WriteLine with a count of 0, so the row is filled unless the colour is
  // transparent.
  const int32_t Count = Str != nullptr ? Str[0] : 0;
  WriteLine(*this, Rect, Count > 0 ? reinterpret_cast<const char*>(Str + 1) : "", Count, false);
}

void TDrawRegion::WriteHotText(const TCellRect& Rect, const char* Text, int32_t Length) {
  WriteLine(*this, Rect, Text, TextLength(Text, Length), true);
}

void TDrawRegion::WriteHotTextStr(const TCellRect& Rect, const uint8_t* Str) {
  const int32_t Count = Str != nullptr ? Str[0] : 0;
  WriteLine(*this, Rect, Count > 0 ? reinterpret_cast<const char*>(Str + 1) : "", Count, true);
}

void TDrawRegion::WriteCells(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TCell* Cells) {
  if (Cells == nullptr || Width <= 0 || Height <= 0) return;
  const TCellRect Target = {{X + Origin.X, Y + Origin.Y}, {X + Origin.X + Width, Y + Origin.Y + Height}};
  ForEachPiece(*this, Target, [&](const TCellRect& Piece) {
    // Finds the source cell for the piece's top left corner. With a Width of 10, a piece 2 rows
    // down and 3 columns in starts at cell 23. The 64-bit product keeps a large offset from
    // overflowing.
    const TCell* First = Cells + int64_t(Piece.A.Y - Target.A.Y) * Width + (Piece.A.X - Target.A.X);
    ScreenPutCells(Piece, Width, First);
  });
}

void TDrawRegion::WriteCellRow(int32_t X, int32_t Y, int32_t Width, int32_t Rows, const TCell* Cells) {
  // Cells needs to hold one row of Width cells, however many Rows are asked for. That is why the
  // offset below counts columns and leaves the row out.
  if (Cells == nullptr || Width <= 0 || Rows <= 0) return;
  const TCellRect Target = {{X + Origin.X, Y + Origin.Y}, {X + Origin.X + Width, Y + Origin.Y + Rows}};
  // A pitch of 0 repeats the one row.
  ForEachPiece(*this, Target,
               [&](const TCellRect& Piece) { ScreenPutCells(Piece, 0, Cells + (Piece.A.X - Target.A.X)); });
}

void TDrawRegion::WriteWrapped(const TCellRect& Rect, const char* Text) {
  if (Text == nullptr || Rect.Empty()) return;
  const int32_t Width = Rect.B.X - Rect.A.X;
  const char* Line = Text;
  // Text that needs more rows than the rect has is cut, and rows below the last line are left
  // untouched.
  for (int32_t Y = Rect.A.Y; *Line != 0 && Y < Rect.B.Y; ++Y) {
    int32_t Columns = 0;
    bool OutsideQuotes = true;
    int32_t Count = FindLineBreak(Line, 0, false, Width, Columns, OutsideQuotes);
    // A line that cannot break gets on with the rest of the text.
    if (Count <= 0 && *Line != TextLineEnd && *Line != ' ') Count = int32_t(strlen(Line));
    const TCellRect Row = {{Rect.A.X, Y}, {Rect.B.X, Y + 1}};
    // WriteText must not get a Count of 0: it would read that as text up to the NUL and put the
    // whole remainder on this row. An empty line is filled instead.
    if (Count > 0) {
      WriteText(Row, Line, Count);
    } else {
      FillRect(Row, uint8_t(Attribute(Colour) >> 4));
    }
    Line += Count;
    // Skips the one character the line broke at, so the next row does not start with it. Just one
    // is skipped: a second line end stays in front of the next row and, with a Count of 0, makes
    // it blank.
    if (*Line == TextLineEnd || *Line == ' ') ++Line;
  }
}

void TDrawRegion::DrawBox(const TCellRect& Rect, int32_t Margin, const TBoxChars& Chars, const char* Title) {
  const int32_t Width = Rect.B.X - Rect.A.X;
  const int32_t Height = Rect.B.Y - Rect.A.Y;
  // Row below has a fixed size, so a wider box is not drawn at all. The inside of a box is not
  // painted: the writes cover the top row, the sides and the bottom row.
  if (Width <= 0 || Height <= 0 || Width > MaxTextColumns) return;
  const uint16_t Attr = uint16_t(Attribute(Colour) << 8);
  // Any margin above 1 gives one blank column at each side, any other none.
  const int32_t Pad = Margin > 1 ? 1 : 0;
  TCell Row[MaxTextColumns];

  // A top or bottom row: blanks in the margin, the corners, the line between them.
  auto BuildRow = [&](uint8_t Left, uint8_t Middle, uint8_t Right) {
    // With a Width of 6 and padding the row becomes blank, Left, Middle, Middle, Right, blank. At
    // a width of 2 or less with padding there is no room for corners, and the row is all blanks.
    for (int32_t I = 0; I < Width; ++I) Row[I] = TCell(Attr | Middle);
    if (Pad) Row[0] = Row[Width - 1] = TCell(Attr | BlankChar);
    if (Width > 2 * Pad) {
      Row[Pad] = TCell(Attr | Left);
      Row[Width - 1 - Pad] = TCell(Attr | Right);
    }
  };

  BuildRow(Chars.C[0], Chars.C[1], Chars.C[2]);
  const int32_t TitleLength = Title != nullptr ? int32_t(strnlen(Title, MaxTextColumns)) : 0;
  if (TitleLength > 0 && Width > 4) {
    // A title gets a blank at each side and is cut to Width - 4. "Open" in a width of 20 gives
    // Start 7, the letters in 8 to 11 and a blank in 12, with 7 cells left at either end. At the
    // limit the blanks fall on cells 1 and Width - 2.
    const int32_t Shown = TitleLength < Width - 4 ? TitleLength : Width - 4;
    const int32_t Start = (Width - Shown) / 2 - 1;
    Row[Start] = TCell(Attr | BlankChar);
    for (int32_t I = 0; I < Shown; ++I) Row[Start + 1 + I] = TCell(Attr | uint8_t(Title[I]));
    Row[Start + 1 + Shown] = TCell(Attr | BlankChar);
  }
  WriteCells(Rect.A.X, Rect.A.Y, Width, 1, Row);

  if (Height >= 3) {
    TCell Side[2] = {TCell(Attr | BlankChar), TCell(Attr | Chars.C[3])};
    // Without padding the pointer skips the blank and one cell is written, with it both. The right
    // side below holds its pair in reverse, so there the blank is last and simply falls outside
    // the width.
    WriteCellRow(Rect.A.X, Rect.A.Y + 1, 1 + Pad, Height - 2, Side + 1 - Pad);
    Side[0] = TCell(Attr | Chars.C[4]);
    Side[1] = TCell(Attr | BlankChar);
    WriteCellRow(Rect.B.X - 1 - Pad, Rect.A.Y + 1, 1 + Pad, Height - 2, Side);
  }
  if (Height >= 2) {
    BuildRow(Chars.C[5], Chars.C[6], Chars.C[7]);
    WriteCells(Rect.A.X, Rect.B.Y - 1, Width, 1, Row);
  }
}

void TDrawRegion::DrawLineBox(const TCellRect& Rect, const char* Title, bool Single) {
  DrawBox(Rect, 1, Single ? SingleLineBox : DoubleLineBox, Title);
}

void TDrawRegion::DrawSingleFrame(const TCellRect& Rect) {
  const uint32_t Saved = Colour;
  // Swaps the normal attribute alone, as DrawBox takes its colour from the region, and puts the
  // caller's colour back afterwards.
  Colour = (Colour & ~uint32_t(0xFF)) | PlainFrameAttr;
  DrawBox(Rect, 1, SingleLineBox, nullptr);
  Colour = Saved;
}

void TDrawRegion::DrawSeparator(const TCellRect& Rect) {
  if (Rect.Empty()) return;
  const int32_t Width = Rect.B.X - Rect.A.X;
  const int32_t Height = Rect.B.Y - Rect.A.Y;
  const uint16_t Attr = uint16_t(Attribute(Colour) << 8);
  // The longer side decides. A square, even a single cell, gets the horizontal line. The vertical
  // one repeats a single cell and so needs no limit from the row buffer.
  if (Height > Width) {
    const TCell Cell = TCell(Attr | 0xB3);
    WriteCellRow(Rect.A.X, Rect.A.Y, 1, Height, &Cell);
    return;
  }
  if (Width > MaxTextColumns) return;
  TCell Row[MaxTextColumns];
  for (int32_t I = 0; I < Width; ++I) Row[I] = TCell(Attr | 0xC4);
  WriteCells(Rect.A.X, Rect.A.Y, Width, 1, Row);
}

void TDrawRegion::DrawButton(const TCellRect& Rect, uint32_t ButtonColour, const char* Text, TButtonStyle Style) {
  if (Rect.Empty()) return;
  const uint32_t Saved = Colour;
  // FillRect and WriteHotText read the region's Colour, so the button's colour takes its place
  // until the end.
  Colour = ButtonColour;
  const uint8_t Background = uint8_t(Attribute(ButtonColour) >> 4);
  TCellRect Face = Rect;
  const TButtonStyle Look = Style & bsLookMask;
  if (Look == bsRaised || Look == bsPressed) {
    // Makes room for the shadow: a rect of columns 2 to 12 and rows 5 to 7 gets a face of columns
    // 2 to 11 and row 5. A button one row high keeps its row and gives up the column alone.
    Face.B.X -= 1;
    Face.B.Y = Face.B.Y - 1 > Face.A.Y ? Face.B.Y - 1 : Face.B.Y;
  }
  if (Look == bsRaised) {
    FillRect(Face, Background);
    const uint16_t Attr = uint16_t(ButtonShadowAttr << 8);
    const bool OneRow = Rect.B.Y - Rect.A.Y == 1;
    // The right column: a half block beside the face's first row, full blocks below.
    const TCell Top = TCell(Attr | (OneRow ? BlankChar : 0xDC));
    WriteCells(Rect.B.X - 1, Rect.A.Y, 1, 1, &Top);
    const TCell Full = TCell(Attr | 0xDB);
    // For a button of one or two rows the count is 0 or less, and WriteCellRow writes nothing.
    WriteCellRow(Rect.B.X - 1, Rect.A.Y + 1, 1, Rect.B.Y - Rect.A.Y - 2, &Full);
    if (!OneRow) {
      // The bottom row: a blank under the first column, then upper half blocks.
      const TCell Blank = TCell(Attr | BlankChar);
      WriteCells(Rect.A.X, Rect.B.Y - 1, 1, 1, &Blank);
      const TCell Half = TCell(Attr | 0xDF);
      for (int32_t X = Rect.A.X + 1; X < Rect.B.X; ++X) WriteCells(X, Rect.B.Y - 1, 1, 1, &Half);
    }
  } else if (Look == bsPressed) {
    // The face moves into the shadow's column, from 2 to 11 to 3 to 12 in the example above. The
    // first column and, if there is one, the shadow row get the default background, so the whole
    // rect is painted and no raised shadow stays behind.
    Face.Move(1, 0);
    FillRect(Face, Background);
    FillRect({Rect.A, {Rect.A.X + 1, Rect.B.Y}}, DefaultBackground);
    if (Face.B.Y < Rect.B.Y) FillRect({{Rect.A.X, Rect.B.Y - 1}, Rect.B}, DefaultBackground);
  } else {
    FillRect(Face, Background);
  }
  if (Text != nullptr) {
    const int32_t Columns = HotTextWidth(Text);
    // Centred on the face, not on the rect, so the caption moves right along with a pressed face.
    const int32_t Left = (Face.A.X + Face.B.X - Columns) / 2;
    Colour |= KeepBackgroundAttr;  // the face is filled already
    WriteHotText({{Left, Face.A.Y}, {Face.B.X, Face.A.Y + 1}}, Text);
    // CursorPos is in screen coordinates, hence the added Origin.
    if (Style & bsCursorAtText) CursorPos = {Origin.X + Left, Origin.Y + Face.A.Y};
  }
  Colour = Saved;
}

void TDrawRegion::DrawTitleBar(const TCellRect& Rect, const char* Title, uint8_t WindowFlags, bool Active) {
  if (Rect.Empty()) return;
  const uint32_t Saved = Colour;
  Colour = MakeRegionColour(Active ? TitleActiveAttr : TitleInactiveAttr, Active ? TitleActiveAttr : TitleInactiveAttr);
  const TCellRect Row = FirstRow(Rect);
  // The fill comes before the text, because a centred title does not fill its row. Without a title
  // the bar is left plain.
  FillRect(Row, uint8_t(Attribute(Colour) >> 4));
  if (Title != nullptr) {
    TCellRect Inner = Row;
    Inner.A.X += 1;
    Inner.B.X -= 1;
    WriteText(Inner, Title);
  }
  // The title buttons: right end less 2 columns, 2 rows down, the bar's metric less 4 rows
  // high; with the metric of one row there is no room for them.
  const int32_t Side = TitleBarMetric - 4;
  // With a metric of 6, Side is 2, and on a bar ending at column 80 the first button spans 76 to
  // 78.
  TCellRect Button = {{Rect.B.X - 2 - Side, Rect.A.Y + 2}, {Rect.B.X - 2, Rect.A.Y + 2 + Side}};
  if (!Button.Empty()) {
    const char* Captions[3] = {"X", "+", "_"};
    const bool Shown[3] = {(WindowFlags & woClosable) != 0, (WindowFlags & woMaximizable) != 0,
                           (WindowFlags & woMaximizable) != 0};
    for (int32_t I = 0; I < 3; ++I) {
      // A button that is not shown takes no room, as the move to the left comes after drawing:
      // without a close button "+" stands at the right end.
      if (!Shown[I]) continue;
      DrawButton(Button, uint32_t(DefaultBackground) << 4, Captions[I], bsRaised);
      Button.Move(-Side, 0);
    }
  }
  Colour = Saved;
}

void TDrawRegion::DrawMenuBar(const TCellRect& Rect, const TMenu& Menu) {
  TCellRect Bar = Rect;
  if (Bar.B.Y - Bar.A.Y > 3) {
    // The items take a single row, Bar.A.Y. In a bar of rows 0 to 5 that is row 1, and in one of
    // three rows or fewer the first.
    Bar.A.Y = (Rect.A.Y + Rect.B.Y - 3) / 2;
    Bar.B.Y = Bar.A.Y + 4;
  }
  const uint32_t Saved = Colour;
  int32_t X = Bar.A.X;
  for (const TMenuItem* Item = Menu.Items; Item != nullptr && X < Bar.B.X; Item = Item->Next) {
    if (Item->Name == nullptr) continue;
    Colour = (Item->Flags & miLastUsed) != 0 ? MenuBarHighlightColour : MenuBarColour;
    const int32_t Width = MenuBarItemWidth(Item);
    // The last item is cut at the bar's right end. X still advances by the full width, which ends
    // the loop.
    const TCellRect Cells = {{X, Bar.A.Y}, {X + Width < Bar.B.X ? X + Width : Bar.B.X, Bar.A.Y + 1}};
    FillRect(Cells, uint8_t(Attribute(Colour) >> 4));
    // The cells are filled already, so WriteLine need not fill behind the name. The next item sets
    // Colour anew, and the flag does not carry over.
    Colour |= KeepBackgroundAttr;
    WriteHotText({{X + 1, Cells.A.Y}, Cells.B}, Item->Name);
    X += Width;
  }
  Colour = Saved;
}

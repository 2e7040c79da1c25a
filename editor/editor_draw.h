// The colour roles of the object views (indexes into the 13 attributes GetColors returns) and
// the attribute arithmetic their drawing shares.
#pragma once

#include <cstdint>

enum TEditorColor : int32_t {
  ecRecordLines = 1,
  ecHeader = 2,  // record header rows, end marks, offset columns and labels
  ecBlock = 4,
  ecIndexCursorLine = 5,
  ecChanged = 6,  // its foreground marks a changed value
  ecReadError = 7,
  ecMark = 9,
  ecCursor = 10,  // high nibble: background while focused; low: foreground otherwise
  ecDimmed = 11,  // its low nibble: bytes outside the object's data
};
constexpr int32_t EditorColorCount = 13;

// Attr with the foreground of Colour.
constexpr uint8_t WithForeground(uint8_t Attr, uint8_t Colour) { return uint8_t((Attr & 0xF0) | (Colour & 0x0F)); }
// The cursor on a cell of attribute Attr: while focused the cursor colour's high nibble as the
// background (a cell that would come out black on black shows white), else its low nibble as
// the foreground.
constexpr uint8_t CursorAttr(uint8_t Attr, uint8_t Cursor, bool Focused) {
  if (!Focused) return uint8_t((Attr & 0xF0) | (Cursor & 0x0F));
  const uint8_t A = uint8_t((Attr & 0x0F) | (Cursor & 0xF0));
  return A == 0 ? 0x0F : A;
}

// The column header above an object view's rows.
#include <algorithm>
#include <vector>

#include "editor/object_editor.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

namespace {

// Draws a fixed message as the rows above an object view. Init docks the view at the top and keeps
// the message number; Draw then walks the text once, each row taking up where the last one
// stopped, so rows after the end of the text come out blank.
constexpr uint8_t HeaderAttr = 0x8B;
constexpr int32_t HeaderWidth = 80;

}  // namespace

bool TColumnHeader::Init(const TCellRect& Bounds, int32_t HeaderMessage) {
  if (!TView::Init(Bounds)) return false;
  Align = laTop;
  Message = HeaderMessage;
  return true;
}

void TColumnHeader::Draw(TDrawRegion& Region) {
  if (Message == -1) return;
  const TCell Blank = TCell(HeaderAttr << 8 | ' ');
  const int32_t Width = std::max<int32_t>(Size.X, 0);
  std::vector<TCell> Row(size_t(Width > 0 ? Width : 1), Blank);
  const char* Text = Msg(Message);
  for (int32_t y = 0; y < Size.Y; ++y) {
    std::fill(Row.begin(), Row.end(), Blank);
    // One row per CR-ended line, cut at 80 columns.
    for (int32_t x = 0; *Text != 0 && *Text != '\r'; ++Text, ++x) {
      // The loop runs on past the cut, so the surplus is skipped and does not spill into the next
      // row.
      if (x < Width && x < HeaderWidth) Row[size_t(x)] = TCell(HeaderAttr << 8 | uint8_t(*Text));
    }
    if (*Text == '\r') ++Text;
    Region.WriteCellRow(0, y, Width, 1, Row.data());
  }
}

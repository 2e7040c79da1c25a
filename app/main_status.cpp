// The status row of the main window: the hint of what is focused, or the status message while
// one is shown, and the free-memory digits in its last columns.
#include <cstdio>
#include <cstring>

#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/panels/context_hint.h"
#include "app/program_heap.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"
#include "ui/desktop.h"
#include "ui/draw_region.h"

bool TMainWindow::UpdateStatusLine() {
  const int32_t Code = ExpireStatusMessage() && StatusShown ? StatusCodeMessage : Desktop.GetHintContext();
  if (Code == StatusCode) return false;
  StatusCode = Code;
  if (Code == StatusCodeMessage) {
    std::memcpy(StatusText, StatusMessageText, sizeof StatusText);
  } else {
    StatusText[0] = ' ';
    // Whatever view has the focus gives the context: the main window's own, a panel's or a
    // view's, with the back and recovery parts its bits add.
    GetContextHint(uint16_t(Code), StatusText + 1, StatusMessageMax + 1);
  }
  if (StatusLine != nullptr) StatusLine->Redraw();
  return true;
}

// --- The status line ---

bool TMainStatusLine::Init(const TCellRect& Bounds, const char* LineText) {
  if (!TView::Init(Bounds)) return false;
  Text = LineText;
  return true;
}

void TMainStatusLine::Draw(TDrawRegion& Region) {
  Region.Colour = StatusLineAttr;
  Region.WriteText(GetExtent(), Text != nullptr ? Text : "");
}

// --- The memory indicator ---

bool TMemIndicator::Init(const TCellRect& Bounds) { return TView::Init(Bounds); }

bool TMemIndicator::Update() {
  const int64_t Free = FreeHeapBytes();
  TCountedText Digits;
  QWordToDecStr(uint64_t(Free > 0 ? Free : 0), Digits);
  char NewText[sizeof Text];
  const size_t Length = Digits[0] < sizeof Text - 1 ? Digits[0] : sizeof Text - 1;
  std::memcpy(NewText, Digits + 1, Length);
  NewText[Length] = 0;
  if (std::strcmp(NewText, Text) == 0) return false;
  std::memcpy(Text, NewText, Length + 1);
  Redraw();
  return true;
}

void TMemIndicator::Draw(TDrawRegion& Region) {
  Region.Colour = 0x70;
  Region.FillRect(GetExtent(), 7);
  const int32_t Length = int32_t(std::strlen(Text));
  TCellRect Place = GetExtent();
  if (Length < Place.B.X) Place.A.X = Place.B.X - Length;
  Region.WriteText(Place, Text, Length);
}

/*
 * Builds the framed base of a files panel and gives it one child, the header line on the first
 * client row. The title bar has two sources: GetTitle returns FrameText while it is not empty and
 * the base window's title otherwise, and the methods that change FrameText redraw just the title
 * part.
 */
#include "app/panels/files_window.h"

#include <cstring>

#include "editor/editor_commands.h"
#include "platform/text/messages.h"
#include "ui/draw_region.h"

// --- THeaderLine ---

bool THeaderLine::Init(const TCellRect& Bounds, int Message) {
  if (!TView::Init(Bounds)) return false;
  MessageIndex = Message;
  return true;
}

void THeaderLine::Draw(TDrawRegion& Region) {
  Region.Colour = HeaderLineAttr;
  // The fill colour is the attribute's high half, its background: 0x8B >> 4 is 8.
  Region.FillRect(GetExtent(), uint8_t(HeaderLineAttr >> 4));
  const char* Text = Msg(MessageIndex);
  Region.WriteText(GetExtent(), Text, int32_t(std::strlen(Text)));
}

// --- TFilesWindow ---

bool TFilesWindow::Init(const TCellRect& Bounds, TDisk* VolumeDisk, int HeaderMessage, uint32_t Value) {
  if (!TWindow::Init(Bounds, nullptr, FilesWindowFlags, Value)) return false;
  Options |= voFrame;
  Disk = VolumeDisk;
  TCellRect Row;
  GetLayoutRect(-1, Row);
  Row.B.Y = Row.A.Y + 1;
  auto* Header = NewObject<THeaderLine>(Row, HeaderMessage);
  if (Header == nullptr) return false;
  Header->Align = laTop;
  // The window owns the header line only once Insert succeeds, so a refused one is deleted here.
  if (Insert(Header) == nullptr) {
    delete Header;
    return false;
  }
  HeaderLine = Header;
  return true;
}

void TFilesWindow::ActiveChanged(bool Active) {
  TWindow::ActiveChanged(Active);
  DeliverToOwner(ekCommand, cmdPaneActivated, Active ? uintptr_t(this) : 0);
}

bool TFilesWindow::GetTitle(char* Buffer, int32_t Max) {
  if (FrameText[0] == 0) return TWindow::GetTitle(Buffer, Max);
  if (Buffer == nullptr || Max < 0) return true;
  // Length can reach Max and the terminator follows it, so Buffer needs Max + 1 bytes.
  const size_t Length = strnlen(FrameText, size_t(Max));
  std::memcpy(Buffer, FrameText, Length);
  Buffer[Length] = 0;
  return true;
}

void TFilesWindow::Setup() {}
void TFilesWindow::UpdateCommands(TMenu*, bool) {}

void TFilesWindow::ShowFrameText(const char* Text) {
  const size_t Length = Text != nullptr ? strnlen(Text, FrameTextMax) : 0;
  if (Length > 0) std::memcpy(FrameText, Text, Length);
  FrameText[Length] = 0;
  RedrawPart(wpTitle);
}

void TFilesWindow::ClearFrameText() {
  FrameText[0] = 0;
  RedrawPart(wpTitle);
}

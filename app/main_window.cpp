// The main window: construction, drawing, the current pane and menu, closing what is open.
#include "app/main_window.h"

#include "partitions/partition_info.h"

#include <cstring>

#include "app/editor_window_link.h"
#include "app/main_commands.h"
#include "app/volumes/volume_commands.h"
#include "disk/disk.h"
#include "platform/base_object.h"
#include "ui/desktop.h"
#include "ui/draw_region.h"
#include "ui/menu.h"

// Builds the window around its menu row and status line, paints the background behind the panes,
// and takes everything down in dependency order. Menu is the menu in use and may belong to the
// editor, while MainMenu keeps the window's own, so closing the editor has to switch Menu back
// first. Panes leave the window before they are disposed, and the closing methods end in
// UpdateCommands so that the menu matches what is still open.
const char* const ReleaseText = "salvage 0.1";

bool TMainWindow::Init(const TCellRect& Bounds) {
  if (!TWindow::Init(Bounds, nullptr, 0)) return false;
  // The menu bar is the window's top row: no title row.
  Options = uint16_t(Options & ~voTitleRow);
  Align = laFill;
  SelectOptions = uint16_t(soSelectable | soValidate);
  EventMask = uint16_t(EventMask | ekCommand | ekNotify);
  MainMenu = Menu;
  if (MainMenu == nullptr) return false;
  const TCellRect Area = PaneArea();
  const int32_t Bottom = Size.Y;
  StatusLine = NewObject<TMainStatusLine>(TCellRect{{0, Bottom - 1}, {Size.X, Bottom}}, StatusText);
  if (StatusLine == nullptr) return false;
  StatusLine->Align = laBottom;
  // A view that could not be inserted has no owner to dispose it, so it is deleted here.
  if (Insert(StatusLine) == nullptr) {
    delete StatusLine;
    StatusLine = nullptr;
    return false;
  }
  // The indicator is a child of the status line, so its place counts from that row: 80 columns
  // less 10 give 70. A narrower window starts it at 0.
  const int32_t Left = Size.X > StatusIndicatorColumns ? Size.X - StatusIndicatorColumns : 0;
  MemIndicator = NewObject<TMemIndicator>(TCellRect{{Left, 0}, {Size.X, 1}});
  if (MemIndicator == nullptr || StatusLine->Insert(MemIndicator) == nullptr) {
    delete MemIndicator;
    MemIndicator = nullptr;
    return false;
  }
  Divider = NewObject<TSplitter>(TCellRect{Area.A, {Area.A.X + 1, Area.A.Y + 1}}, laBottom);
  if (Divider == nullptr) return false;
  UpdateCommands();
  return true;
}

TMainWindow::~TMainWindow() {
  DropHistory();
  FreeObjectRef(PendingRef);
  // An inserted divider is a child and is left to its owner; deleting it here as well would
  // dispose it twice.
  if (Divider != nullptr && Divider->Owner == nullptr) delete Divider;
  Divider = nullptr;
  // The editor window goes out of the window before it is disposed, as CloseEditor does: a
  // pane disposed while shown repaints itself from views it is disposing.
  if (EditorWindow != nullptr && EditorWindow->Owner == this) Delete(EditorWindow);
  delete EditorWindow;
  EditorWindow = nullptr;
  // The volume's adapter owns the files window.
  if (FilesWindow != nullptr && FilesWindow->Owner == this) Delete(FilesWindow);
  FilesWindow = nullptr;
  delete VolumeCommands;
  VolumeCommands = nullptr;
  CloseDisk(Disk, Partitions);
  // TWindow disposes Menu: make it the main menu whatever was current.
  Menu = MainMenu;
}

TMenu* TMainWindow::InitMenuBar() { return BuildMainMenu(); }

void TMainWindow::ResetStatus() {
  // Zero is neither a context of this window nor StatusCodeMessage, so the next UpdateStatusLine
  // sees a change and writes the text anew.
  StatusCode = 0;
  StatusText[0] = 0;
  PrevEditorWasCurrent = false;
}

void TMainWindow::SetState(uint16_t Bits, bool Enable) { TWindow::SetState(Bits, Enable); }

void TMainWindow::Draw(TDrawRegion& Region) {
  TCellRect Bar;
  GetPartRect(wpMenuBar, Bar);
  Region.Colour = MenuBarColour;
  Region.FillRect(Bar, uint8_t((MenuBarColour & 0xF0) >> 4));
  if (Menu != nullptr) Region.DrawMenuBar(Bar, *Menu);
  const int32_t Length = int32_t(std::strlen(ReleaseText));
  TCellRect Release = Bar;
  // The 11 characters on an 80-column bar take columns 68 to 78, with one blank left at the edge.
  Release.A.X = Bar.B.X - Length - 1;
  if (Release.A.X < Bar.A.X) Release.A.X = Bar.A.X;
  Release.B.X = Bar.B.X - 1;
  if (Release.B.X > Release.A.X) Region.WriteText(Release, ReleaseText, Length);
  TCellRect Client = GetExtent();
  Client.A.Y = Bar.B.Y;
  Region.Colour = DefaultRegionColour;
  Region.FillRect(Client, DesktopBackground);
}

TMainHintContext TMainWindow::GetHelpCtx() const {
  if (Disk == nullptr) return hcNoDisk;
  // Tested before the partition state, so a volume without its files window wins even on a
  // partitioned disk.
  if (VolumeCommands != nullptr && FilesWindow == nullptr) return hcFilesPanel;
  if (Partitions != nullptr && Partitions->PartitionState != psNone) return hcPartitions;
  return hcBootSector;
}

uint16_t TMainWindow::GetHintContext() {
  const uint16_t Hint = TWindow::GetHintContext();
  // The window's own context stands in for a missing one, but not while the menu is active: then 0
  // is passed on.
  if (Hint != 0 || MenuActive) return Hint;
  return GetHelpCtx();
}

TWindow* TMainWindow::CurrentPane() const {
  if (Current == nullptr) return nullptr;
  if (Current == FilesWindow || Current == EditorWindow) return static_cast<TWindow*>(Current);
  return nullptr;
}

// CurrentPane gives nullptr when no pane is current, so without the null test a pane that is not
// open would count as current.
bool TMainWindow::IsCurrentPane(const TView* Pane) const { return Pane != nullptr && Pane == CurrentPane(); }

void TMainWindow::SelectMenu() {
  TMenu* Own = nullptr;
  if (IsCurrentPane(EditorWindow)) Own = EditorWindowMenu(EditorWindow);
  Menu = Own != nullptr ? Own : MainMenu;
  Menu->Flags = uint16_t(Menu->Flags | mfBar);
  RedrawPart(wpMenuBar);
  UpdateCommands();
}

void TMainWindow::DropHistory() {
  if (HistoryCount == 0) return;
  FreeObjectRef(HistoryRef);
  HistoryCount = 0;
}

void TMainWindow::CloseEditor() {
  if (EditorWindow == nullptr) return;
  TWindow* Editor = EditorWindow;
  // Menu may still point to the editor's own menu, which must not be in use once the editor is
  // deleted.
  Menu = MainMenu;
  SetEditorPane(nullptr);
  delete Editor;
  RedrawPart(wpMenuBar);
  UpdateCommands();
}

void TMainWindow::CloseFilesWindow() {
  if (VolumeCommands == nullptr || FilesWindow == nullptr) return;
  SetFilesPane(nullptr);
  VolumeCommands->DisposeFilesWindow();
  UpdateCommands();
}

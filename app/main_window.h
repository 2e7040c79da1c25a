// The main window: it fills the desktop, carries the main menu bar and holds everything that
// is open: the disk, the volume, the files window (first pane) and the editor window (second
// pane) with the divider between them, the status line with the free-memory indicator, the
// pending reference that navigation fills and the one-step history that Esc goes back to.
//
// Topics: main_window.cpp (the window, drawing, panes as children), main_window_panes.cpp
// (pane layout), main_menu.cpp (the menu tree), main_window_commands.cpp (the enable matrix and
// the command table), main_window_keys.cpp (keys), main_status.cpp (status line and memory
// indicator), about_help.cpp. What opens devices and objects is in app/open_device.h.
#pragma once

#include <cstdint>

#include "app/main_commands.h"
#include "editor/object_ref.h"
#include "platform/dos/paths.h"
#include "ui/splitter.h"
#include "ui/status_line.h"
#include "ui/window.h"

struct TDisk;
struct TPartitionInfo;
class TVolumeCommands;

// The program's release text, right-aligned on the menu row.
extern const char* const ReleaseText;

// The free-memory digits in the last columns of the status row.
class TMemIndicator : public TView {
 public:
  char Text[16] = {};  // at most 15 digits

  bool Init(const TCellRect& Bounds);
  // The free heap as decimal digits; redraws only when the text changed. True when it did.
  bool Update();
  // The row in colour 70h, the text right-aligned.
  void Draw(TDrawRegion& Region) override;
};

// The status row: the main window's status text, left of the memory indicator.
class TMainStatusLine : public TView {
 public:
  const char* Text = nullptr;  // not owned

  bool Init(const TCellRect& Bounds, const char* LineText);
  void Draw(TDrawRegion& Region) override;
};

constexpr uint8_t StatusLineAttr = 0x70;

class TMainWindow : public TWindow {
 public:
  TMenu* MainMenu = nullptr;  // owned; Menu is the current one (this or the editor's own)
  TDisk* Disk = nullptr;
  TPartitionInfo* Partitions = nullptr;       // the partition engine's record of Disk, owned with it
  TVolumeCommands* VolumeCommands = nullptr;  // the open volume, through its kind's adapter
  TWindow* FilesWindow = nullptr;             // pane 1: owned by the volume's adapter
  TWindow* EditorWindow = nullptr;            // pane 2: owned here
  int32_t StatusCode = 0;                     // the hint context shown, or StatusCodeMessage
  char StatusText[1 + StatusMessageMax + 1] = {};
  TMainStatusLine* StatusLine = nullptr;
  TSplitter* Divider = nullptr;  // owned; inserted only while both panes exist
  TMemIndicator* MemIndicator = nullptr;
  TObjectRef PendingRef;
  TObjectRef HistoryRef;
  bool PrevEditorWasCurrent = false;
  int32_t HistoryCount = 0;             // 0 or 1
  char ImagePath[PathBufferSize] = {};  // the image Open > Image chose last: its preset next time

  // Over Bounds (the desktop's client area), aligned to fill it, with the menu row, the
  // status line over the last row and the memory indicator over its last 10 columns.
  bool Init(const TCellRect& Bounds);
  // Drops the history, disposes the divider, the editor window and the volume and frees the
  // disk. (The program itself never disposes its main window.)
  ~TMainWindow() override;

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  void SetState(uint16_t Bits, bool Enable) override;
  uint16_t GetHintContext() override;
  TMenu* InitMenuBar() override;
  virtual void ResetStatus();

  // 411 no disk, 414 a volume without files window, 413 a disk with a partition table (or
  // undecided), else 412.
  TMainHintContext GetHelpCtx() const;
  // The files or editor window when it is the current child, else nullptr.
  TWindow* CurrentPane() const;
  bool IsCurrentPane(const TView* Pane) const;
  // The editor's own menu while the editor is the current pane, else the main menu; the bar is
  // redrawn and the commands brought up to date.
  void SelectMenu();
  // The enable matrix of the menu for what is open.
  void UpdateCommands();
  // The status text follows a status message or the hint context; true when it changed.
  bool UpdateStatusLine();

  // --- Panes ---
  void SetFilesPane(TWindow* Pane);
  void SetEditorPane(TWindow* Pane);
  void ToggleSplit();
  // Moves the editor pane's near edge by Delta cells (Ctrl+arrows).
  void MovePaneBorder(int32_t Delta);
  bool SideBySide() const;
  // The area the panes share: below the menu row, above the status line.
  TCellRect PaneArea() const;

  // --- Closing what is open ---
  void DropHistory();
  void CloseEditor();
  void CloseFilesWindow();

 private:
  bool HandleKey(TEventRecord& Event);
  // True when the command was the main window's.
  bool HandleCommand(TEventRecord& Event);
  void EnableStep(uint32_t Command, bool Enable);
  void RemoveDivider();
  // Takes Pane out (the caller disposes of it); Other gets the whole area and the selection.
  void EmptyPane(TWindow*& Pane, TWindow* Other);
  // The middle of the pane area across the divider: where the editor pane starts.
  int32_t MiddleSplit() const;
  // Puts the panes in their order (files, divider, editor, in front of the status line),
  // sizes them from SplitAt and lays them out.
  void ArrangePanes();

  int32_t SplitAt = 0;  // the editor pane's first row (stacked) or column (side by side)
};

// The main menu tree: Open, Windows, Tools, Editor and Help; nullptr when memory runs out.
TMenu* BuildMainMenu();
// The view kind for a pending NTFS attribute: the MFT record for none, the folder index (at its
// entry 0) for an index named $I30, the attribute list for the unnamed one, else hex or text.
uint8_t ChoosePendingAttrView(TObjectRef& Ref);
// The free heap in bytes, as the memory indicator shows it.
int64_t FreeHeapBytes();

void ShowAboutBox();
void ShowHelpNote();

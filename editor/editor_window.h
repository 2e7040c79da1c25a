// The windows that show an object in the main window's second pane: the editor window (one
// viewer, its own menu tree, an optional two-row status line and an optional physical-sector
// pane under a splitter) and the clusters-map window (a viewer and a one-row info line). The
// main window builds the viewer with NewObjectViewer (editor/viewer_factory.h), wraps it in a
// window and replaces the previous one; windows and viewers navigate by filling the pending
// reference and queuing cmdOpenPending.
//
// Topics: editor_window.cpp (windows, panes, status line, view kinds), editor_window_menu.cpp
// (the menu tree and the command state), editor_window_commands.cpp (the command table),
// editor_status_line.cpp (the status line and the view caption).
#pragma once

#include <cstdint>

#include "editor/object_ref.h"
#include "ui/window.h"

struct TDisk;
struct TPartitionInfo;
struct TMenu;
class TVolume;
class TVolumeLink;
class TObjectEditor;
class TSplitter;
class TSectorView;

// Kept across editor windows: the pane rows of the last window (0: it had none), whether new
// windows get the status line, and the search that Ctrl+G repeats.
extern int32_t EditorPaneHeight;
extern bool EditorStatusLineOn;
extern int32_t CurrentSearchKind;

constexpr int32_t skNone = 0;
constexpr int32_t skString = 1;
constexpr int32_t skBootSignature = 2;
constexpr int32_t skPartTable = 3;
constexpr int32_t skBootSector = 4;
constexpr int32_t skMftRecord = 5;
constexpr int32_t skIndexRecord = 6;
constexpr int32_t skFat16Table = 7;
constexpr int32_t skFat32Table = 8;
constexpr int32_t skFatDir = 9;

// Rows of the physical-sector pane when a window opens it the first time.
constexpr int32_t DefaultPaneHeight = 5;

constexpr uint8_t InfoLineAttr = 0x70;
constexpr uint8_t EditorStatusAttr = 0x8F;
constexpr uint8_t ViewCaptionAttr = 0x0F;

class TObjectWindow : public TWindow {
 public:
  TObjectEditor* Viewer = nullptr;
  TView* InfoLine = nullptr;  // the info line, or the editor window's status line; nil none
  int32_t PhysSector = -1;    // the disk sector under the cursor; -1 none
  uint32_t PhysOffset = 0;
  bool RefHandedOver = false;  // the main window's history took the viewer's reference

  // The clusters-map form: no title, flags 1Fh, a frame; an info line on the last client row
  // showing Text, then the viewer aligned to fill the rest.
  bool Init(const TCellRect& Bounds, TObjectEditor* View, const char* Text);

  void ActiveChanged(bool Active) override;

  virtual uint8_t GetViewKind();
  virtual TObjectRef* GetObjectRef();
  virtual void UpdateCommands();
  // Moves the viewer to (Unit, Item), column 0, scrolled into view.
  virtual void SetViewerPosition(uint32_t Unit, int32_t Item);
  virtual TMenu* GetMenu();

 protected:
  // The common part of both Inits: the window, its flags and frame.
  bool InitFrame(const TCellRect& Bounds);
};

// A one-row view drawing its window's text in InfoLineAttr.
class TInfoLine : public TView {
 public:
  const char* Text = nullptr;  // not owned

  bool Init(const TCellRect& Bounds, const char* LineText);
  void Draw(TDrawRegion& Region) override;
};

class TEditorWindow;

// The editor window's two rows: the physical sector and offset, the object offset, and what
// volume or partition holds the sector.
class TEditorStatusLine : public TView {
 public:
  TEditorWindow* Window = nullptr;

  bool Init(const TCellRect& Bounds, TEditorWindow* Host);
  void Draw(TDrawRegion& Region) override;
};

class TEditorWindow : public TObjectWindow {
 public:
  TMenu* EditorMenu = nullptr;  // owned
  TView* PaneView = nullptr;
  TSplitter* Splitter = nullptr;  // owned; inserted only while a pane is shown
  TDisk* EditorDisk = nullptr;
  TPartitionInfo* EditorPartitions = nullptr;  // the partition record of EditorDisk, nullptr: none
  TVolumeLink* VolumeLink = nullptr;           // the main window's open volume; nullptr none
  TVolume* EditorVolume = nullptr;             // its file system
  TSectorView* PhysicalPane = nullptr;         // owned
  TObjectRef* PendingRef = nullptr;            // the main window's

  bool Init(const TCellRect& Bounds, TObjectEditor* View, TObjectRef* Pending, TVolumeLink* Link);
  ~TEditorWindow() override;

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // The tree goes into EditorMenu; the window shows no bar row of its own.
  TMenu* InitMenuBar() override;
  bool GetTitle(char* Buffer, int32_t Max) override;

  uint8_t GetViewKind() override;
  TObjectRef* GetObjectRef() override;
  void UpdateCommands() override;
  void SetViewerPosition(uint32_t Unit, int32_t Item) override;
  TMenu* GetMenu() override;

  void InsertEditorStatusLine(bool Show);
  void SetPane(TView* Pane);
  void ShowPhysicalPane();
  void HidePhysicalPane();
  // Replaces the viewer with one of Kind at the same position; nothing changes when none can
  // be built.
  void SetViewKind(uint8_t Kind);
  // The boot-record view kind for F7 at the current physical sector.
  uint8_t BootViewKindHere();
  // Runs the search of CurrentSearchKind.
  void RunSearch();
  // The Search string dialog; true when a string search is to run.
  bool RunSearchDialog();

 private:
  bool HandleCommand(uint32_t Command, uintptr_t Info);
  void RelayoutChildren();
};

// The editor window a pane is, or nullptr for any other window.
inline TEditorWindow* AsEditorWindow(TWindow* Pane) { return dynamic_cast<TEditorWindow*>(Pane); }

// The editor's menu tree (Open, Windows, Tools, Editor, View, Edit, Help); nullptr when memory
// runs out.
TMenu* BuildEditorMenu();
// The editor commands whose work is not in this build: disabled whatever the viewer.
bool EditorCommandNotBuilt(uint32_t Command);
// Disables them in Menu: the main window runs this after its matrix.
void DisableEditorCommandsNotBuilt(TMenu* Menu);
// The F7 view kind of a boot sector of kind BootKind (GetBootSectorKind) at Sector on a disk
// with SectorsPerTrack: the FAT32 and NTFS templates move to their copies where the copies lie.
uint8_t BootViewKindAt(int32_t BootKind, uint32_t Sector, uint32_t SectorsPerTrack);

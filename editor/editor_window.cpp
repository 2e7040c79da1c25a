/*
 * Builds the windows around an object viewer, arranges their child views and hands object
 * references between viewers. The align setting and the place in the child list decide the layout,
 * so each change of children in an open editor window ends in a relayout or a redraw. An object
 * reference is copied plainly and must have one owner at a time: the code blanks or frees the
 * other copy at every handover. The pending reference belongs to the main window and is borrowed
 * here to build a viewer, then left empty. Pane height and status line setting are globals, so the
 * next window starts as the last one ended.
 */
#include "editor/editor_window.h"

#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/object_describe.h"
#include "editor/object_editor.h"
#include "editor/sector_view.h"
#include "editor/viewer_factory.h"
#include "editor/volume_link.h"
#include "platform/base_object.h"
#include "ui/menu.h"
#include "ui/splitter.h"

int32_t EditorPaneHeight = 0;
bool EditorStatusLineOn = false;
int32_t CurrentSearchKind = skNone;

namespace {

constexpr uint8_t ObjectWindowFlags = woMovable | woResizable | woClosable | woMaximizable | woMinimizable;
// The status line draws the position on row 0 and the volume or partition on row 1.
constexpr int32_t StatusRows = 2;

}  // namespace

// --- TObjectWindow ---

bool TObjectWindow::InitFrame(const TCellRect& Bounds) {
  if (!TWindow::Init(Bounds, nullptr, ObjectWindowFlags)) return false;
  Options |= voFrame;
  PhysSector = -1;
  return true;
}

bool TObjectWindow::Init(const TCellRect& Bounds, TObjectEditor* View, const char* Text) {
  if (!InitFrame(Bounds)) return false;
  TCellRect Row;
  GetLayoutRect(-1, Row);
  // B.Y is exclusive: in a client area ending at 24 the info line gets row 23.
  Row.A.Y = Row.B.Y - 1;
  auto* Info = NewObject<TInfoLine>(Row, Text);
  // View has not been stored or inserted at this point, so a failed Init leaves it with the
  // caller.
  if (Info == nullptr) return false;
  Info->Align = laBottom;
  InsertAt(Info, ChildCount);
  InfoLine = Info;
  Viewer = View;
  if (View != nullptr) {
    View->Align = laFill;
    View->InWindow = 1;
    Insert(View);
  }
  return true;
}

void TObjectWindow::ActiveChanged(bool Active) {
  TWindow::ActiveChanged(Active);
  // The owner gets this window's address on activation and 0 on deactivation.
  DeliverToOwner(ekCommand, cmdPaneActivated, Active ? uintptr_t(this) : 0);
}

// Neutral answers for a window without editor functions; callers must be ready for nullptr.
// TEditorWindow overrides all five.
uint8_t TObjectWindow::GetViewKind() { return 0; }
TObjectRef* TObjectWindow::GetObjectRef() { return nullptr; }
void TObjectWindow::UpdateCommands() {}
void TObjectWindow::SetViewerPosition(uint32_t, int32_t) {}
TMenu* TObjectWindow::GetMenu() { return nullptr; }

// --- TInfoLine ---

bool TInfoLine::Init(const TCellRect& Bounds, const char* LineText) {
  if (!TView::Init(Bounds)) return false;
  // The pointer is kept, not the characters, so LineText must outlive the line.
  Text = LineText;
  return true;
}

// --- TEditorWindow ---

bool TEditorWindow::Init(const TCellRect& Bounds, TObjectEditor* View, TObjectRef* Pending, TVolumeLink* Link) {
  if (!InitFrame(Bounds)) return false;
  PendingRef = Pending;
  VolumeLink = Link;
  EditorVolume = Link != nullptr ? Link->LinkedVolume() : nullptr;
  Viewer = View;
  if (View != nullptr) {
    // The disk is known through the viewer alone; without one ShowPhysicalPane returns at once.
    EditorDisk = View->Ref.Disk;
    View->Align = laFill;
    View->InWindow = 1;
    Insert(View);
  }
  // Comes after the viewer's insertion, because the status line is placed by the viewer's index.
  if (EditorStatusLineOn) InsertEditorStatusLine(true);
  TCellRect Row;
  GetLayoutRect(-1, Row);
  Row.B.Y = Row.A.Y + 1;
  // The splitter is created here but stays out of the window until SetPane inserts it, so it has
  // to exist before the pane is reopened below.
  Splitter = NewObject<TSplitter>(Row, laBottom);
  if (Splitter != nullptr) Splitter->Align = laBottom;
  if (EditorPaneHeight != 0) ShowPhysicalPane();
  return true;
}

TEditorWindow::~TEditorWindow() {
  // Read before the pane is deleted; 0 makes the next window open without one.
  EditorPaneHeight = PhysicalPane != nullptr ? PhysicalPane->Size.Y : 0;
  // The viewer's reference is released here unless the history took it over.
  TObjectRef Kept;
  // Copied before the viewer goes, because the reference is freed last. After a handover Kept
  // stays empty and the history's data is left alone.
  if (Viewer != nullptr && !RefHandedOver) Kept = Viewer->Ref;
  delete Viewer;
  Viewer = nullptr;
  if (PhysicalPane != nullptr) {
    FreeObjectRef(PhysicalPane->Ref);
    delete PhysicalPane;
    PhysicalPane = nullptr;
  }
  PaneView = nullptr;
  // Deleted explicitly, as without a pane the splitter is not a child of the window.
  delete Splitter;
  Splitter = nullptr;
  DisposeMenu(EditorMenu);
  EditorMenu = nullptr;
  FreeObjectRef(Kept);
}

TMenu* TEditorWindow::InitMenuBar() {
  EditorMenu = BuildEditorMenu();
  return nullptr;
}

bool TEditorWindow::GetTitle(char* Buffer, int32_t Max) {
  Buffer[0] = 0;
  if (Viewer != nullptr) DescribeObject(Viewer->Ref, Buffer, Max);
  return true;
}

uint8_t TEditorWindow::GetViewKind() { return Viewer != nullptr ? Viewer->Ref.ViewKind : 0; }
TObjectRef* TEditorWindow::GetObjectRef() { return Viewer != nullptr ? &Viewer->Ref : nullptr; }
TMenu* TEditorWindow::GetMenu() { return EditorMenu; }

void TEditorWindow::SetViewerPosition(uint32_t Unit, int32_t Item) {
  if (Viewer != nullptr) Viewer->SetPosition(Unit, Item, 0, true);
}

void TEditorWindow::RelayoutChildren() {
  // Setting the unchanged bounds again is what makes the children realign.
  SetBoundsAndRealign(GetBounds());
  // The children that moved, and the rows a removed one leaves, are painted with the frame.
  RedrawAll();
}

void TEditorWindow::InsertEditorStatusLine(bool Show) {
  if (Show) {
    // Set before the early returns, so the choice holds for later windows even if no line can be
    // created now.
    EditorStatusLineOn = true;
    if (InfoLine != nullptr) return;
    TCellRect Rows;
    GetLayoutRect(-1, Rows);
    Rows.A.Y = Rows.B.Y - StatusRows;
    auto* Line = NewObject<TEditorStatusLine>(Rows, this);
    if (Line == nullptr) return;
    Line->Align = laBottom;
    // Right behind the viewer: it takes its rows above the splitter and the pane.
    InsertAt(Line, Viewer != nullptr ? IndexOf(Viewer) + 1 : 0);
    InfoLine = Line;
  } else {
    EditorStatusLineOn = false;
    if (InfoLine == nullptr) return;
    delete InfoLine;  // leaves the window on its way
    InfoLine = nullptr;
  }
  RelayoutChildren();
}

void TEditorWindow::SetPane(TView* Pane) {
  // The old pane is taken out but not destroyed; its owner does that.
  if (PaneView != nullptr) Delete(PaneView);
  if (Pane == nullptr) {
    if (Splitter != nullptr && Splitter->Owner == this) Delete(Splitter);
  } else {
    // The splitter goes in just before the pane. The Owner test keeps it from being inserted twice
    // when one pane replaces another.
    if (Splitter != nullptr && Splitter->Owner == nullptr) InsertAt(Splitter, ChildCount);
    Pane->Align = laBottom;
    InsertAt(Pane, ChildCount);
  }
  PaneView = Pane;
  RelayoutChildren();
}

void TEditorWindow::ShowPhysicalPane() {
  if (PhysicalPane != nullptr || EditorDisk == nullptr || PendingRef == nullptr) return;
  TCellRect Area;
  GetLayoutRect(-1, Area);
  if (EditorPaneHeight == 0) EditorPaneHeight = DefaultPaneHeight;
  Area.A.Y = Area.B.Y - EditorPaneHeight;
  ResetObjectRef(*PendingRef, EditorDisk).ViewKind = vkHex;
  PendingRef->UnitPos = PhysSector == -1 ? 0 : uint32_t(PhysSector);
  TObjectEditor* Pane = NewObjectViewer(Area, *PendingRef, nullptr);
  // A view kind still set means the factory did not take the reference over, so it is freed here.
  if (PendingRef->ViewKind != vkNone) FreeObjectRef(*PendingRef);
  if (Pane == nullptr) return;
  // The cast relies on the vkHex set above.
  PhysicalPane = static_cast<TSectorView*>(Pane);
  Pane->InWindow = 1;
  SetPane(Pane);
  Pane->SetPosition(Pane->CurrentRecord(), Pane->CurrentItem(), 0, true);
  if (Viewer != nullptr) Viewer->LinkedView = Pane;
  UpdateCommands();
}

void TEditorWindow::HidePhysicalPane() {
  if (PhysicalPane == nullptr) return;
  EditorPaneHeight = 0;
  // The pane has to leave the child list before it is deleted.
  SetPane(nullptr);
  FreeObjectRef(PhysicalPane->Ref);
  delete PhysicalPane;
  PhysicalPane = nullptr;
  // Otherwise the viewer would keep a pointer to the deleted pane.
  if (Viewer != nullptr) Viewer->LinkedView = nullptr;
  UpdateCommands();
}

void TEditorWindow::SetViewKind(uint8_t Kind) {
  if (Viewer == nullptr || PendingRef == nullptr) return;
  const TCellRect Bounds = Viewer->GetBounds();
  // A plain copy: the new viewer takes the reference over from the old one.
  *PendingRef = Viewer->Ref;
  PendingRef->ViewKind = Kind;
  PendingRef->EntryIndex = -1;
  // Saved now, because the pending reference is blanked before the position is restored.
  const uint32_t Unit = PendingRef->UnitPos;
  const uint32_t Offset = PendingRef->ByteOffset;
  TObjectEditor* Fresh = NewObjectViewer(Bounds, *PendingRef, EditorVolume);
  // The copy is dropped without releasing whatever happened: a viewer took it over, or the old
  // viewer still owns it (also for a kind the factory gives nil for without clearing it).
  *PendingRef = TObjectRef();
  // The old viewer is untouched up to here and simply stays.
  if (Fresh == nullptr) return;
  Fresh->Align = laFill;
  Fresh->InWindow = 1;
  Fresh->LinkedView = PhysicalPane;
  Fresh->Partitions = EditorPartitions;
  Fresh->RecordValid = 0;
  // Items can differ between view kinds, so the place is carried over as a byte offset and turned
  // into the new viewer's own item.
  Fresh->SetPosition(Unit, Fresh->ItemAtOffset(Unit, int32_t(Offset)), 0, true);
  TObjectEditor* Old = Viewer;
  Viewer = Fresh;
  Old->Ref = TObjectRef();  // its reference belongs to the new viewer
  delete Old;
  Insert(Fresh);
  RedrawPart(wpBottom);
  // Repeated because the first call ran before the viewer was in the window.
  Fresh->SetPosition(Fresh->CurrentRecord(), Fresh->CurrentItem(), 0, true);
  UpdateCommands();
}

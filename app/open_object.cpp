// Showing the pending reference in a new editor window, with the one-step history, and the
// dialogs that ask where to go.
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/panels/files_window.h"
#include "app/volumes/volume_commands.h"
#include "disk/disk.h"
#include "editor/editor_window.h"
#include "editor/object_editor.h"
#include "editor/open_sectors_dialog.h"
#include "editor/viewer_factory.h"
#include "editor/views/clusters_map_view.h"
#include "editor/views/clusters_map_window.h"
#include "platform/base_object.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/small_dialogs.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgClusterPrompt = 200;
constexpr int MsgClusterTitle = 201;
constexpr int MsgVolumeSectorPrompt = 202;
constexpr int MsgVolumeSectorTitle = 203;
constexpr int32_t PromptMax = 79;

// The disk sector under the editor's cursor; -1 none.
int32_t EditorSector(TMainWindow& Main) {
  TEditorWindow* Editor = AsEditorWindow(Main.EditorWindow);
  return Editor != nullptr ? Editor->PhysSector : -1;
}

// Asks a 32-bit value with the prompt Message formatted with Limit; true on Ok.
bool AskValue(int TitleMessage, int PromptMessage, uint32_t Limit, uint32_t& Value) {
  char Prompt[PromptMax + 1];
  TFormatArgs Args;
  Args.AddLong(Limit);
  FormatText(Prompt, Msg(PromptMessage), Args, PromptMax);
  return InputValueDialog(Msg(TitleMessage), Prompt, "%lu", 10, 4, &Value);
}

}  // namespace

void ShowObject(TMainWindow& Main, TShowMode Mode) {
  TObjectRef& Pending = Main.PendingRef;
  if (!ObjectHasData(Pending)) {
    FreeObjectRef(Pending);
    return;
  }
  TWindow* Old = Main.EditorWindow;
  TEditorWindow* OldEditor = AsEditorWindow(Old);
  // The old window is asked before anything is built. If it refuses to close, the request is
  // dropped and the panes and history stay as they were.
  if (Old != nullptr && !Old->Valid(cmdClose)) {
    FreeObjectRef(Pending);
    return;
  }
  const uint32_t Count = ObjectUnitCount(Pending);
  // NoPosition starts at unit 0, and a position past the end moves to the last unit: with 100
  // units, 250 becomes 99. An empty count skips the clamp, as Count - 1 would wrap.
  uint32_t Unit = Pending.UnitPos == NoPosition ? 0 : Pending.UnitPos;
  if (Count > 0 && Unit > Count - 1) Unit = Count - 1;
  const uint32_t Offset = Pending.ByteOffset;
  int32_t Entry = Pending.EntryIndex;
  // An entry of -1 means that only the byte offset is known. The viewer is built with entry 0,
  // while the local Entry keeps the -1 so that ItemAtOffset can find the real entry once the
  // viewer exists.
  if (Entry == -1) Pending.EntryIndex = 0;
  const TCellRect Area = Main.PaneArea();
  TVolumeCommands* Commands = Main.VolumeCommands;
  const bool ShowsMap = Pending.ViewKind == vkClustersMap;
  TVolume* Volume = Commands != nullptr ? Commands->Volume : nullptr;
  // The clusters map is made here: only the main window has the volume link it marks owners with.
  TObjectEditor* Viewer =
      ShowsMap ? NewObject<TClustersMapView>(Area, &Pending, Volume) : NewObjectViewer(Area, Pending, Volume);
  // Released whether or not a viewer was made; the position lives on in Unit, Offset and Entry,
  // and later steps use the viewer's own Ref.
  FreeObjectRef(Pending);
  if (Viewer == nullptr) return;
  Viewer->Partitions = Main.Partitions;
  // Must come before HistoryRef is overwritten below. It also runs when no old editor exists, so
  // the history is then left without a step.
  Main.DropHistory();
  if (OldEditor != nullptr && OldEditor->Viewer != nullptr) {
    // The old window's reference moves into the history; the window must not release it.
    Main.HistoryRef = OldEditor->Viewer->Ref;
    Main.HistoryCount = 1;
    OldEditor->RefHandedOver = true;
  }
  if (Entry == -1) Entry = Viewer->ItemAtOffset(Unit, int32_t(Offset));
  Viewer->SetPosition(Unit, Entry, 0, true);
  // Both current-pane tests are made while the old panes are still in place; after the swap and
  // the delete they could no longer be answered.
  Main.PrevEditorWasCurrent = Old != nullptr && Main.IsCurrentPane(Old);
  const bool FilesCurrent = Main.FilesWindow != nullptr && Main.IsCurrentPane(Main.FilesWindow);
  auto* Link = static_cast<TVolumeLink*>(Commands);
  TEditorWindow* FreshEditor = ShowsMap ? nullptr : NewObject<TEditorWindow>(Area, Viewer, &Pending, Link);
  TObjectWindow* Fresh = FreshEditor;
  // The cast holds because ShowsMap also chose the viewer's class above.
  if (ShowsMap) Fresh = NewObject<TClustersMapWindow>(Area, static_cast<TClustersMapView*>(Viewer), Link);
  if (Fresh == nullptr) {
    // Out of memory: the old window keeps its reference and the new one goes.
    if (OldEditor != nullptr && OldEditor->RefHandedOver) {
      OldEditor->RefHandedOver = false;
      // Cleared without a release, because the old viewer still holds the same reference. The
      // earlier history step is already gone, so the history ends empty.
      Main.HistoryRef = TObjectRef();
      Main.HistoryCount = 0;
    }
    FreeObjectRef(Viewer->Ref);
    delete Viewer;
    return;
  }
  if (FreshEditor != nullptr) FreshEditor->EditorPartitions = Main.Partitions;
  Main.Menu = Main.MainMenu;
  Main.SetEditorPane(Fresh);
  // Deleted only after the new pane has taken its place. An editor with RefHandedOver set leaves
  // its reference to the history.
  delete Old;
  Fresh->SetViewerPosition(Unit, Entry);
  // The files window keeps the focus only if it had it before the swap; otherwise the new window
  // is selected in this mode too.
  if (Mode == TShowMode::KeepFilesCurrent && FilesCurrent) {
    Main.FilesWindow->Select();
  } else {
    Fresh->Select();
  }
  Main.SelectMenu();
  Main.UpdateCommands();
}

void AskGotoCluster(TMainWindow& Main) {
  TVolumeCommands* Commands = Main.VolumeCommands;
  if (Commands == nullptr) return;
  TVolume* Volume = Commands->Volume;
  uint32_t Value = 0;
  const int32_t Sector = EditorSector(Main);
  if (Sector != -1) {
    const int32_t Cluster = Volume->PosToCluster({uint32_t(Sector), 0});
    // The prompt starts at the cluster under the cursor, or at 0 when there is no sector or it
    // belongs to no cluster.
    if (Cluster != -1) Value = uint32_t(Cluster);
  }
  if (!AskValue(MsgClusterTitle, MsgClusterPrompt, uint32_t(Volume->LastCluster()), Value)) return;
  Commands->GotoCluster(int32_t(Value));
  // A view kind of vkNone means there is nothing to show, so the present editor stays.
  if (Main.PendingRef.ViewKind != vkNone) ShowObject(Main, TShowMode::EditorCurrent);
}

void AskGotoVolumeSector(TMainWindow& Main) {
  TVolumeCommands* Commands = Main.VolumeCommands;
  if (Commands == nullptr) return;
  uint32_t First = 0, Count = 0;
  Commands->Volume->GetExtent(First, Count);
  // Keeps Count - 1 below from wrapping to a huge limit.
  if (Count == 0) return;
  const int32_t Sector = EditorSector(Main);
  uint32_t Value = 0;
  // Turns a disk sector into one counted from the volume's start: with First 63, sector 163 gives
  // 100. A sector before the volume leaves 0, and one past its end is cut to the last.
  if (Sector != -1 && uint32_t(Sector) >= First) Value = uint32_t(Sector) - First;
  if (Value > Count - 1) Value = Count - 1;
  if (!AskValue(MsgVolumeSectorTitle, MsgVolumeSectorPrompt, Count - 1, Value)) return;
  // Has to precede the unit count and the position, which are read from and written to the
  // reference it selects.
  Commands->SelectBootSector();
  const uint32_t Units = ObjectUnitCount(Main.PendingRef);
  Main.PendingRef.UnitPos = Units > 0 && Value > Units - 1 ? Units - 1 : Value;
  Main.PendingRef.ViewKind = LastHexTextKind;
  ShowObject(Main, TShowMode::EditorCurrent);
}

void AskPhysicalSectors(TMainWindow& Main) {
  if (Main.Disk == nullptr) return;
  TDisk& Disk = *Main.Disk;
  if (Disk.Geometry.TotalSectors == 0) return;
  uint32_t First = 0, Last = Disk.Geometry.TotalSectors - 1;
  const int32_t Sector = EditorSector(Main);
  uint32_t Focus = Sector != -1 ? uint32_t(Sector) : 0;
  if (!RunOpenSectorsDialog(Disk, First, Last, Focus)) return;
  // The ends may come back in either order: 200 and 100 become 100 to 200, which makes 101 units
  // below. Without the swap the unsigned subtraction would wrap.
  if (Last < First) {
    const uint32_t Swap = First;
    First = Last;
    Last = Swap;
  }
  TObjectRef& Ref = ResetObjectRef(Main.PendingRef, &Disk);
  Ref.Range.FirstUnit = First;
  Ref.Range.UnitCount = Last - First + 1;
  Ref.Range.DiskSectors = Ref.Range.UnitCount;
  // Unit positions count from the start of the range: in 100 to 200, focus 150 gives unit 50,
  // while focus 5 lies outside and gives the last unit, 100.
  Ref.UnitPos = Focus >= First && Focus <= Last ? Focus - First : Last - First;
  Ref.ViewKind = LastHexTextKind;
  ShowObject(Main, TShowMode::EditorCurrent);
}

void OpenFilesWindow(TMainWindow& Main) {
  if (Main.VolumeCommands == nullptr) return;
  if (Main.EditorWindow != nullptr && !Main.EditorWindow->Valid(cmdLeaveObject)) return;
  if (Main.FilesWindow != nullptr) {
    Main.FilesWindow->Select();
    return;
  }
  // Over the top half of the panes; the main window lays it out as pane 1.
  TCellRect Bounds = Main.PaneArea();
  // Halves the height from the top edge, rounding down: rows 1 to 24 give a bottom of 12.
  Bounds.B.Y = Bounds.A.Y + (Bounds.B.Y - Bounds.A.Y) / 2;
  TWindow* Window = Main.VolumeCommands->GetFilesWindow(Bounds);
  if (Window != nullptr) {
    // The history is dropped only once a window has been obtained, so a failed request leaves it
    // alone.
    Main.DropHistory();
    // Every volume kind's files window is a TFilesWindow.
    static_cast<TFilesWindow*>(Window)->Setup();
    Main.SetFilesPane(Window);
  }
  Main.UpdateCommands();
}

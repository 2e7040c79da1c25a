// The editor window's keys and command table.
#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/editor_window.h"
#include "editor/goto_offset_dialog.h"
#include "editor/object_editor.h"
#include "editor/sector_view.h"
#include "editor/text_encoding.h"
#include "editor/volume_link.h"
#include "editor/write_object.h"
#include "editor/write_sectors.h"
#include "fs/volume.h"
#include "partitions/partition_tests.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "ui/menu.h"

// Any BootKind other than 0 and 1 counts as NTFS, so callers with an unknown kind must decide
// beforehand whether they want that.
uint8_t BootViewKindAt(int32_t BootKind, uint32_t Sector, uint32_t SectorsPerTrack) {
  uint8_t Kind = BootKind == 0 ? vkFatBoot : BootKind == 1 ? vkFat32Boot : vkNtfsBoot;
  // Without a track length the remainders below would divide by zero, so the main template is
  // used.
  if (SectorsPerTrack == 0) return Kind;
  // The copies of the FAT32 boot sector lie at sector 6, the NTFS one at the end of a track.
  if (Kind == vkFat32Boot && Sector % SectorsPerTrack == 6) return vkFat32BootCopy;
  // With 63 sectors per track, sector 62 is a track's last: 63 % 63 is 0. For FAT32, sector 69
  // gives 69 % 63 = 6 and so the copy. The sum is 64 bits wide because sector FFFFFFFFh plus one
  // would wrap to 0 and pass as a track end.
  if (Kind == vkNtfsBoot && (uint64_t(Sector) + 1) % SectorsPerTrack == 0) return vkNtfsBootCopy;
  return Kind;
}

uint8_t TEditorWindow::BootViewKindHere() {
  // With no sector to examine, F7 falls back to the NTFS template.
  if (PhysSector == -1 || EditorDisk == nullptr) return vkNtfsBoot;
  const int32_t Kind = GetBootSectorKind(*EditorDisk, uint32_t(PhysSector));
  // An unrecognised sector is passed on as 2, so the user still gets a template; RunSearch instead
  // shows such a sector as hex or text.
  return BootViewKindAt(Kind == 0 || Kind == 1 ? Kind : 2, uint32_t(PhysSector), EditorDisk->Geometry.SectorsPerTrack);
}

void TEditorWindow::HandleEvent(TEventRecord& Event) {
  // The base class goes first, so the tests below act on what it left of the event.
  TWindow::HandleEvent(Event);
  if (Event.Kind == ekKeyDown && PaneView != nullptr) {
    const TKeyCode Key = Event.KeyCode();
    if (Key == kcCtrlUp || Key == kcCtrlDown) {
      TCellRect Bounds = PaneView->GetBounds();
      // Moving the top edge up makes the pane taller. In a client area of rows 1 to 23 the top may
      // lie from 3 to 23, as row 1 stays with the viewer and row 2 with the splitter.
      Bounds.A.Y += Key == kcCtrlUp ? -1 : 1;
      TCellRect Area;
      GetLayoutRect(-1, Area);
      // The pane keeps a row and leaves the viewer a row and the splitter its row.
      if (Bounds.A.Y < Bounds.B.Y && Bounds.A.Y > Area.A.Y + 1) {
        PaneView->Relocate(Bounds);
        // Fits the viewer and the splitter to the pane's new height.
        RelayoutChildren();
      }
      // The key is used up at the limits too, where the pane does not move.
      MarkHandled(Event);
    }
    return;
  }
  if (Event.Kind != ekCommand) return;
  // A false answer leaves the command unhandled for others.
  if (HandleCommand(Event.Message.Command, Event.Message.Info)) MarkHandled(Event);
}

bool TEditorWindow::HandleCommand(uint32_t Command, uintptr_t) {
  // What this build cannot do is disabled; its hot keys do nothing.
  if (EditorCommandNotBuilt(Command)) return true;
  switch (Command) {
    case cmdDiskDataChanged:
      if (Viewer != nullptr) Viewer->Refresh();
      if (PhysicalPane != nullptr) PhysicalPane->Refresh();
      return true;
    case cmdEncodingChanged:
      if (Viewer != nullptr) Viewer->Relayout();
      if (PhysicalPane != nullptr) PhysicalPane->Relayout();
      return true;
    case cmdTogglePane:
      if (PhysicalPane != nullptr) {
        HidePhysicalPane();
      } else {
        ShowPhysicalPane();
      }
      return true;
    case cmdEditMode:
      // The viewer can refuse the switch through Valid; otherwise the mode flips.
      if (Viewer != nullptr && Viewer->Valid(cmdEditMode)) Viewer->SetEditMode(Viewer->EditMode == 0);
      return true;
    case cmdGotoDirEntry:
    case cmdGotoFatEntry:
    case cmdGotoFileData: {
      if (Viewer == nullptr || VolumeLink == nullptr || PendingRef == nullptr) return true;
      const uint8_t Kind = Viewer->Ref.ViewKind;
      // The range test depends on the FAT table kinds being numbered consecutively.
      if (Kind >= vkFat12Table && Kind <= vkFat32Table) return true;
      VolumeLink->HandleObjectCommand(Command, Viewer->Ref);
      // A view kind other than vkNone shows that there is something to open. The command is
      // queued, not run here, because opening replaces this window while its own method is still
      // running.
      if (PendingRef->ViewKind != vkNone) PostEvent(ekCommand, cmdOpenPending, uintptr_t(PendingRef));
      return true;
    }
    case cmdGotoMapCluster: {
      // The map opens on the cluster under the cursor; a sector outside the clusters opens nothing.
      if (Viewer == nullptr || VolumeLink == nullptr || EditorVolume == nullptr || PhysSector == -1) return true;
      const int32_t Cluster = EditorVolume->PosToCluster({uint32_t(PhysSector), PhysOffset});
      if (Cluster != -1) PostEvent(ekCommand, cmdShowClusterInMap, uintptr_t(Cluster));
      return true;
    }
    case cmdSearchAgain: RunSearch(); return true;
    case cmdGotoOffset: {
      // A refused leave stops the command: the modified record is neither written nor lost.
      if (Viewer == nullptr || !Viewer->Valid(cmdLeaveObject)) return true;
      // The dialog starts from the cursor's position and changes these two; when it is cancelled
      // the viewer does not move.
      uint32_t Unit = Viewer->CurrentRecord(), Byte = Viewer->Ref.ByteOffset;
      if (!GotoOffsetDialog(this, Viewer->Ref, Unit, Byte)) return true;
      const int32_t Item = Viewer->ItemAtOffset(Unit, int32_t(Byte));
      // The remainder is the column within the line: item 35 at 16 per line lies in column 3.
      Viewer->SetPosition(Unit, Item, Item % Viewer->PerLine(), true);
      return true;
    }
    case cmdWriteToSectors:
      // A refused leave stops the fill: a modified record would later be written over it.
      if (EditorDisk != nullptr && (Viewer == nullptr || Viewer->Valid(cmdLeaveObject))) {
        WriteSectorsFrom(*EditorDisk, PhysSector);
      }
      return true;
    case cmdWriteObject:
      if (Viewer != nullptr && EditorDisk != nullptr && Viewer->Valid(cmdLeaveObject)) {
        WriteObjectTo(&Viewer->Ref, *EditorDisk, Viewer->BlockStart, Viewer->BlockEnd, PhysSector, OpenImagePath);
      }
      return true;
    case cmdSearchString:
      // A confirmed dialog has already set the search kind to skString, so Ctrl+G repeats this
      // search.
      if (RunSearchDialog()) RunSearch();
      return true;
    case cmdFindBootSignature:
    case cmdFindPartTable:
    case cmdFindBootSector:
    case cmdFindMftRecord:
    case cmdFindIndexRecord:
    case cmdFindFat16Table:
    case cmdFindFat32Table:
    case cmdFindFatDir:
      // The find commands must be numbered without gaps in the order of the sk constants: the
      // first gives 0 + 2, skBootSignature, and the last 7 + 2, skFatDir. The kind is stored
      // before the search runs, so one that finds nothing can be repeated too.
      CurrentSearchKind = int32_t(Command - cmdFindBootSignature) + skBootSignature;
      RunSearch();
      return true;
    case cmdViewHex: SetViewKind(vkHex); return true;
    case cmdViewText: SetViewKind(vkText); return true;
    case cmdViewPartTable: SetViewKind(vkPartTable); return true;
    case cmdViewFatDir: SetViewKind(vkFatDir); return true;
    case cmdViewFatTable: SetViewKind(vkFat32Table); return true;
    case cmdViewNtfsIndex: SetViewKind(vkNtfsIndex); return true;
    case cmdViewMftRecord: SetViewKind(vkMftRecord); return true;
    case cmdViewBoot: SetViewKind(BootViewKindHere()); return true;
    case cmdToggleStatusLine:
      // The presence of the line is the state being toggled; the commands are updated afterwards
      // to match.
      InsertEditorStatusLine(InfoLine == nullptr);
      UpdateCommands();
      return true;
    case cmdChooseEncoding:
      if (Viewer != nullptr) ChooseTextEncoding(Viewer);
      return true;
    case cmdViewCaptionChanged: RedrawPart(wpBottom); return true;
    case cmdTitleChanged: RedrawPart(wpTitle); return true;
    case cmdViewerMoved: {
      TObjectEditor* From = Viewer;
      // The pane reports the position while it is the current view, otherwise the viewer does.
      if (PhysicalPane != nullptr && Current == PhysicalPane) From = PhysicalPane;
      if (From == nullptr) return true;
      const TObjectPos At = From->PhysSectorOf(From->CurrentRecord(), From->Ref.ByteOffset);
      // Sectors from 80000000h up are stored as negative numbers and cast back by the readers, so
      // test for -1 and not for below zero. The status line, the searches, the boot view and the
      // write commands work from this value.
      PhysSector = At.Number == NoPosition ? -1 : int32_t(At.Number);
      PhysOffset = At.Number == NoPosition ? 0 : At.Offset;
      if (InfoLine != nullptr) InfoLine->Redraw();
      return true;
    }
    default: return false;
  }
}

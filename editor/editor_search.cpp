// The editor window's searches: Ctrl+G repeats the last one; a special sector that was found
// opens in a new editor window, in the open volume's sector range when it lies inside it.
#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/editor_window.h"
#include "editor/object_editor.h"
#include "editor/object_pos.h"
#include "editor/pattern_search.h"
#include "editor/search_string_dialog.h"
#include "editor/sector_search.h"
#include "editor/sector_view.h"
#include "editor/viewer_factory.h"
#include "editor/volume_link.h"
#include "fs/volume.h"
#include "partitions/partition_tests.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgCompleted = 434;

// The end of a search as the user sees it: only a search that ran to the end says so.
void ReportSearchEnd(TSearchEnd End) {
  if (End == seCompleted) MessageBox(nullptr, Msg(MsgCompleted), nullptr, mbOk);
}

}  // namespace

// The pending reference for a found sector: the volume's range when the sector lies in an
// open volume of VolumeKind, else the whole disk; UnitPos the sector inside it.
static void PointPendingAt(TObjectRef& Pending, TDisk* Disk, TVolume* Volume, TVolumeLink* Link, int32_t VolumeKind,
                           uint32_t Sector) {
  FreeObjectRef(Pending);
  if (Volume != nullptr && Link != nullptr && Volume->Kind == VolumeKind) {
    uint32_t First = 0, Count = 0;
    Volume->GetExtent(First, Count);
    if (Sector >= First && Sector - First < Count) Link->SelectBootSector();
  }
  if (Pending.ViewKind == vkNone || Pending.Kind != okSectors || Pending.Range.BaseSector > Sector) {
    FreeObjectRef(Pending);
    ResetObjectRef(Pending, Disk);
  }
  Pending.UnitPos = Sector - Pending.Range.BaseSector;
}

// Opens the pending reference in view Kind, or as hex and text where this build has no such
// view, so that a found sector is always shown.
static void OpenFound(TObjectRef* Pending, uint8_t Kind) {
  Pending->ViewKind = ViewKindBuilt(Kind) ? Kind : LastHexTextKind;
  PostEvent(ekCommand, cmdOpenPending, uintptr_t(Pending));
}

// The string search in View from the byte after its cursor; a hit moves the cursor onto it.
static TSearchEnd SearchInView(TObjectEditor& View) {
  TObjectRef& Ref = View.Ref;
  if (Ref.Disk == nullptr) return seNoMemory;
  TObjectPos Cursor{};
  ObjectPosToSectorPos(Ref, View.CurrentRecord(), Ref.ByteOffset, Cursor);
  if (Cursor.Number == NoPosition) return seNoMemory;
  TObjectPos Hit{};
  const TSearchEnd End =
      SearchObjectBytes(Ref, SearchParams, PositionAfter(Cursor, Ref.Disk->Geometry.BytesPerSector), Hit);
  if (End != seFound) return End;
  uint32_t Unit = 0, Byte = 0;
  SectorPosToObjectPos(Ref, Hit, Unit, Byte);
  const int32_t Item = View.ItemAtOffset(Unit, int32_t(Byte));
  View.SetPosition(Unit, Item, Item % View.PerLine(), true);
  return End;
}

bool TEditorWindow::RunSearchDialog() {
  TObjectEditor* View = PhysicalPane != nullptr && Current == PhysicalPane ? PhysicalPane : Viewer;
  if (View == nullptr || View->Ref.Disk == nullptr) return false;
  if (!SearchStringDialog(this, kMaxPatternLength, View->Ref.Disk->Geometry.BytesPerSector, SearchParams)) return false;
  CurrentSearchKind = skString;
  return true;
}

void TEditorWindow::RunSearch() {
  if (CurrentSearchKind == skString) {
    TObjectEditor* View = PhysicalPane != nullptr && Current == PhysicalPane ? PhysicalPane : Viewer;
    if (View != nullptr) ReportSearchEnd(SearchInView(*View));
    return;
  }
  if (EditorDisk == nullptr || PendingRef == nullptr) return;
  const uint32_t Start = PhysSector == -1 ? 0 : uint32_t(PhysSector);
  TSearchEnd End = seCompleted;
  TObjectRef& Pending = *PendingRef;
  switch (CurrentSearchKind) {
    case skBootSignature:
    case skPartTable:
    case skBootSector: {
      const int64_t Found = FindNextBootSector(CurrentSearchKind, *EditorDisk, Start, End);
      if (Found < 0) break;
      const uint32_t Sector = uint32_t(Found);
      uint8_t Kind = LastHexTextKind;
      if (CurrentSearchKind == skPartTable) {
        Kind = vkPartTable;
      } else if (CurrentSearchKind == skBootSector) {
        const int32_t BootKind = GetBootSectorKind(*EditorDisk, Sector);
        if (BootKind >= 0 && BootKind <= 2)
          Kind = BootViewKindAt(BootKind, Sector, EditorDisk->Geometry.SectorsPerTrack);
      }
      FreeObjectRef(Pending);
      ResetObjectRef(Pending, EditorDisk).UnitPos = Sector;
      OpenFound(PendingRef, Kind);
      return;
    }
    case skMftRecord:
    case skIndexRecord: {
      const int64_t Found = FindNextRecordSector(CurrentSearchKind == skIndexRecord, *EditorDisk, Start, End);
      if (Found < 0) break;
      PointPendingAt(Pending, EditorDisk, EditorVolume, VolumeLink, volNtfs, uint32_t(Found));
      OpenFound(PendingRef, CurrentSearchKind == skIndexRecord ? vkNtfsIndex : vkMftRecord);
      return;
    }
    case skFat16Table:
    case skFat32Table:
    case skFatDir: {
      uint32_t InFat = 0;
      const int64_t Found = FindNextFatSector(CurrentSearchKind, *EditorDisk, Start, InFat, End);
      if (Found < 0) break;
      const uint32_t Sector = uint32_t(Found);
      const uint8_t Kind = CurrentSearchKind == skFatDir       ? vkFatDir
                           : CurrentSearchKind == skFat16Table ? vkFat16Table
                                                               : vkFat32Table;
      if (Kind == vkFatDir || !ViewKindBuilt(Kind)) {
        PointPendingAt(Pending, EditorDisk, EditorVolume, VolumeLink, volFat, Sector);
        OpenFound(PendingRef, Kind);
        return;
      }
      // The table view counts from the start of the FAT the sector belongs to; the search
      // never reports a position past the sector, so that start is a disk sector.
      PointPendingAt(Pending, EditorDisk, EditorVolume, VolumeLink, volFat, Sector - InFat);
      TSectorRangePart& Range = Pending.Range;
      const uint32_t Shift = Pending.UnitPos;
      Range.BaseSector += Shift;
      Range.UnitCount = Range.UnitCount > Shift ? Range.UnitCount - Shift : 0;
      Range.DiskSectors = Range.DiskSectors > Shift ? Range.DiskSectors - Shift : 0;
      Pending.UnitPos = InFat;
      OpenFound(PendingRef, Kind);
      return;
    }
    default: return;
  }
  ReportSearchEnd(End);
}

/*
 * Shows the partition rows as a list and turns a focused row into a sector range and an editor
 * reference. A focus move runs FocusChanged, which takes the row's length from RowRangeLength,
 * passes it to FillRowReference in full mode and sends the finished reference out as a command
 * before the base class handles the move. The rows and items live in the shared TPartitionInfo, so
 * FocusedItem is an index that holds only until they are rebuilt.
 */
#include "app/dialogs/partition_list_view.h"

#include <cstring>
#include <initializer_list>

#include "editor/editor_commands.h"
#include "editor/object_ref.h"
#include "editor/viewer_factory.h"
#include "partitions/partition_row_colours.h"
#include "partitions/partition_row_text.h"
#include "ui/dispatch.h"
#include "ui/view_commands.h"

namespace {

constexpr uint32_t kFat32CopyOffset = 6;  // the FAT32 boot sector's copy
constexpr uint32_t kCdDescriptorOffset = 16;

// The sector of an NTFS item's boot-sector copy: its last sector.
uint32_t NtfsCopySector(const TPartitionItem& X, uint32_t Length) {
  // The first non-zero size wins: Length 1000 from Start 2048 gives 3047. With no size known the
  // start itself is returned.
  for (uint32_t Count : {Length, X.VolumeSize, X.SectorCount})
    if (Count != 0) return X.Start + Count - 1;
  return X.Start;
}

}  // namespace

uint32_t RowRangeLength(const TPartitionInfo& Info, int32_t Row) {
  if (Row < 0 || Row >= Info.RowCount) return 0;
  const TPartitionRow& R = Info.Rows[Row];
  if (R.Item == 0) return Info.Items[0].SectorCount;
  return PartitionItemVolumeSize(Info.Items[R.Item], R.RowType);
}

uint8_t FillRowReference(const TPartitionInfo& Info, int32_t Row, uint32_t Length, TObjectRef& Ref) {
  if (Row < 0 || Row >= Info.RowCount) return 0;
  const TPartitionRow& R = Info.Rows[Row];
  const TPartitionItem& X = Info.Items[R.Item];
  TDisk* Disk = Info.Disk;
  const uint32_t DiskSectors = Disk->Geometry.TotalSectors;
  InitDiskRangeRef(Ref, Disk);
  uint8_t Kind = 0;
  uint32_t S = X.Start;
  if (R.RowType == rtEntry && R.Item != 0 && X.TableItem >= 0 && Info.Items[X.TableItem].Start < DiskSectors) {
    // The entry is shown in the table that holds it.
    Ref.UnitPos = Info.Items[X.TableItem].Start;
    Ref.EntryIndex = X.Slot;
    Ref.ViewKind = vkPartTable;
    return vkPartTable;
  }
  if (X.Kind == pkTableHolder && X.Start < DiskSectors) {
    Ref.UnitPos = X.Start;
    if (R.Item == 0) Ref.Range.DiskSectors = X.SectorCount;
    Ref.ViewKind = vkPartTable;
    return vkPartTable;
  }
  if (X.Kind == pkExtended) Kind = vkPartTable;
  else if (X.Class == pcFat) Kind = vkFatBoot;
  else if (X.Class == pcFat32) Kind = vkFat32Boot;
  else if (X.Class == pcNtfs) Kind = vkNtfsBoot;
  else Kind = LastHexTextKind;
  if (X.Kind == pkCdTrack) S = X.Start + kCdDescriptorOffset;
  // A plain item row falls back on the copy when the boot sector was not found but the copy was;
  // the test below then treats it like a copy row.
  const bool CopyOnly = R.RowType == rtItem && X.Kind != pkExtended && X.BootState != bsFound && X.CopyState == bsFound;
  if (R.RowType == rtBootCopy || CopyOnly) {
    if (X.Class == pcNtfs) S = NtfsCopySector(X, Length), Kind = vkNtfsBootCopy;
    if (X.Class == pcFat32) S = X.Start + kFat32CopyOffset, Kind = vkFat32BootCopy;
  }
  // Without a length UnitPos is an absolute sector and must lie on the disk. Otherwise the range
  // is narrowed to the item and UnitPos counts from its start: an NTFS copy at 3047 in an item at
  // 2048 becomes unit 999.
  if (Length == 0) {
    if (S >= DiskSectors) return 0;
    Ref.UnitPos = S;
  } else {
    Ref.Range.FirstUnit = X.Start;
    Ref.Range.UnitCount = Length;
    Ref.Range.DiskSectors = Length;
    Ref.UnitPos = S - X.Start;
  }
  Ref.ViewKind = Kind;
  return Kind;
}

bool TPartitionListView::Init(const TCellRect& Bounds, TPartitionInfo* Shown, bool Full, TObjectRef* Pending) {
  if (!TListView::InitSingleColumn(Bounds, hbVertical)) return false;
  Info = Shown;
  FullMode = Full;
  PendingRef = Pending;
  return true;
}

void TPartitionListView::GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) {
  Text[0] = 0;
  if (Info == nullptr || Index < 0 || Index >= Info->RowCount || MaxLength <= 0) return;
  char Row[kPartitionRowColumns + 1];
  FormatPartitionRow(*Info, Info->Rows, Info->RowCount, Index, Row);
  // Column 0 of the row is its leading blank, which the list draws itself.
  std::strncpy(Text, Row + 1, size_t(MaxLength));
  // strncpy leaves the text unterminated when the row is longer, so Text must have room for
  // MaxLength + 1 characters.
  Text[MaxLength] = 0;
}

bool TPartitionListView::GetItemAttrs(int32_t Index, uint8_t* Attrs, int32_t Length) {
  if (Info == nullptr || Index < 0 || Index >= Info->RowCount) return false;
  uint8_t Colours[kPartitionRowColumns];
  GetPartitionRowColours(*Info, Info->Rows, Info->RowCount, Index, Colours);
  // Cell 0 of the list item is the row's column 0, its leading blank.
  for (int32_t i = 0; i < Length && i < kPartitionRowColumns; i++) {
    // Attrs comes in filled with the list's attributes, and a column marked kListOwnColour leaves
    // its cell as it was.
    if (Colours[i] != kListOwnColour) Attrs[i] = ListTextColour(Attrs[i], Colours[i]);
  }
  return true;
}

uint8_t TPartitionListView::FocusedRowType() const {
  return Info != nullptr && Focused >= 0 && Focused < Info->RowCount ? Info->Rows[Focused].RowType : rtItem;
}

void TPartitionListView::FocusChanged() {
  // Cleared first so that an empty list or a focus of -1 leaves no stale item for the dialog to
  // index with.
  FocusedItem = -1;
  FocusedLength = 0;
  if (Info != nullptr && Focused >= 0 && Focused < Info->RowCount) {
    FocusedItem = Info->Rows[Focused].Item;
    FocusedLength = RowRangeLength(*Info, Focused);
    if (FullMode && PendingRef != nullptr) {
      TObjectRef Ref;
      uint8_t Kind = FillRowReference(*Info, Focused, FocusedLength, Ref);
      // A structure view this build lacks shows the sectors instead.
      if (Kind != 0 && !ViewKindBuilt(Kind)) Ref.ViewKind = Kind = LastHexTextKind;
      if (Kind != 0) {
        *PendingRef = Ref;
        // PendingRef is filled before the command goes out, since the message carries just its
        // address.
        DeliverMessage(nullptr, ekCommand, cmdOpenPending, uintptr_t(PendingRef));
      }
    }
  }
  TListView::FocusChanged();
}

bool TPartitionListView::ItemDoubleClick(bool) {
  if (Owner != nullptr) DeliverMessage(Owner, ekCommand, cmdPressDefault, 0);
  return true;
}

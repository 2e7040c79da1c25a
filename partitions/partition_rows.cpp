/*
 * Turns the items into display rows by walking them in tree order and skipping those the level and
 * flags hide. Each listed item gives one row, or several in detailed mode. Volumes the user opened
 * are placed as items before the walk, so that it can list them.
 */
#include "partitions/partition_rows.h"

#include "partitions/partition_search.h"

namespace {

bool AddRow(TPartitionInfo& Info, uint8_t RowType, int32_t Item) {
  if (Info.RowCount >= kMaxPartitionRows) return false;
  // An item index fits the one-byte field because there are at most 128 items.
  Info.Rows[Info.RowCount++] = {RowType, RowIndent(Info, Info.Items[Item]), uint8_t(Item)};
  return true;
}

// The detailed rows of one item: its entry, its boot sector, its boot-sector copy.
void AddDetailedRows(TPartitionInfo& Info, int32_t Index) {
  const TPartitionItem& X = Info.Items[Index];
  if (X.TableItem != -1 && !AddRow(Info, rtEntry, Index)) return;
  if (X.Kind == pkFound && X.BootState == bsMismatch && X.CopyState == bsMismatch && X.Parameters == nullptr) return;
  const bool Gap = X.Kind == pkUnallocated || X.Kind == pkSurplus;
  // An item starting beyond the disk has no boot sector to show; gaps get a plain item row
  // instead.
  if (X.Start < Info.Items[0].SectorCount && !AddRow(Info, Gap ? rtItem : rtBoot, Index)) return;
  const bool Volume = X.Kind == pkPrimary || X.Kind == pkLogical || X.Kind == pkFound;
  const bool CopyClass = X.Class == pcFat32 || (X.Class == pcNtfs && (X.VolumeSize != 0 || X.SectorCount != 0));
  if (Volume && X.CopyState == bsFound && CopyClass) AddRow(Info, rtBootCopy, Index);
}

}  // namespace

int32_t RowIndent(const TPartitionInfo& Info, const TPartitionItem& Item) {
  // With tables hidden the link row at level 2 is missing, so its level 3 items move up to 2.
  if (Item.Level == 3 && !Info.ShowTables && (Item.Kind == pkLogical || Item.Kind == pkUnallocated)) return 2;
  return Item.Level;
}

bool IsItemListed(const TPartitionInfo& Info, int32_t Item, int32_t Position) {
  const TPartitionItem& X = Info.Items[Item];
  if (Item == Info.FocusItem || Position == 0 || X.Kind == pkCdTrack || X.Kind == pkUnallocated || X.Kind == pkSurplus)
    return true;
  if (X.Kind == pkTableHolder && !Info.ShowTables) return false;
  // Found volumes pass from level 2 on; below that only the kinds named next do.
  if (Info.RequestedLevel > 1) return true;
  return X.Kind == pkPrimary || X.Kind == pkExtended || X.Kind == pkLogical ||
         (X.Kind == pkTableHolder && X.Parent != -1);
}

void BuildPartitionRows(TPartitionInfo& Info) {
  // Setting FocusItem below closes this branch, so a later rebuild does not place the volumes
  // again.
  if (Info.OpenedCount > 0 && Info.FocusItem == -1 && Info.FocusOpenedVolume >= 0) {
    for (int32_t k = 0; k < Info.OpenedCount; k++) {
      const TOpenedVolume& V = Info.OpenedVolumes[k];
      const int32_t Item =
          AddFoundItem(Info, pkFound, V.FsKind, V.BootSeen, V.CopySeen, V.Start, V.Count, V.Parameters);
      if (Item < 0) break;
      if (k == Info.FocusOpenedVolume) Info.FocusItem = Item;
    }
  }
  Info.RowCount = 0;
  for (int32_t p = 0; p < Info.ItemCount; p++) {
    const int32_t Index = Info.Order[p];
    if (!IsItemListed(Info, Index, p)) continue;
    if (Info.DetailedRows == 0) {
      if (!AddRow(Info, rtItem, Index)) return;
    } else {
      AddDetailedRows(Info, Index);
      // AddDetailedRows reports no failure, so the full list is detected here.
      if (Info.RowCount >= kMaxPartitionRows) return;
    }
  }
}

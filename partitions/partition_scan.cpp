/*
 * Rebuilds a disk's partition items from its tables and looks items up by sector. ScanPartitions
 * notes the write count before it reads anything; the lookups scan again once the disk was
 * written, so an item index kept across a write may be stale. A scan also settles how deep the
 * boot-sector search goes, and RefreshPartitionRows then runs that search and builds the rows, so
 * it relies on an earlier scan.
 */
#include "partitions/partition_scan.h"

#include "disk/sector_io.h"
#include "partitions/partition_gaps.h"
#include "partitions/partition_rows.h"
#include "partitions/partition_search.h"
#include "partitions/partition_walk.h"
#include "platform/text/messages.h"

namespace {

void RescanWhenWritten(TPartitionInfo& Info) {
  if (WrittenSinceScan(Info)) ScanPartitions(Info);
}

void ScanOptical(TPartitionInfo& Info) {
  if (Info.Source == slSavedTables) {
    Info.RequestedLevel = 0;
    return;
  }
  if (Info.RequestedLevel == -1) Info.RequestedLevel = 1;
  Info.Source = slTablesOnly;
  Info.Disk->Reports->Progress(Msg(121), nullptr);
  ScanCdTracks(Info);
  Info.Disk->Reports->Progress(nullptr, nullptr);
}

}  // namespace

void EnsurePartitionScan(TPartitionInfo& Info) {
  if (!Info.Scanned || WrittenSinceScan(Info)) ScanPartitions(Info);
}

void ScanPartitions(TPartitionInfo& Info) {
  TDisk& Disk = *Info.Disk;
  Info.ScannedWrites = Disk.WriteCount;
  Info.FocusItem = -1;
  Info.MainExtended = -1;
  Info.RowCount = 0;
  for (int32_t i = 0; i < Info.OpenedCount; i++) {
    Info.OpenedVolumes[i].BootSeen = 0;
    Info.OpenedVolumes[i].CopySeen = 0;
  }
  if (DiskMediaClass(Disk) == mcOptical) {
    ScanOptical(Info);
    return;
  }
  Info.ItemCount = 0;
  Info.Scanned = 1;
  if (Info.Source != slSavedTables) Info.Source = slTablesOnly;
  TPartitionItem& Item0 = Info.Items[InsertPartitionItem(Info, 0)];
  Item0.Kind = Info.PartitionState == psPresent ? pkTableHolder : pkDisk;
  Item0.Parent = -1;
  Item0.TableItem = -1;
  Item0.Slot = -1;
  Item0.SectorCount = Disk.Geometry.TotalSectors;
  InitTableFields(Item0, tsNotRead);
  bool Gaps = false;
  if (Info.PartitionState != psNone) {
    Info.Disk->Reports->Progress(Msg(121), nullptr);
    WalkPartitionTables(Info);
    Info.Disk->Reports->Progress(nullptr, nullptr);
    Gaps = AnalysePartitionGaps(Info);
  }
  // A level chosen earlier stays. Otherwise gaps ask for the deep search; without a table the gap
  // analysis is skipped and the boot sectors are enough.
  if (Info.Source == slSavedTables) Info.RequestedLevel = 0;
  else if (Info.RequestedLevel == -1) Info.RequestedLevel = Gaps ? slDeepSearch : slBootSectors;
}

void RefreshPartitionRows(TPartitionInfo& Info) {
  if (Info.Source < Info.RequestedLevel || Info.Source == slSavedTables) SearchBootSectors(Info, Info.RequestedLevel);
  BuildPartitionRows(Info);
}

int32_t FindVolumeAtSector(TPartitionInfo& Info, uint32_t Sector) {
  RescanWhenWritten(Info);
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    // The subtraction cannot overflow as Start + SectorCount could: for 32067 sectors from 63,
    // sector 32129 gives 32066 and is inside, 32130 gives 32067 and is not.
    if ((X.Kind == pkPrimary || X.Kind == pkLogical) && X.Start <= Sector && Sector - X.Start < X.SectorCount) return i;
  }
  return -1;
}

int32_t FindItemAtSector(TPartitionInfo& Info, uint32_t Sector) {
  RescanWhenWritten(Info);
  int32_t Last = -1;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    if (X.Start != Sector) continue;
    // Item 0 has no parent either, but it is no found item and serves only as the fallback.
    if ((X.Parent == -1 && i != 0) || X.Kind == pkUnallocated || X.Kind == pkSurplus) return i;
    Last = i;
  }
  return Last;
}

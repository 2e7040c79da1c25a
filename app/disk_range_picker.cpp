/*
 * Hooks the partition list into RangePicker, choosing at each call between the main window's
 * partition record and a temporary one.
 */
#include "app/disk_range_picker.h"

#include "app/dialogs/partitions_dialog.h"
#include "app/main_window.h"
#include "editor/range_pick.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "ui/desktop.h"

namespace {

bool PickFromPartitionList(TDisk& Disk, uint32_t& First, uint32_t& Last) {
  auto* Main = static_cast<TMainWindow*>(MainViewRef);
  if (Main != nullptr && Main->Disk == &Disk && Main->Partitions != nullptr)
    return PickPartitionRange(Main->Partitions, First, Last);
  // This record is owned here and freed whatever the pick's result, while the main window's record
  // above is left alone.
  TPartitionInfo* Info = AllocPartitionInfo(Disk, psUnknown);
  if (Info == nullptr) return false;
  DetectMbrGeometry(*Info);
  const bool Picked = PickPartitionRange(Info, First, Last);
  FreePartitionInfo(Info);
  return Picked;
}

}  // namespace

void InstallDiskRangePicker() { RangePicker = PickFromPartitionList; }

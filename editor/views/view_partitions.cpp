/*
 * Hands the structure views a partition record that matches their disk: the lookup only checks it
 * and never scans, while the refresh has it scanned when needed.
 */
#include "editor/views/view_partitions.h"

#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"

TPartitionInfo* CurrentPartitions(TPartitionInfo* Info, const TDisk* Disk) {
  if (Info == nullptr || Disk == nullptr || Info->Disk != Disk || !Info->Scanned || WrittenSinceScan(*Info)) {
    return nullptr;
  }
  return Info;
}

void RefreshPartitions(TPartitionInfo* Info, const TDisk* Disk) {
  if (Info != nullptr && Disk != nullptr && Info->Disk == Disk) EnsurePartitionScan(*Info);
}

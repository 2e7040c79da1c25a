/*
 * Keeps one installed TPartitionLinks pointer and falls back to a default object, so callers get a
 * working object even when nothing is installed. The base class itself looks up saved tables and
 * disposes of the scan states.
 */
#include "partitions/partition_links.h"

#include "partitions/saved_tables.h"
#include "partitions/scan/fat_scan.h"
#include "partitions/scan/ntfs_scan_device.h"

namespace {

TPartitionLinks NoLinks;
TPartitionLinks* Installed = nullptr;

}  // namespace

TPartitionLinks& PartitionLinks() { return Installed != nullptr ? *Installed : NoLinks; }

TPartitionLinks* SetPartitionLinks(TPartitionLinks* Links) {
  TPartitionLinks* Previous = Installed;
  // Only the pointer is kept, so Links has to outlive its installation.
  Installed = Links;
  return Previous;
}

bool TPartitionLinks::ReadSavedTable(const TPartitionInfo& Info, uint32_t Sector, uint8_t* Entries) {
  return FindSavedTable(Info, Sector, Entries);
}

void TPartitionLinks::FreeScanStates(TPartitionInfo& Info) {
  DisposeFatScanState(Info.FatScan);
  DisposeNtfsScanState(Info.NtfsScan);
  Info.NtfsScan = nullptr;
  Info.FatScan = nullptr;
}

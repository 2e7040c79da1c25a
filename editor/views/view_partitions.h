// The partition engine's record as the structure views consult it: items of the viewer's own
// disk, scanned since the disk was last written, or none.
#pragma once

struct TDisk;
struct TPartitionInfo;

// Info when it describes Disk as it is now; nullptr otherwise (another disk, never scanned, or
// written since), so that no mark comes from items that may be stale.
TPartitionInfo* CurrentPartitions(TPartitionInfo* Info, const TDisk* Disk);
// Scans Info when it belongs to Disk and was never scanned or Disk was written since.
void RefreshPartitions(TPartitionInfo* Info, const TDisk* Disk);

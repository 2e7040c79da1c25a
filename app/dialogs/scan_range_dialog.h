// The "Set sectors range to scan" dialog: the first and last device sector of a volume scan,
// typed, moved with a scroll bar each in coarse steps over the whole device, or taken from a
// partition picked in the Partitions dialog.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

class TView;

// The scroll unit for a device of Total sectors (sectors a scroll step moves) and the bars'
// range. A device of one sector still gets a unit of 1.
struct TScanRangeScale {
  uint32_t Unit;
  int32_t Range;
};
TScanRangeScale ScanRangeScale(uint32_t Total);

// Runs the dialog over Info's disk with First..Last proposed; true on Scan, with the range
// written back (a first sector past the disk becomes 0, a last one past it or below the
// first the disk's last sector).
bool ExecScanRangeDialog(TView* Owner, TPartitionInfo* Info, uint32_t& First, uint32_t& Last);

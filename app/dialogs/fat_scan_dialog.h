// The "Scan for FAT volumes" window of a disk: the candidates found so far, the scan range and
// the progress, with buttons to open a volume, start or stop the scan, change the range and
// close. The scan advances only while the window runs it, one step each time the program is
// idle. The window belongs to the disk's scan state and is kept, with its results, between
// uses.
#pragma once

#include <cstdint>

#include "editor/range_pick.h"  // cmdChooseRange
#include "partitions/partition_info.h"

// Commands of the window.
constexpr uint32_t cmdScanStartStop = 0x5000;
constexpr uint32_t cmdScanOpenVolume = 0x5004;

// The scan of Info's disk: with First other than -1 the range First..Last is set and the scan
// started; with -1 and no range yet, the range dialog asks for one (Cancel: false). Then the
// window runs; true when the user chose a candidate to open (its index in the state's
// Selected).
bool RunFatVolumeScan(TPartitionInfo& Info, int64_t First, int64_t Last);
// One step of the scan window that is running, if any (from the idle hook).
void IdleFatScanStep();

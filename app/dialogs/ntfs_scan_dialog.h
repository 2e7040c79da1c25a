// The "Scan for NTFS volumes" window of a disk: the volumes proposed so far and the MFT
// fragments they are made of, the scan range and the progress, with buttons to open a volume,
// save and load the scan's log, start or stop the scan, change the range and close. The scan
// advances only while the window runs it, one block each time the program is idle. The window
// belongs to the disk's scan state and is kept, with its results, between uses.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Commands of the window (the FAT scan window shares the first three).
constexpr uint32_t cmdScanSaveLog = 0x5005;
constexpr uint32_t cmdScanLoadLog = 0x5006;
constexpr uint32_t cmdFragmentToggled = 0x5007;

// Run states of the window.
constexpr int32_t ssStopped = 0;
constexpr int32_t ssPaused = 1;  // a sub-dialog of the window runs
constexpr int32_t ssRunning = 2;

// Prepares the scan of Info's disk and its window: with First other than -1 the range
// First..Last is set (with AddStart, First becomes a candidate start first) and the scan
// started; with -1 a scan that has a range keeps its state, else the range dialog asks for one
// (Cancel: false). False also when memory runs out.
bool OpenNtfsVolumeScan(TPartitionInfo& Info, int64_t First, int64_t Last, bool AddStart);
// OpenNtfsVolumeScan, then the window runs; true when the user chose a candidate to open (its
// index in the state's Selected).
bool RunNtfsVolumeScan(TPartitionInfo& Info, int64_t First, int64_t Last, bool AddStart);
// One step of the scan window that is running, if any (from the idle hook).
void IdleNtfsScanStep();

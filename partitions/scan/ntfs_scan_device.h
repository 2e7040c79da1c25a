// The NTFS scan of a device as its window sees it: the state kept with the device's partition
// information (so that closing the window keeps what was found), the window's block buffer
// size, the progress and INDX counts it shows, and the candidates the user adds by start sector.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"
#include "partitions/scan/ntfs_scan.h"

// What the scan asks of the window that shows it (the window belongs to the application).
class TNtfsScanWindow {
 public:
  virtual ~TNtfsScanWindow() = default;
  // The state is freed: the window goes with it.
  virtual void Dispose() = 0;
};

// Makes the scan state of the disk of Info (kept in Info.NtfsScan); false when memory runs out.
bool EnsureNtfsScanState(TPartitionInfo& Info);
// Disposes the window, frees the tables and the record; nullptr is ignored.
void DisposeNtfsScanState(TNtfsScanState* State);

// Sectors of the window's block buffer: 64 KiB rounded up to whole sectors.
uint32_t NtfsScanBufferSectors(uint32_t BytesPerSector);
// The sectors counted as scanned: the passes' positions visited, half a block each; the whole
// range once the scan is complete.
uint32_t CountNtfsScannedSectors(const TNtfsScanState& State);
// The INDX records met in the range: Groups distinct folders, Entries records of those folders.
void CountIndxFolders(const TNtfsScanState& State, uint32_t& Groups, uint32_t& Entries);
// Raises the candidate's size to cover every selected fragment's highest cluster.
void CandidateSizeFromFragments(TNtfsCandidate& Candidate, const TFragmentTable& Table);
// A candidate known by its start sector only: the existing one with that start, or a new one
// in the first start-only slot or at the end. With Evaluate, an unvoted start is evaluated
// first. The candidate's index; -1 when the list is full and none has that start.
int32_t AddStartCandidate(TNtfsScanState& State, uint32_t Start, bool Evaluate);

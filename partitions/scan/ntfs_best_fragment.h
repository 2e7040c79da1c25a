// Which MFT fragment of a scan is the volume's $MFT, and the layout a candidate volume opens
// with.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"
#include "partitions/scan/ntfs_scan.h"

// The records of the selected fragments that lie where the runs of Record0's $MFT data (a
// FILE record of P's size, update sequence applied) put them for a volume at P's start.
int32_t ScoreMftRuns(const uint8_t* Record0, uint32_t Size, const TNtfsCandidate& P, const TFragmentTable& Table);
// The fragment holding MFT record 0 whose runs the other fragments agree with best (ties to the
// longer fragment); Second the best before it (a mirror), -1 none. -1 without one.
int32_t ChooseBestFragment(TNtfsScanState& State, const TNtfsCandidate& P, int32_t& Score, int32_t& Second);
// The layout of candidate Index: with a start and FILE record size, the $MFT and mirror clusters
// from the best fragments when they agree with enough of the records found; without, a layout
// the engine opens without an MFT.
void NtfsParamsFromCandidate(TNtfsScanState& State, int32_t Index, TNtfsBootParams& Params);

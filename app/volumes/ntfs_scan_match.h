// An NTFS volume given the MFT fragments a scan of its device found, so that its folder tree
// also holds the records outside what its $MFT maps.
#pragma once

#include "app/volumes/ntfs_volume.h"
#include "partitions/scan/ntfs_fragments.h"

struct TNtfsScanState;

// The volume's layout as the scan's matching operations take it: sizes in device sectors (the
// scan's unit), the size one sector short of the total as candidates give it.
TNtfsCandidate CandidateOfVolume(const TNtfsFs& Fs);

// Unselects the selected fragments of Table that fit P strictly and lie inside one run of the
// $MFT of Fs: their records are read through it anyway. Nothing without a $MFT $DATA.
void UnselectFragmentsInMft(TNtfsFs& Fs, const TNtfsCandidate& P, TFragmentTable& Table);

// The fragments of the device's scan (Scan nil: none) the volume reads besides its $MFT. From a
// scan, the scan's first candidate of the volume's sizes and start takes the volume's layout
// and becomes the chosen one, and the fragments are chosen afresh for it; otherwise the volume
// keeps the fragments it was given, less those its $MFT holds. A volume whose $MFT reads takes
// no copy of record 0 other than the one at its MFT cluster (the mirror's duplicates it). The scan's table must outlive
// the volume's use of them.
void MatchScanFragments(TNtfsVolume& Volume, TNtfsScanState* Scan, bool FromScan);

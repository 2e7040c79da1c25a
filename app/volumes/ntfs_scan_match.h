// An NTFS volume given the MFT fragments a scan of its device found, so that its folder tree
// also holds the records outside what its $MFT maps.
#pragma once

#include "app/volumes/ntfs_volume.h"
#include "partitions/scan/ntfs_fragments.h"

// The volume's layout as the scan's matching operations take it.
TNtfsCandidate CandidateOfVolume(const TNtfsFs& Fs);
// Selects the fragments that fit the volume (and unselects the rest) and hands them to it; the
// table must outlive the volume's use of them.
void MatchScanFragments(TNtfsVolume& Volume, TFragmentTable& Table);

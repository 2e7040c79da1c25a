// The rows of the NTFS scan's lists: candidates and MFT fragments.
#pragma once

#include <cstdint>

#include "partitions/scan/ntfs_fragments.h"

constexpr uint32_t NtfsCandidateRowSize = 64;
constexpr uint32_t NtfsFragmentRowSize = 256;

void FormatNtfsCandidateRow(const TNtfsCandidate& C, int32_t Index, uint32_t BytesPerSector, char* Text);
// A fragment row; a selected fragment's row begins with the check mark byte FBh.
void FormatNtfsFragmentRow(const TMftFragment& F, uint32_t BytesPerSector, char* Text);

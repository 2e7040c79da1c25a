// The progress texts of the NTFS scan's longer checks, shown while one runs.
#pragma once

#include <cstdint>

#include "disk/engine_reports.h"

// "Checking start sector value": folder Done of Count of fragment Index checked for a start.
void ReportStartCheck(TEngineReports& Reports, int32_t Index, uint32_t Done, uint32_t Count);
// "Checking folders": folder Done of Count of fragment Index voting again.
void ReportFolderCheck(TEngineReports& Reports, int32_t Index, uint32_t Done, uint32_t Count);
// Ends the progress shown while it lived, when any was.
class TProgressShown {
 public:
  explicit TProgressShown(TEngineReports* Shown) : Reports(Shown) {}
  TProgressShown(const TProgressShown&) = delete;
  TProgressShown& operator=(const TProgressShown&) = delete;
  ~TProgressShown() {
    if (Reports != nullptr && Any) Reports->Progress(nullptr, nullptr);
  }
  TEngineReports* Reports;
  bool Any = false;
};

// "Reading MFT fragment": Records read so far into the fragment after the Fragments known.
void ReportFragmentRead(TEngineReports& Reports, int32_t Fragments, uint32_t Records);
// "MFT fragment not found": Left sectors still to look through.
void ReportFragmentNotFound(TEngineReports& Reports, uint64_t Left);

// The progress texts of the NTFS scan's longer checks, shown while one runs.
#pragma once

#include <cstdint>

#include "disk/engine_reports.h"

// "Checking start sector value": folder Done of Count of fragment Index checked for a start.
void ReportStartCheck(TEngineReports& Reports, int32_t Index, uint32_t Done, uint32_t Count);
// "Checking folders": folder Done of Count of fragment Index voting again.
void ReportFolderCheck(TEngineReports& Reports, int32_t Index, uint32_t Done, uint32_t Count);

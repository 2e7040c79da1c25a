// The idle hook's scan step: the FAT scan window that is running gets one step.
#include "app/scan_step.h"

#include "app/dialogs/fat_scan_dialog.h"

void IdleScanStep() { IdleFatScanStep(); }

// The idle hook's scan step: the NTFS scan window that is running gets one step, then the FAT
// one.
#include "app/scan_step.h"

#include "app/dialogs/fat_scan_dialog.h"
#include "app/dialogs/ntfs_scan_dialog.h"

void IdleScanStep() {
  IdleNtfsScanStep();
  IdleFatScanStep();
}

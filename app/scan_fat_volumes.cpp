// The main window's FAT scan: the scan window over the disk, and the volume of the candidate
// the user chose opened from its boot sector (or the backup the scan found).
#include "app/dialogs/fat_scan_dialog.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "partitions/scan/fat_scan.h"

void ScanForFatVolumes(TMainWindow& Main, int32_t First, int32_t Last) {
  if (Main.Disk == nullptr || Main.Partitions == nullptr) return;
  TPartitionInfo& Info = *Main.Partitions;
  if (!RunFatVolumeScan(Info, First, Last)) return;
  const TFatCandidate& Candidate = Info.FatScan->Candidates[Info.FatScan->Selected];
  int64_t Start = 0, Sectors = 0;
  if (!GetFatCandidateExtent(*Main.Disk, Candidate, Start, Sectors)) return;
  OpenFatVolumeAt(Main, uint32_t(Candidate.BootSector), Start != Candidate.BootSector);
}

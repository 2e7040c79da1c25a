// The main window's FAT scan: the scan window over the disk, and the candidate the user chose
// shown in the "Open FAT volume" dialog, from its boot sector (or the backup the scan found)
// when it has a usable one, else with the layout the scan worked out.
#include "app/dialogs/fat_params.h"
#include "app/dialogs/fat_scan_dialog.h"
#include "app/fat_candidate_geometry.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/fat_volume_commands.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "partitions/scan/fat_scan.h"

namespace {

constexpr uint32_t BootBytes = 512;

}  // namespace

void ScanForFatVolumes(TMainWindow& Main, int64_t First, int64_t Last) {
  if (Main.Disk == nullptr || Main.Partitions == nullptr) return;
  if (Main.FilesWindow != nullptr && !Main.FilesWindow->Valid(cmdLeaveObject)) return;
  if (Main.EditorWindow != nullptr && !Main.EditorWindow->Valid(cmdLeaveObject)) return;
  // The volume found replaces the open one: the user agrees before the scan starts.
  if (!CloseVolume(Main, true)) return;
  TPartitionInfo& Info = *Main.Partitions;
  if (!RunFatVolumeScan(Info, First, Last)) return;
  const TFatCandidate& Candidate = Info.FatScan->Candidates[Info.FatScan->Selected];
  TDisk& Disk = *Main.Disk;
  TFatGeometry Geometry = FatGeometryFromCandidate(Disk, Candidate);
  int64_t Start = 0, Sectors = 0;
  uint8_t Boot[BootBytes];
  if (GetFatCandidateExtent(Disk, Candidate, Start, Sectors) &&
      ReadSectors(Disk, uint32_t(Candidate.BootSector), 0, Boot, BootBytes) == deOk) {
    ParseFatBoot(uint32_t(Start), Boot, Start == Candidate.BootSector, Geometry);
  }
  bool Offer = false;
  TFatFs* Fs = EditFatParams(Disk, Geometry, Offer);
  if (Fs != nullptr) OpenFatVolume(Main, Fs);
}

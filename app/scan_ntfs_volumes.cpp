// The main window's NTFS scan: the scan window over the disk, and the candidate the user chose
// opened with the layout the scan worked out. A candidate that knows its start and record size
// is shown in the "Open NTFS volume" dialog for confirmation; one that does not is opened as far
// as it is known, without an MFT layout to confirm.
#include "app/dialogs/ntfs_params.h"
#include "app/dialogs/ntfs_scan_dialog.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/ntfs_volume_commands.h"
#include "fs/ntfs/ntfs_volume.h"
#include "partitions/scan/ntfs_best_fragment.h"

void ScanForNtfsVolumes(TMainWindow& Main, int32_t First, int32_t Last, bool FromScan) {
  if (Main.Disk == nullptr || Main.Partitions == nullptr) return;
  TPartitionInfo& Info = *Main.Partitions;
  if (!RunNtfsVolumeScan(Info, First, Last, FromScan)) return;
  TNtfsScanState& State = *Info.NtfsScan;
  const TNtfsCandidate& Candidate = State.Candidates[State.Selected];
  TNtfsBootParams Params{};
  NtfsParamsFromCandidate(State, State.Selected, Params);
  TDisk& Disk = *Main.Disk;
  if (Candidate.StartSector == -1 || Candidate.RecordSectors == 0) {
    OpenNtfsVolume(Main, OpenNtfsFs(Disk, Params, false));
    return;
  }
  bool AutoDetect = false;
  OpenNtfsVolume(Main, EditNtfsParams(Disk, Params, AutoDetect));
}

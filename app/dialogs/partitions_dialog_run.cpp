// The main window's Partitions dialog: what it ends with opens a volume or starts a scan.
#include "app/dialogs/partitions_dialog.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/open_device.h"

// Returns at once without an open disk and its partition data. FocusItem puts the focus on the
// item these data name.
void RunPartitionsDialog(TMainWindow& Main) {
  if (Main.Disk == nullptr || Main.Partitions == nullptr) return;
  uint32_t First = 0, Second = 0;
  const uint32_t Result =
      ExecPartitionsDialog(Main.Partitions, true, &Main.PendingRef, Main.Partitions->FocusItem, First, Second);
  switch (Result) {
    case cmdOpenFatVolumeAt:
    case cmdOpenFatCopyAt:
    case cmdOpenNtfsVolumeAt:
    case cmdOpenNtfsCopyAt:
    case cmdOpenListedVolume: OpenListedVolume(Main, Result, First); break;
    // Second is a length here, while the scans take an inclusive last sector: 500 sectors from
    // 1000 end at 1499. The open commands above use First alone.
    case cmdPartScanFat: ScanForFatVolumes(Main, int32_t(First), int32_t(First + Second - 1)); break;
    case cmdPartScanNtfs: ScanForNtfsVolumes(Main, int32_t(First), int32_t(First + Second - 1), false); break;
    default: break;
  }
}

// The volume the Partitions dialog chose: at a boot sector or its copy, or one the user opened
// before and whose parameters its item keeps.
#include <cstdint>

#include "app/dialogs/fat_params.h"
#include "app/dialogs/partitions_dialog.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/fat_volume_commands.h"
#include "fs/fat/fat_fs.h"
#include "fs/ntfs/ntfs_fs.h"

void OpenListedVolume(TMainWindow& Main, uint32_t Command, uint32_t Value) {
  switch (Command) {
    case cmdOpenFatVolumeAt:
    case cmdOpenFatCopyAt: OpenFatVolumeAt(Main, Value, Command == cmdOpenFatCopyAt); return;
    case cmdOpenNtfsVolumeAt:
    case cmdOpenNtfsCopyAt: OpenNtfsVolumeAt(Main, Value, Command == cmdOpenNtfsCopyAt); return;
    case cmdOpenListedVolume: break;
    default: return;
  }
  if (Main.Disk == nullptr || Main.Partitions == nullptr) return;
  TPartitionInfo& Info = *Main.Partitions;
  if (int32_t(Value) < 0 || int32_t(Value) >= Info.ItemCount) return;
  const TPartitionItem& X = Info.Items[Value];
  for (int32_t i = 0; i < Info.OpenedCount; i++) {
    const TOpenedVolume& V = Info.OpenedVolumes[i];
    if (V.Parameters == nullptr || V.Parameters != X.Parameters) continue;
    if (V.FsKind == ovNtfs) {
      OpenNtfsVolumeFrom(Main, *static_cast<const TNtfsBootParams*>(V.Parameters), true);
    } else {
      // The kept values are confirmed again; no detection is offered, as no scan would follow it.
      bool Offer = false;
      OpenFatVolume(Main, EditFatParams(*Main.Disk, *static_cast<const TFatGeometry*>(V.Parameters), Offer));
    }
    return;
  }
}

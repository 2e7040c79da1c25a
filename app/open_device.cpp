// Opening a drive or image in place of the current one, and closing the open volume.
#include "app/open_device.h"

#include "app/main_commands.h"
#include "app/main_window.h"
#include "disk/disk.h"
#include "editor/viewer_factory.h"
#include "fs/volume.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_tests.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgDiskAccess = 23;
constexpr int MsgCloseVolume = 377;

// The first view of a disk: its partition table, else the boot sector at sector 0.
uint8_t FirstViewKind(TDisk& Disk, int32_t& BootKind) {
  BootKind = -1;
  if (Disk.PartitionState == psPresent) return vkPartTable;
  BootKind = GetBootSectorKind(Disk, 0);
  switch (BootKind) {
    case 0: return vkFatBoot;
    case 1: return vkFat32Boot;
    case 2: return vkNtfsBoot;
    default: return LastHexTextKind;
  }
}

}  // namespace

bool DeviceOpeningAvailable() { return true; }

void OpenDevice(TMainWindow& Main, TDeviceSource Source, const char* ImagePath) {
  if (Main.FilesWindow != nullptr && !Main.FilesWindow->Valid(cmdLeaveObject)) return;
  if (Main.EditorWindow != nullptr && !Main.EditorWindow->Valid(cmdLeaveObject)) return;
  TDeviceSpec Spec{};
  if (!ChooseDeviceToOpen(Source, ImagePath, Spec)) return;
  CloseVolume(Main, false);
  Main.DropHistory();
  Main.CloseEditor();
  CloseDisk(Main.Disk);
  Main.Disk = OpenDisk(Spec);
  if (Main.Disk == nullptr) {
    Main.UpdateCommands();
    return;
  }
  TDisk& Disk = *Main.Disk;
  ShowProgressNow(Msg(MsgDiskAccess), nullptr);
  DetectMbrGeometry(Disk);
  ShowProgress(nullptr, nullptr);
  CheckGeometryAgainstMbr(Disk);
  ShowProgressNow(Msg(MsgDiskAccess), nullptr);
  InitDiskRangeRef(Main.PendingRef, &Disk);
  int32_t BootKind = -1;
  Main.PendingRef.ViewKind = FirstViewKind(Disk, BootKind);
  // Until the partition-table and boot-record viewers exist, sector 0 opens as sectors.
  if (!ViewKindBuilt(Main.PendingRef.ViewKind)) Main.PendingRef.ViewKind = LastHexTextKind;
  ShowProgress(nullptr, nullptr);
  ShowObject(Main, TShowMode::EditorCurrent);
  const int32_t Find = Spec.FindPartitions == -1 ? Disk.PartitionState : Spec.FindPartitions;
  if (Find == 1) {
    if (AllocPartitionInfo(Disk) != nullptr) PostEvent(ekCommand, cmdPartitions, 0);
  } else if (Disk.PartitionState == psNone) {
    if (BootKind == 0 || BootKind == 1) PostEvent(ekCommand, cmdOpenFatVolumeAt, 0);
    if (BootKind == 2) PostEvent(ekCommand, cmdOpenNtfsVolumeAt, 0);
  }
  Main.UpdateCommands();
}

bool CloseVolume(TMainWindow& Main, bool Ask) {
  if (Main.Volume == nullptr) return true;
  if (Ask && MessageBox(&Main, Msg(MsgCloseVolume), nullptr, mbYesNo) != cmdYes) return false;
  if (Main.Disk != nullptr && Main.Disk->Partitions != nullptr) {
    Main.Disk->Partitions->FocusOpenedVolume = -1;
    Main.Disk->Partitions->FocusItem = -1;
  }
  Main.CloseFilesWindow();
  Main.CloseEditor();
  Main.DropHistory();
  delete Main.Volume;
  Main.Volume = nullptr;
  Main.UpdateCommands();
  return true;
}

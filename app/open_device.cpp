// Opening a drive or image in place of the current one, and closing the open volume.
#include "app/open_device.h"

#include <cstring>

#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/config.h"
#include "app/screen_reports.h"
#include "app/volumes/volume_commands.h"
#include "disk/disk.h"
#include "editor/viewer_factory.h"
#include "editor/write_object.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_tests.h"
#include "platform/input/events.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgDiskAccess = 23;
constexpr int MsgCloseVolume = 377;

// The first view of a disk: its partition table, else the boot sector at sector 0.
uint8_t FirstViewKind(TDisk& Disk, const TPartitionInfo& Partitions, int32_t& BootKind) {
  BootKind = -1;
  if (Partitions.PartitionState == psPresent) return vkPartTable;
  BootKind = GetBootSectorKind(Disk, 0);
  switch (BootKind) {
    case 0: return vkFatBoot;
    case 1: return vkFat32Boot;
    case 2: return vkNtfsBoot;
    default: return LastHexTextKind;
  }
}

// DOS gives an image of 4 GiB or more as FFFFFFFEh bytes and reaches no further: what lies
// beyond stays out of sight, which the user is told once, as the image opens.
void ReportImageCut(const TDisk& Disk) {
  TFormatArgs Args;
  Args.AddLong(Disk.Geometry.TotalSectors);
  MessageBox(nullptr, "\003The image is cut at 4 GiB:\r\003only its first %lu sectors can be reached.", &Args, mbOk);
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
  CloseDisk(Main.Disk, Main.Partitions);
  Main.Disk = OpenDisk(Spec, ConfiguredDiskSettings(), ScreenReports());
  if (Main.Disk != nullptr) Main.Partitions = AllocPartitionInfo(*Main.Disk, Spec.PartitionState);
  if (Main.Partitions == nullptr) {
    CloseDisk(Main.Disk, Main.Partitions);
    Main.UpdateCommands();
    return;
  }
  TDisk& Disk = *Main.Disk;
  TPartitionInfo& Partitions = *Main.Partitions;
  // What Write object must never write over.
  const char* Image = Source == TDeviceSource::ImageFile ? ImagePath : cfgStartupImage;
  OpenImagePath[0] = 0;
  if (Spec.Interface == diImage && Image != nullptr) std::strncat(OpenImagePath, Image, sizeof OpenImagePath - 1);
  if (Spec.Interface == diImage && Spec.Identity.Total28 >= DosFileSizeCeiling) ReportImageCut(Disk);
  ShowProgressNow(Msg(MsgDiskAccess), nullptr);
  DetectMbrGeometry(Partitions);
  ShowProgress(nullptr, nullptr);
  CheckGeometryAgainstMbr(Partitions);
  ShowProgressNow(Msg(MsgDiskAccess), nullptr);
  InitDiskRangeRef(Main.PendingRef, &Disk);
  int32_t BootKind = -1;
  Main.PendingRef.ViewKind = FirstViewKind(Disk, Partitions, BootKind);
  // Until the partition-table and boot-record viewers exist, sector 0 opens as sectors.
  if (!ViewKindBuilt(Main.PendingRef.ViewKind)) Main.PendingRef.ViewKind = LastHexTextKind;
  ShowProgress(nullptr, nullptr);
  ShowObject(Main, TShowMode::EditorCurrent);
  const int32_t Find = Spec.FindPartitions == -1 ? Partitions.PartitionState : Spec.FindPartitions;
  if (Find == 1) {
    PostEvent(ekCommand, cmdPartitions, 0);
  } else if (Partitions.PartitionState == psNone) {
    if (BootKind == 0 || BootKind == 1) PostEvent(ekCommand, cmdOpenFatVolumeAt, 0);
    if (BootKind == 2) PostEvent(ekCommand, cmdOpenNtfsVolumeAt, 0);
  }
  Main.UpdateCommands();
}

bool CloseVolume(TMainWindow& Main, bool Ask) {
  if (Main.VolumeCommands == nullptr) return true;
  if (Ask && MessageBox(&Main, Msg(MsgCloseVolume), nullptr, mbYesNo) != cmdYes) return false;
  if (Main.Partitions != nullptr) {
    Main.Partitions->FocusOpenedVolume = -1;
    Main.Partitions->FocusItem = -1;
  }
  Main.CloseFilesWindow();
  Main.CloseEditor();
  Main.DropHistory();
  delete Main.VolumeCommands;
  Main.VolumeCommands = nullptr;
  Main.UpdateCommands();
  return true;
}

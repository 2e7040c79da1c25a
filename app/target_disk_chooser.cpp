#include "app/target_disk_chooser.h"

#include "app/config.h"
#include "app/dialogs/select_drive.h"
#include "app/screen_reports.h"
#include "disk/disk.h"
#include "editor/write_to_disk.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "platform/text/messages.h"
#include "ui/progress.h"

namespace {

constexpr int MsgDiskAccess = 23;

TTargetChoice ChooseTargetDisk(TDisk& Source, TDisk*& Target) {
  Target = nullptr;
  TDeviceSpec Spec{};
  if (!SelectDrive(Spec)) return tcCancel;
  // The open disk's device is written through the open disk, so that its cache and viewers
  // stay true and the copy can refuse a target over what it reads.
  if (Spec.Interface == Source.Interface && Spec.Number == Source.Number && Spec.Unit == Source.Unit) {
    Target = &Source;
    return tcChosen;
  }
  Target = OpenDisk(Spec, ConfiguredDiskSettings(), ScreenReports());
  if (Target == nullptr) return tcFailed;
  // The geometry the target's own table gives, as when a disk is opened.
  if (TPartitionInfo* Info = AllocPartitionInfo(*Target, psUnknown)) {
    ShowProgressNow(Msg(MsgDiskAccess), nullptr);
    DetectMbrGeometry(*Info);
    ShowProgress(nullptr, nullptr);
    CheckGeometryAgainstMbr(*Info);
    FreePartitionInfo(Info);
  }
  // A target whose sector size changed from the one chosen is not the disk the user saw.
  if (Spec.Geometry.BytesPerSector != 0 && Target->Geometry.BytesPerSector != Spec.Geometry.BytesPerSector) {
    FreeDisk(Target);
    Target = nullptr;
    return tcFailed;
  }
  return tcChosen;
}

}  // namespace

void InstallTargetDiskChooser() { TargetDiskChooser = ChooseTargetDisk; }

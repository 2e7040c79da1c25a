// Which drive or image to open: the start-up values of the configuration, an image chosen with
// Open > Image, or the Select drive dialog.
#include "app/config.h"
#include "app/open_device.h"
#include "app/dialogs/select_drive.h"
#include "disk/disk.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_errors.h"
#include "platform/text/format_args.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/paths.h"
#include "ui/file_dialog.h"
#include "ui/file_dialog_paths.h"
#include "ui/message_box.h"

namespace {

// A name without a drive or a root is the current folder's.
void ReportMissingImage(const char* Path) {
  char Full[PathBufferSize];
  char Folder[PathBufferSize];
  const bool Relative = Path[0] != '\\' && (Path[0] == 0 || Path[1] != ':');
  if (Relative && GetCurrentFolder(0, Folder) && AppendBackslash(Folder) && JoinPath(Full, Folder, Path, false)) {
    ReportMissingFile(Full);
  } else {
    ReportMissingFile(Path);
  }
}

// An empty path describes nothing.
bool DescribeImage(TDeviceSpec& Spec, const char* Path) {
  if (Path == nullptr || Path[0] == 0) return false;
  if (!DescribeImageFile(Spec, Path)) {
    // Describing shows nothing itself. A missing image is reported as the file dialog reports
    // one, with its whole path; any other failure by the DOS error of the open.
    if (LastDosError == deFileNotFound || LastDosError == dePathNotFound) {
      ReportMissingImage(Path);
      return false;
    }
    TFormatArgs Args;
    Args.AddText(DosErrorText(LastDosError));
    MessageBox(nullptr, "\003%S", &Args, mbError | mbOk);
    return false;
  }
  return ValidateGeometry(Spec);
}

// The configured device, read only here and only at start: a device that cannot be described
// or fails the geometry check leaves the choice to the Select drive dialog.
bool DescribeStartupDevice(TDeviceSpec& Spec) {
  switch (cfgStartupMode) {
    case 1: return DescribeImage(Spec, cfgStartupImage);
    case 0:
      if (cfgStartupNumber != -1 &&
          DescribeDevice(Spec, cfgStartupKind, cfgStartupAccess, cfgStartupNumber, -1, ConfiguredDiskSettings()) &&
          ValidateGeometry(Spec)) {
        return true;
      }
      return SelectDrive(Spec);
    default: return false;
  }
}

}  // namespace

bool ChooseDeviceToOpen(TDeviceSource Source, const char* ImagePath, TDeviceSpec& Spec) {
  switch (Source) {
    case TDeviceSource::Startup: return DescribeStartupDevice(Spec);
    case TDeviceSource::ImageFile: return DescribeImage(Spec, ImagePath);
    case TDeviceSource::SelectDrive: return SelectDrive(Spec);
  }
  return false;
}

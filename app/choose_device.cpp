// Which drive or image to open: the start-up values of the configuration or Open > Image, else
// the Select drive dialog.
#include "app/config.h"
#include "app/open_device.h"
#include "app/select_drive.h"
#include "disk/disk.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_errors.h"
#include "platform/text/format_args.h"
#include "ui/message_box.h"

bool ChooseDeviceToOpen(TDeviceSpec& Spec) {
  bool Chosen = false;
  if (cfgStartupMode == 1) {
    if (cfgStartupImage[0] == 0) return false;
    if (!DescribeImageFile(Spec, cfgStartupImage)) {
      // Describing shows nothing itself: the reason is the DOS error of the open.
      TFormatArgs Args;
      Args.AddText(DosErrorText(LastDosError));
      MessageBox(nullptr, "\003%S", &Args, mbError | mbOk);
      return false;
    }
    Chosen = ValidateGeometry(Spec);
  } else {
    if (cfgStartupNumber != -1) {
      Chosen = DescribeDevice(Spec, cfgStartupKind, cfgStartupAccess, cfgStartupNumber, -1, ConfiguredDiskSettings()) &&
               ValidateGeometry(Spec);
    }
    if (!Chosen) Chosen = SelectDrive(Spec);
  }
  if (Chosen) {
    cfgStartupAccess = -1;
    cfgStartupNumber = -1;
  }
  return Chosen;
}

// A build without the Select drive dialog: nothing is chosen, and a described drive or image
// keeps the geometry its description gave it.
#include "app/dialogs/select_drive.h"

bool DriveDialogAvailable() { return false; }
bool SelectDrive(TDeviceSpec&) { return false; }
bool ValidateGeometry(TDeviceSpec&) { return true; }

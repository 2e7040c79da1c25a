// The Select drive dialog (Open > Drive, and a start-up device that cannot be opened as it is
// named) and the geometry check of what is opened.
#pragma once

#include <cstdint>

struct TDeviceSpec;

bool DriveDialogAvailable();
// The Select drive dialog: true when the user chose a drive, described in Spec.
bool SelectDrive(TDeviceSpec& Spec);
// Checks and completes the geometry of Spec with questions to the user; false after an error
// message or a refused question.
bool ValidateGeometry(TDeviceSpec& Spec);

// Remembered for the whole run: the device row focused when the dialog last ended with a
// command (-1 none), and whether the parameter area was shown.
extern int32_t LastDriveRow;
extern uint8_t ShowDriveParameters;

// For tests: the dialog SelectDrive runs (nullptr when it cannot be made), loaded as each run
// loads it, its focused device row and the description of that device.
class TDialog;
TDialog* NewSelectDriveDialog();
void LoadSelectDriveDialog(TDialog& Dialog);
int32_t FocusedDriveRow(TDialog& Dialog);
const TDeviceSpec& FocusedDriveSpec(TDialog& Dialog);

// What the opening code needs of the Select drive dialog, which this build does not have yet:
// app/dialogs/select_drive_none.cpp answers for it. Open > Drive stays disabled while
// DriveDialogAvailable() is false; a drive the configuration names still opens at start.
#pragma once

struct TDeviceSpec;

bool DriveDialogAvailable();
// The Select drive dialog: true when the user chose a drive, described in Spec.
bool SelectDrive(TDeviceSpec& Spec);
// Checks and completes the geometry of Spec with questions to the user; false after an error
// message or a refused question.
bool ValidateGeometry(TDeviceSpec& Spec);

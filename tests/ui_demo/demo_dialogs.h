// The dialog scene of the framework demo: a window whose Enter runs a dialog holding every
// control, and which shows the dialog's result and record afterwards.
#pragma once

#include "ui/view.h"

bool BuildDialogScene(TView& Main);

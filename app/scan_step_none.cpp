// No scan windows in this build: there is never a step to run.
#include "app/scan_step.h"

void IdleScanStep() {}

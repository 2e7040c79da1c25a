// The lost-volume scans run as cooperative work of the one thread: the idle hook gives each
// open scan window one step.
#pragma once

void IdleScanStep();

// The target disk of Write object: chosen in the Select drive dialog and opened with the
// configured settings; the open disk's own device gives the open disk.
#pragma once

// Installs the chooser the editor's Write object calls.
void InstallTargetDiskChooser();

// The write tools of the NTFS files panel. Create folder runs in two steps: the ask step checks
// that the volume may be written and the folder's index is one the engine writes, asks the
// name and keeps the folder in the tool state; the main window then closes the files window,
// runs the run step and opens the window again, so no panel reads the volume while it changes.
#pragma once

#include <cstdint>

#include "app/panels/name_dialog.h"

class TNtfsVolume;
struct TNtfsFs;
struct TNtfsFile;

struct TNtfsToolState {
  int32_t Folder = -1;                  // the MFT number of the folder the pending operation works on; -1: none
  char FolderPath[AskedNameMax + 1]{};  // its path as the panel names it
  char TargetName[AskedNameMax + 1]{};  // code page 866
};

extern TNtfsToolState NtfsToolState;

// Whether Volume may be written: an NTFS volume with a files window, its write preparation
// made (asking first when its FILE records have an unknown layout).
bool CheckNtfsWritable(TNtfsVolume* Volume);
// Whether the engine writes Folder's index: names by file-name collation in index records of
// the volume's size (an error box says why not; an unknown header layout asks first).
bool CheckFolderIndex(TNtfsFile& Folder);

// The ask step of Create folder: true when cmdCreateFolderReady was queued.
bool AskCreateFolder(TNtfsVolume* Volume);
// The run step: makes the folder asked for, reports an engine error, forgets the operation and
// queues cmdDiskDataChanged.
void RunCreateFolder(TNtfsVolume* Volume);

// Remove file/empty folder, in one step on the files window's current row: asks first (system
// files and the system folder twice), refuses $MFT and a folder that is not empty, then
// deletes. True when it may have written: the caller rebuilds the files window.
bool DeleteNtfsEntry(TNtfsVolume* Volume);

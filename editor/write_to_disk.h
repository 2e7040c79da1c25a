// Write object to sectors of a disk: the target disk chosen in the main window's drive list,
// a range of its sectors in the "Write to disk sectors" dialog, the question, then the copy.
// The open disk may be chosen too: the copy then refuses a target that overlaps what it reads,
// and the open disk's viewers read their sectors again after.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

struct TDisk;
class TDialog;

// The chooser's answers.
enum TTargetChoice : int32_t { tcCancel, tcFailed, tcChosen };
// Lets the user choose the target disk and opens it: the device of Source gives Source itself,
// anything else a new disk the caller frees (FreeDisk). The drive list lies above the editor:
// the main window installs the chooser; without one no disk can be chosen.
using TTargetDiskChooser = TTargetChoice (*)(TDisk& Source, TDisk*& Target);
extern TTargetDiskChooser TargetDiskChooser;

// The record of the Write to disk sectors dialog.
struct TWriteDiskParams {
  uint32_t FirstSector;
  uint32_t LastSector;
  uint32_t SectorCount;
};

// The dialog over Target for data of Needed target sectors (for tests).
TDialog* BuildWriteDiskDialog(TDisk& Target, uint64_t Needed);

// Bytes From..To-1 of Source (Sectors: read as the disk's sectors) to sectors of a disk the
// user chooses, described by Description. False when the user went back (Cancel of the
// chooser or of the range dialog): the caller shows its own dialog again.
bool WriteToDiskSectors(TObjectRef& Source, bool Sectors, uint64_t From, uint64_t To, const char* Description);

#pragma once

#include <cstdint>
#include <vector>

#include "host/machine_description.h"

namespace host {

// The DOS of the virtual PC: int 21h over host files (drive letters map to host folders,
// names travel as code page 866 on the DOS side and UTF-8 on the host) and the multiplex
// int 2Fh with its Windows presence answer (1600h). The profile is the machine's DOS part:
// LongNames (71xxh and the FAT32 free-space call 7303h served, or answered AX=7100h and 7300h
// with the carry left as the caller set it),
// Handles, WindowsVersion, Drives, DriveLetters, Floppies.
//
// InstallDos registers both services over the machine built last and starts the DOS state
// afresh: no open files, no searches, the DTA at 0050h:0000h (there is no PSP; see
// dos_find.h), the machine's faults, no extended error, each drive at its first current
// folder. BuildMachine calls it; calling it again gives the same fresh state. DevicesWritable
// (the machine's --writable) lets block and character devices opened by name be written.
void InstallDos(const TDosDescription& dos, bool devicesWritable = false);

// Transfer faults (TDosFault, machine_description.h) for tests; InstallDos starts with the
// machine's.
void SetDosFaults(const std::vector<TDosFault>& faults);
void AddDosFault(const TDosFault& fault);

// The system file table (FILES=): files open through all handles together. An open beyond it
// fails with 4 however large the handle table is. 255 unless a test sets it.
void SetDosSystemFiles(uint16_t files);

}  // namespace host

// Write to sectors: a range of the open disk's sectors filled with a repeated pattern of hex
// bytes or with a file's contents, after a dialog and the question whether to overwrite them.
// Viewers read again after.
#pragma once

#include <cstdint>

class TDialog;
struct TDisk;

// Sector: the first sector proposed (the cursor's physical sector, -1 none).
void WriteSectorsFrom(TDisk& Disk, int64_t Sector);

// Cluster chains and file data of a FAT volume. Extent lists count in clusters; a list whose
// first unit is 0 on FAT12/16 stands for the fixed root area.
#pragma once

#include <cstdint>

#include "disk/extents.h"
#include "fs/fat/fat_fs.h"

// The chain from First into Extents (emptied first): 0; fseIoError for a first cluster that
// is not positive; fseNoMemory (the list freed) when it cannot grow; fseBadStructure when the
// chain holds more clusters than the volume (a loop), the list then holding what was walked.
int32_t LoadFatClusterChain(TFatFs& Fs, TExtentList& Extents, int32_t First);

// The clusters of a file or folder of Size bytes from First: its chain, and when that is
// shorter than the size, its last run grown contiguously to it (that is how deleted files,
// whose chains are gone, are read). First 0 on FAT12/16 gives the root marker. False for a
// first cluster that cannot start a chain, or when memory runs out.
bool LoadFatFileExtents(TFatFs& Fs, int32_t First, uint32_t Size, TExtentList& Extents);

// Transfers Buffer.Count bytes of the object from byte Offset on. Reads only: a write request
// gives fseIoError and changes nothing. Ranges past the highest cluster or the root area read
// as zeros and give fseNotFound.
int32_t FatFileIo(TFatFs& Fs, const TExtentList& Extents, uint32_t Offset, TTransferBuffer& Buffer);

// The per-run callback of FatFileIo (Context is the TFatFs).
int32_t FatClusterIo(void* Context, int32_t Cluster, uint32_t Offset, TTransferBuffer& Buffer);

// The text shown when a transfer reaches past the volume.
extern const char FatBeyondVolumeText[];

// Whether a run of sectors holds a FAT root folder: the volume scan's test of a candidate.
#pragma once

#include <cstdint>

struct TDisk;

// Reads SectorCount volume sectors of BytesPerSector bytes from FirstSector of the volume at
// device sector StartSector into Buffer (one sector), one at a time. True when they look like
// directory sectors without damage and hold an entry, or when a folder entry among them leads
// to a folder whose dot-dot entry names the root.
bool FindFatFolderStart(TDisk& Disk, uint32_t StartSector, uint32_t BytesPerSector, uint32_t FirstSector,
                        uint32_t SectorCount, uint32_t DataStart, int32_t HighestCluster, uint32_t SectorsPerCluster,
                        uint8_t* Buffer);

// The volume label of a FAT volume: the label entry of its root folder.
#pragma once

#include <cstdint>

#include "fs/fat/fat_boot.h"

struct TDisk;

// The label entry's 11 bytes with trailing blanks removed and a NUL behind (Text holds 12
// bytes); false when the root holds none or cannot be placed.
bool ReadFatVolumeLabel(TDisk& Disk, const TFatGeometry& Geometry, char* Text);

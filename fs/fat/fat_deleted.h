// Where a deleted entry's data starts. FAT32 may clear an entry's high cluster word when it
// deletes it; the start is then guessed among the clusters that share its low word.
#pragma once

#include <cstdint>

#include "fs/fat/fat_fs.h"

// The first cluster of Entry (32 bytes) in a folder whose first cluster is Parent (-1 when it
// is not known); -1 when no cluster fits.
int32_t GuessDeletedStartCluster(TFatFs& Fs, const uint8_t* Entry, int32_t Parent);

// The first of Low, Low + 10000h, Low + 20000h, ... whose FAT entry is free; -1 when none is
// up to the highest cluster. Size is the entry's (it takes no part in the choice).
int32_t FindFreeHighWordCluster(TFatFs& Fs, uint32_t Low, uint32_t Size);

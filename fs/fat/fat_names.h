// Names of FAT entries: long names gathered from their long-name entries, and the texts shown
// and used as file names.
#pragma once

#include <cstdint>

#include "fs/fat/fat_dir_entry.h"

// A long name being built: LongNameMax units and a terminating zero unit.
constexpr int32_t LongNameBufferUnits = LongNameMax + 1;
// Room for an entry's name text: a long name in code page 866 and its NUL.
constexpr int32_t FatNameTextSize = LongNameMax + 1;

// Folds one long-name entry into the name the folder walk builds (Name holds
// LongNameBufferUnits units): an entry carrying the end of a name starts it anew, any other one
// (deleted ones too) puts its 13 units in front of what was gathered.
void FoldLongNameEntry(const uint8_t* Entry, uint16_t* Name, int32_t& Length);

// The long name of the short entry at index N of Entries, from the long-name entries in front of
// it. Name (nil or LongNameBufferUnits units) gets the units and a zero unit.
void AssembleLongName(const uint8_t* Entries, int32_t N, uint16_t* Name, int32_t& Length);

// The entry's name as text in code page 866 (FatNameTextSize bytes): the long name when one is
// given, otherwise the 8.3 name with "_" for bytes no file name may hold.
void FatEntryName(const uint8_t* Entry, const uint16_t* LongName, int32_t LongLength, char* Text);
// The 8.3 name of the entry as a file name (13 bytes at least).
void FatNameToFileName(char* Text, const uint8_t* Entry);

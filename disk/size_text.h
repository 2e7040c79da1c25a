// The size and file-system texts that every size display uses.
#pragma once

#include <cstdint>

// Writes Count x Unit bytes as a size in k, M or G ("1.41 MiB" at width 9, "1.41M" at width
// 5): two, one or no decimals as room allows, a blank before the letter above width 5, "iB"
// after it above width 7. Returns the end of the text (its NUL); Text holds 16 bytes.
char* FormatSize(char* Text, uint64_t Count, uint32_t Unit, int32_t Width);

// "FAT12", "FAT16", "DOSEXT", "NTFS", "FAT32", "FAT32x", "FAT16x", "EXTx", or nullptr.
const char* PartTypeFsName(uint8_t Type);

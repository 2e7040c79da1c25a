// The text of one row of the Partitions list: volume label or kind, drive letter, class and
// type, size, the T E B C marks, the tree prefix with the state mark, and the first and last
// sector. Labels from the disk stay the bytes they are; the screen shows every byte through
// its glyph table.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

constexpr int32_t kPartitionRowColumns = 75;

// Text (kPartitionRowColumns bytes and a NUL) of row Row of Rows[0..RowCount); the tree
// prefix looks at the rows behind it.
void FormatPartitionRow(const TPartitionInfo& Info, const TPartitionRow* Rows, int32_t RowCount, int32_t Row,
                        char* Text);
// The class name: "FAT", "FAT32", "NTFS", "Unknown", "Error" for class 0.
const char* PartitionClassName(uint8_t Class);

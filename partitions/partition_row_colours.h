// The colours of one row of the Partitions list, cell by cell: the row's own colour by what
// the row stands for (the extended partition, the tables, gaps, the opened volume), error
// marks and sector numbers that break their limits in the warning colour, and the tree lines
// coloured by the partition they belong to.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"
#include "partitions/partition_row_text.h"

// A cell that keeps the list's own colour; other values are text colours 0-15.
constexpr uint8_t kListOwnColour = 0xFF;

// Colours[0..kPartitionRowColumns) for the cells of FormatPartitionRow's text of row Row.
void GetPartitionRowColours(const TPartitionInfo& Info, const TPartitionRow* Rows, int32_t RowCount, int32_t Row,
                            uint8_t* Colours);

// The rows of the Partitions list: which items are listed at the requested level and with
// which display flags, and as which row types.
#pragma once

#include "partitions/partition_info.h"

// Rebuilds the rows (and, while volumes are open but none is shown, places their items first).
void BuildPartitionRows(TPartitionInfo& Info);
// Whether Item at order position Position is listed.
bool IsItemListed(const TPartitionInfo& Info, int32_t Item, int32_t Position);
// The indent of a row of Item.
int32_t RowIndent(const TPartitionInfo& Info, const TPartitionItem& Item);

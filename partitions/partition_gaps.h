// The areas no partition takes: gaps between the items of the walk, and the surplus behind
// the last whole cylinder of the disk geometry. Overlapping items get their errors here.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// A pkUnallocated item (Start, Count) under Container, placed among its children by start; -1
// at 128 items.
int32_t AddGapItem(TPartitionInfo& Info, int32_t Container, uint32_t Start, uint32_t Count);
// Runs after the walk: lists the gaps and the surplus and marks the overlaps. True when some
// gap was found (it decides the first search level).
bool AnalysePartitionGaps(TPartitionInfo& Info);

// The folder cluster map of a FAT volume: the volume object enters every folder's chain, so
// that the owner of a cluster can be found without the FAT.
#pragma once

#include <cstdint>

#include "fs/fat/fat_fs.h"

class TExtentMap;

// Enters the chain from First as fragments of one chain owned by map entry Owner. The chain
// is cut at Limit clusters (4096 with 0); with a limit, a last run that leaves it short is
// lengthened to it. The entry number of the first fragment; -1 for a first cluster outside
// 2..highest or a map that took nothing.
int32_t MapFolderChain(TExtentMap& Map, TFatFs& Fs, int32_t First, int32_t Owner, int32_t Limit);

// The first cluster of the mapped chain holding Cluster, with the owner's entry number in
// Position and its first cluster in Owner; -1 (both outputs -1) when there is no map or the
// cluster is not mapped.
int32_t FatOwnerOfCluster(TFatFs& Fs, int32_t Cluster, int32_t& Position, int32_t& Owner);

// Disposes the volume's cluster map, if it has one.
void DisposeFatExtentMap(TFatFs& Fs);

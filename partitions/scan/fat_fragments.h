// The search of an open FAT volume's data area for folders no entry leads to any more: every
// cluster whose first sector begins a folder, or holds a piece of one that follows no folder
// sector, is a fragment. Pieces that lie in a later run of a known folder's chain are claimed
// by it; folders whose parent is gone are listed in the root.
#pragma once

#include <cstdint>

#include "fs/fat/fat_fs.h"

// Info bits of a found folder fragment.
constexpr uint32_t ffParentMask = 0x0FFFFFFF;  // the parent's first cluster (0 the root), or:
constexpr uint32_t ffNoParent = 0x0FFFFFFF;    // the cluster begins no folder
constexpr uint32_t ffShowInRoot = 0x20000000;  // listed in the root
constexpr uint32_t ffInChain = 0x40000000;     // inside another fragment's chain (its index below)
constexpr uint32_t ffListed = 0x80000000;      // an iterator has still to list it

struct TFolderFragment {
  int32_t FirstCluster;
  uint32_t Info;
};

constexpr int32_t kFragmentGrowth = 128;

// Fragments in ascending cluster order; Items is a malloc'ed block the caller frees.
struct TFragmentTable {
  TFolderFragment* Items = nullptr;
  int32_t Count = 0;
  int32_t Capacity = 0;
};

// Fills Table (its count reset first). Esc with a confirmed break, or a table that cannot
// grow, ends the first pass early; what was found is still sorted out. Progress and the
// question go to the disk's reports.
void SearchFolderFragments(TFatFs& Fs, TFragmentTable& Table);
// True when the folder ends inside the run of Count clusters from Cluster: a sector holds an
// end entry, or a cluster's first sector is no folder sector or begins another folder.
bool FolderRunHasEnd(TFatFs& Fs, uint8_t* Buffer, int32_t Cluster, int32_t Count);
// The first entry whose cluster is not below Cluster, -1 for none.
int32_t FindFragmentIndex(const TFolderFragment* Items, int32_t Count, int32_t Cluster);
bool IsFragmentCluster(const TFolderFragment* Items, int32_t Count, int32_t Cluster);

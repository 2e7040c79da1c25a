// A folder's index B-tree ($I30) changed in place: the nodes an insertion or removal meets are
// read into memory, changed there (entries added, nodes split with the median moved up, emptied
// blocks freed), and written together at the end: only the nodes that changed, the block bitmap
// and the folder's record. Nothing reaches the disk until the whole change has been made in
// memory, and a write that fails puts back the blocks written before it, so that a failure
// leaves the folder's index as it was.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// One entry of a node: a leaf-form index entry (a sized block, no subnode field) and the VCN
// of the subnode before it (-1 in a leaf).
struct TIndexItem {
  uint8_t* Entry;
  int64_t Child;
};

struct TIndexNode {
  int64_t Vcn;        // -1 for the root
  TIndexItem* Items;  // sized block
  int32_t Count;
  int64_t EndChild;  // the subnode behind the last entry; -1 in a leaf
  bool Dirty;
  bool Freed;
};

// Where a search ended: the node of each level from the root, and the entry position taken in
// it (Count for the end entry).
constexpr int32_t IndexTreeMaxDepth = 32;
struct TIndexPath {
  int32_t Node[IndexTreeMaxDepth];
  int32_t Slot[IndexTreeMaxDepth];
  int32_t Depth = 0;  // levels used
};

struct TIndexTree {
  TNtfsFile* Folder = nullptr;
  TNtfsFile Saved{};  // the folder as opened, put back when the change fails
  const uint16_t* Upcase = nullptr;
  uint8_t RootHead[16] = {};  // the root value's header, kept as the folder had it
  uint32_t BlockSize = 0;
  int32_t Units = 0;  // VCNs per block
  bool HasAllocation = false;
  int64_t OldBlocks = 0;   // blocks the allocation holds
  int64_t Blocks = 0;      // blocks including those appended by this change
  uint8_t* Map = nullptr;  // the block bitmap (sized block)
  uint32_t MapSize = 0;
  bool MapDirty = false;
  bool MapMissing = false;       // blocks without a (long enough) bitmap: searched, never changed
  TIndexNode** Nodes = nullptr;  // sized block; [0] the root
  int64_t Scanned = 0;           // blocks entered by a scan of the whole tree
  int32_t NodeCount = 0;
};

// Byte helpers of index nodes, shared with the whole-index writer.
// A leaf copy of an index entry of a node (its reference and key, no subnode), or nil.
uint8_t* MakeLeafEntry(const uint8_t* Entry);
// Puts Entry at At of a node, with subnode Child unless it is -1; the offset after it.
uint32_t PutIndexEntry(uint8_t* Node, uint32_t At, const uint8_t* Entry, int64_t Child);
uint32_t PutIndexEndEntry(uint8_t* Node, uint32_t At, int64_t Child);
// Where the first entry of an INDX block of Size bytes lies, from its index header.
uint32_t IndxFirstEntryOffset(uint32_t Size);
// Writes Count bytes at Offset of attribute Index: 0, or an fse code (fseIoError when short).
int32_t WriteAttrBytes(TNtfsFile& File, int32_t Index, int64_t Offset, uint8_t* Bytes, uint32_t Count);
// The folder gets an empty $INDEX_ALLOCATION "$I30" with room for one block of BlockSize bytes,
// and a $BITMAP "$I30" of 8 zero bytes.
int32_t AddIndexAllocation(TNtfsFile& Folder, uint32_t BlockSize);
// Frees the clusters attribute Index gained behind VCN From (a change that is given up).
void FreeGrownClusters(TNtfsFile& Folder, int32_t Index, int32_t From);

// Reads the folder's root and block bitmap. 0 or an fse code (the tree is then closed).
int32_t OpenIndexTree(TIndexTree& Tree, TNtfsFile& Folder, const uint16_t* Upcase);
// Releases the tree. Unless KeepFolder (a committed change, or a search) the folder is put
// back as it was opened.
void CloseIndexTree(TIndexTree& Tree, bool KeepFolder);

// Adds Entry (a leaf-form entry the tree then owns): 0, fseExists when the folder lists the
// name (in any letter case unless AnyCase), or an fse code.
int32_t InsertIndexItem(TIndexTree& Tree, uint8_t* Entry, bool AnyCase = false);
// The path to the entry of Name that refers to Reference (-1: any), of Name's own letter case
// first, else any case. false when there is none (Error 0) or the index cannot be read.
bool FindIndexItem(TIndexTree& Tree, const uint16_t* Name, uint32_t Length, int64_t Reference, bool ExactCase,
                   TIndexPath& Path, int32_t& Error);
// Removes the entry at the end of Path.
int32_t RemoveIndexItem(TIndexTree& Tree, TIndexPath& Path);
// The entry at the end of a path.
TIndexItem& IndexItemAt(TIndexTree& Tree, const TIndexPath& Path);
void MarkIndexNodeChanged(TIndexTree& Tree, const TIndexPath& Path);

// The bytes a node takes: its header, its entries (8 more each in an interior node), the end.
uint32_t IndexNodeUsed(const TIndexTree& Tree, const TIndexNode& Node);
// The node as it goes to disk: the root value, or an INDX block before its update sequence.
void LayOutIndexNode(const TIndexTree& Tree, const TIndexNode& Node, uint8_t* Out);

// Writes the changed nodes, the bitmap and the root, and flushes the folder's records; on a
// failure what was written is put back. 0 or an fse code.
int32_t CommitIndexTree(TIndexTree& Tree);

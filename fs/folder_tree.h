// The folder-tree index: folder nodes kept in order of their record numbers, each with a
// link (the key under which the folder's own record was found), a child list and a list of
// further links. The NTFS volume builds it from the MFT and searches it by record number.
#pragma once

#include <cstdint>

#include "platform/enum_flags.h"

// Bits 28-31 of a key are flags; bit 28 marks a second node for a record number that
// already has one.
enum TTreeKeyBits : uint32_t {
  ftRecordMask = 0x0FFFFFFF,
  ftSecondNode = 0x10000000,
};
DEFINE_ENUM_FLAGS(TTreeKeyBits)
// The link tag of a node that has no link yet; also "any link" in searches. Other tags are
// numbers of the volume's own.
enum TTreeLinkTag : int16_t {
  ftNoLink = -3,
};

struct TTreeLink {
  int16_t Tag;
  int32_t Number;
};

// A growing list of 32-bit node indices or of links: count, capacity, then the items.
struct TTreeChildList {
  int32_t Count;
  int32_t Capacity;
  int32_t Items[1];
};
struct TTreeLinkList {
  int32_t Count;
  int32_t Capacity;
  TTreeLink Items[1];
};

struct TFolderTreeIndex {
  int32_t Count;
  uint32_t* Keys;              // record number and flag bits, per node
  TTreeLink* Links;            // per node
  int32_t* Order;              // node indices sorted by record number; equal ones in adding order
  TTreeChildList** Children;   // per node, nil until the first child
  TTreeLinkList** ExtraLinks;  // per node, nil until the first extra link
};

// The node index for Record: with Tag ftNoLink the first node of that record, otherwise the
// first of its nodes whose link has that tag; -1 when there is none.
int32_t FindTreeNode(const TFolderTreeIndex& Tree, uint32_t Record, int16_t Tag);

struct TAddTreeResult {
  bool Created;       // a new node for a record number not yet present
  bool LinkSet;       // the node took the link
  bool FlagsChanged;  // the flag bits added something to the node's key
};

// Finds or makes the node of Record for Link (see the notes in folder_tree.cpp); Flags are
// ORed into the key of the record's first node. -1 when memory runs out (the tree is
// unchanged then).
int32_t AddTreeNode(TFolderTreeIndex& Tree, uint32_t Record, TTreeLink Link, uint32_t Flags, TAddTreeResult& Result);
// Append to a node's lists; a failed allocation leaves the list as it was, unreported.
void AddTreeChild(TFolderTreeIndex& Tree, int32_t Node, int32_t Child);
void AddTreeLink(TFolderTreeIndex& Tree, int32_t Node, TTreeLink Link);
// Frees every list and array; the count becomes 0.
void ClearTree(TFolderTreeIndex& Tree);

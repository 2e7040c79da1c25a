#include "fs/folder_tree.h"

#include <cstddef>
#include <cstring>

#include "platform/memblock.h"

namespace {

constexpr int32_t kNodeGrowth = 8;
constexpr int32_t kListGrowth = 16;

// The first position of the order array whose record number is not below Record.
int32_t LowerBound(const TFolderTreeIndex& Tree, uint32_t Record) {
  int32_t Low = 0;
  int32_t High = Tree.Count;
  while (Low < High) {
    const int32_t Mid = Low + (High - Low) / 2;
    if ((Tree.Keys[Tree.Order[Mid]] & ftRecordMask) < Record) Low = Mid + 1;
    else High = Mid;
  }
  return Low;
}

bool HoldsRecord(const TFolderTreeIndex& Tree, int32_t Position, uint32_t Record) {
  return Position < Tree.Count && (Tree.Keys[Tree.Order[Position]] & ftRecordMask) == Record;
}

// Makes room for one more node: the five per-node arrays grow together by 8 nodes. On a
// failure the arrays already grown are set back (shrinking never fails; an array that had
// no block before gets none again).
bool GrowNodes(TFolderTreeIndex& Tree) {
  const int32_t n = Tree.Count;
  if (n % kNodeGrowth != 0) return true;
  int32_t Grown = 0;
  auto Grow = [&](auto*& Array) {
    if (!ResizeBlock(Array, int32_t(sizeof *Array) * (n + kNodeGrowth))) return false;
    ++Grown;
    return true;
  };
  if (Grow(Tree.Keys) && Grow(Tree.Links) && Grow(Tree.Order) && Grow(Tree.Children) && Grow(Tree.ExtraLinks))
    return true;
  auto Back = [&](auto*& Array) { ResizeBlock(Array, int32_t(sizeof *Array) * n); };
  if (Grown > 0) Back(Tree.Keys);
  if (Grown > 1) Back(Tree.Links);
  if (Grown > 2) Back(Tree.Order);
  if (Grown > 3) Back(Tree.Children);
  return false;
}

int32_t MakeNode(TFolderTreeIndex& Tree, int32_t Position, uint32_t Key, TTreeLink Link) {
  if (!GrowNodes(Tree)) return -1;
  const int32_t Node = Tree.Count;
  Tree.Keys[Node] = Key;
  Tree.Links[Node] = Link;
  Tree.Children[Node] = nullptr;
  Tree.ExtraLinks[Node] = nullptr;
  std::memmove(Tree.Order + Position + 1, Tree.Order + Position, sizeof(int32_t) * size_t(Node - Position));
  Tree.Order[Position] = Node;
  Tree.Count = Node + 1;
  return Node;
}

// Appends Item to a count/capacity list, creating it with room for 16 and growing by 16.
template <typename TList, typename TItem>
void AppendToList(TList*& List, const TItem& Item) {
  const int32_t Count = List == nullptr ? 0 : List->Count;
  const int32_t Capacity = List == nullptr ? 0 : List->Capacity;
  if (Count == Capacity) {
    const int32_t NewCapacity = Capacity + kListGrowth;
    TList* Grown = List;
    if (!ResizeBlock(Grown, int32_t(offsetof(TList, Items) + sizeof(TItem) * size_t(NewCapacity)))) return;
    List = Grown;
    List->Count = Count;
    List->Capacity = NewCapacity;
  }
  List->Items[List->Count++] = Item;
}

bool ValidNode(const TFolderTreeIndex& Tree, int32_t Node) { return Node >= 0 && Node < Tree.Count; }

}  // namespace

int32_t FindTreeNode(const TFolderTreeIndex& Tree, uint32_t Record, int16_t Tag) {
  for (int32_t p = LowerBound(Tree, Record); HoldsRecord(Tree, p, Record); ++p) {
    const int32_t Node = Tree.Order[p];
    if (Tag == ftNoLink || Tree.Links[Node].Tag == Tag) return Node;
  }
  return -1;
}

// With nodes for Record present, the first of them takes the flag bits; it is the answer for
// ftNoLink, and takes Link when it has none yet. Otherwise a node of Record with exactly
// Link is the answer, and failing that a second node (key bit 28) is made. A record not yet
// present gets a node whose key carries Flags.
int32_t AddTreeNode(TFolderTreeIndex& Tree, uint32_t Record, TTreeLink Link, uint32_t Flags, TAddTreeResult& Result) {
  Result = {};
  Record &= ftRecordMask;
  const int32_t First = LowerBound(Tree, Record);
  if (!HoldsRecord(Tree, First, Record)) {
    const int32_t Node = MakeNode(Tree, First, Record | Flags, Link);
    if (Node >= 0) Result = {true, true, true};
    return Node;
  }
  const int32_t Head = Tree.Order[First];
  const uint32_t OldKey = Tree.Keys[Head];
  Tree.Keys[Head] |= Flags & ~ftRecordMask;
  Result.FlagsChanged = Tree.Keys[Head] != OldKey;
  if (Link.Tag == ftNoLink) return Head;
  if (Tree.Links[Head].Tag == ftNoLink) {
    Tree.Links[Head] = Link;
    Result.LinkSet = true;
    return Head;
  }
  int32_t p = First;
  for (; HoldsRecord(Tree, p, Record); ++p) {
    const TTreeLink& Own = Tree.Links[Tree.Order[p]];
    if (Own.Tag == Link.Tag && Own.Number == Link.Number) return Tree.Order[p];
  }
  return MakeNode(Tree, p, Record | ftSecondNode, Link);
}

void AddTreeChild(TFolderTreeIndex& Tree, int32_t Node, int32_t Child) {
  if (ValidNode(Tree, Node)) AppendToList(Tree.Children[Node], Child);
}

void AddTreeLink(TFolderTreeIndex& Tree, int32_t Node, TTreeLink Link) {
  if (ValidNode(Tree, Node)) AppendToList(Tree.ExtraLinks[Node], Link);
}

void ClearTree(TFolderTreeIndex& Tree) {
  for (int32_t i = 0; i < Tree.Count; ++i) {
    FreeBlock(Tree.Children[i]);
    FreeBlock(Tree.ExtraLinks[i]);
  }
  FreeBlock(Tree.Keys);
  FreeBlock(Tree.Links);
  FreeBlock(Tree.Order);
  FreeBlock(Tree.Children);
  FreeBlock(Tree.ExtraLinks);
  Tree.Count = 0;
}

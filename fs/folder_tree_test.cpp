/*
 * Exercises the folder-tree index through its public functions and by reading its arrays directly:
 * which node an add returns, how flags and links settle on it, the sorted order, and list growth.
 * The last two tests swap in a counting heap that can refuse a chosen request, so that the
 * roll-back paths run as well. Records are small numbers, which keeps the upper four key bits free
 * for flags.
 */
#include "fs/folder_tree.h"

#include <gtest/gtest.h>

#include "platform/memblock.h"

namespace {

// Starts from a zeroed index, which is a valid empty tree, and clears it on scope exit, so a
// failed ASSERT that leaves the test early still frees the blocks.
struct TTree {
  TFolderTreeIndex Index{};
  ~TTree() { ClearTree(Index); }
  int32_t Add(uint32_t Record, TTreeLink Link, uint32_t Flags = 0) {
    TAddTreeResult Ignored;
    return AddTreeNode(Index, Record, Link, Flags, Ignored);
  }
};

TEST(FolderTree, LinkGivenLaterGoesToTheSameNode) {
  TTree t;
  TAddTreeResult r;
  const int32_t Node = AddTreeNode(t.Index, 5, {ftNoLink, 0}, 0, r);
  EXPECT_TRUE(r.Created);
  // Tag 0 is a real link, because only -3 means "none"; the node made without a link therefore
  // takes {0, 5} instead of getting a sibling.
  const int32_t Again = AddTreeNode(t.Index, 5, {0, 5}, 0, r);
  EXPECT_EQ(Again, Node);
  EXPECT_FALSE(r.Created);
  EXPECT_TRUE(r.LinkSet);
  EXPECT_FALSE(r.FlagsChanged);
  EXPECT_EQ(t.Index.Count, 1);
  EXPECT_EQ(t.Index.Links[Node].Tag, 0);
  EXPECT_EQ(t.Index.Links[Node].Number, 5);
}

TEST(FolderTree, SecondLinkMakesASecondNodeFoundByItsTag) {
  TTree t;
  const int32_t First = t.Add(7, {1, 100});
  TAddTreeResult r;
  const int32_t Second = AddTreeNode(t.Index, 7, {2, 200}, 0, r);
  EXPECT_NE(Second, First);
  // Created stays false although a node was made: it reports a record number new to the tree, and
  // 7 was already there. Callers must compare the returned index or the count to notice a second
  // node.
  EXPECT_FALSE(r.Created || r.LinkSet || r.FlagsChanged);
  EXPECT_EQ(t.Index.Keys[Second], 7u | ftSecondNode);
  EXPECT_EQ(FindTreeNode(t.Index, 7, ftNoLink), First);
  EXPECT_EQ(FindTreeNode(t.Index, 7, 2), Second);
  EXPECT_EQ(FindTreeNode(t.Index, 7, 3), -1);
  // The same link again is the node that has it.
  EXPECT_EQ(t.Add(7, {2, 200}), Second);
  EXPECT_EQ(t.Index.Count, 2);
}

TEST(FolderTree, FlagsGoToTheRecordsFirstNode) {
  TTree t;
  const int32_t Node = t.Add(9, {1, 1}, 0x20000000);
  TAddTreeResult r;
  // An add with ftNoLink returns the first node even though that one already has a link, and only
  // ORs the flags in: 0x20000000 | 0x40000000 gives 0x60000000.
  EXPECT_EQ(AddTreeNode(t.Index, 9, {ftNoLink, 0}, 0x40000000, r), Node);
  EXPECT_TRUE(r.FlagsChanged);
  EXPECT_EQ(t.Index.Keys[Node], 9u | 0x60000000);
  AddTreeNode(t.Index, 9, {ftNoLink, 0}, 0x40000000, r);
  EXPECT_FALSE(r.FlagsChanged);
}

TEST(FolderTree, OrderFollowsRecordNumbersWhateverTheAddingOrder) {
  TTree t;
  // Records 3 and 17 occur twice. Each add has its own tag, so the repeats become second nodes and
  // all 12 entries count; passing 8 nodes also makes the arrays grow in the middle of the run.
  const uint32_t Records[] = {40, 3, 17, 3, 99, 0, 17, 25, 8, 61, 2, 33};
  int32_t Tag = 0;
  for (uint32_t r : Records) t.Add(r, {int16_t(Tag++), int32_t(r)});
  ASSERT_EQ(t.Index.Count, 12);
  for (int32_t i = 1; i < t.Index.Count; ++i) {
    const uint32_t a = t.Index.Keys[t.Index.Order[i - 1]] & ftRecordMask;
    const uint32_t b = t.Index.Keys[t.Index.Order[i]] & ftRecordMask;
    ASSERT_LE(a, b);
    if (a == b) {
      ASSERT_LT(t.Index.Order[i - 1], t.Index.Order[i]) << "equal records keep their adding order";
    }
  }
  for (uint32_t r : Records) EXPECT_GE(FindTreeNode(t.Index, r, ftNoLink), 0);
  EXPECT_EQ(FindTreeNode(t.Index, 4, ftNoLink), -1);
  EXPECT_EQ(FindTreeNode(t.Index, 100, ftNoLink), -1);
}

TEST(FolderTree, ListsGrowBySixteen) {
  TTree t;
  const int32_t Node = t.Add(1, {0, 1});
  // The first child creates room for 16 and the seventeenth raises it to 32; that one lands in
  // Items[16] as 100 + 16 = 116.
  for (int32_t i = 0; i < 17; ++i) AddTreeChild(t.Index, Node, 100 + i);
  ASSERT_NE(t.Index.Children[Node], nullptr);
  EXPECT_EQ(t.Index.Children[Node]->Count, 17);
  EXPECT_EQ(t.Index.Children[Node]->Capacity, 32);
  EXPECT_EQ(t.Index.Children[Node]->Items[16], 116);
  AddTreeLink(t.Index, Node, {4, 44});
  EXPECT_EQ(t.Index.ExtraLinks[Node]->Count, 1);
  EXPECT_EQ(t.Index.ExtraLinks[Node]->Items[0].Number, 44);
}

// When memory runs out while the arrays grow, the tree stays as it was and usable.
TEST(FolderTree, FailedGrowthLeavesTheTreeConsistent) {
  // The ninth node makes five arrays grow, one request each, so failing requests 1 to 5 in turn
  // stops the growth at each of them.
  for (int32_t Failing = 1; Failing <= 5; ++Failing) {
    TCountingBlockHeap Heap;
    TBlockHeapScope Scope(Heap);
    {
      // The tree must die inside this inner block, before BlocksHeld is read.
      TTree t;
      for (uint32_t r = 0; r < 8; ++r) ASSERT_GE(t.Add(r, {0, int32_t(r)}), 0);
      Heap.FailRequest(Failing);
      EXPECT_EQ(t.Add(50, {0, 50}), -1) << "failing request " << Failing;
      EXPECT_EQ(t.Index.Count, 8);
      // Keys grows first and has to shrink back when requests 2 to 5 fail; Children is fourth and
      // shrinks back only when the fifth fails.
      EXPECT_EQ(GetBlockSize(t.Index.Keys), int32_t(8 * sizeof(uint32_t)));
      EXPECT_EQ(GetBlockSize(t.Index.Children), int32_t(8 * sizeof(void*)));
      for (uint32_t r = 0; r < 8; ++r) EXPECT_EQ(FindTreeNode(t.Index, r, ftNoLink), int32_t(r));
      EXPECT_EQ(t.Add(50, {0, 50}), 8);
    }
    EXPECT_EQ(Heap.BlocksHeld, 0);
  }
}

TEST(FolderTree, FailedListGrowthKeepsTheList) {
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope(Heap);
  // Declared after the scope, so it is destroyed first and frees its blocks while the counting
  // heap is still in place.
  TTree t;
  const int32_t Node = t.Add(1, {0, 1});
  for (int32_t i = 0; i < 16; ++i) AddTreeChild(t.Index, Node, i);
  // The list is full at 16, so the next child needs a larger block; the refused child is dropped,
  // and adding it again succeeds.
  Heap.FailRequest(1);
  AddTreeChild(t.Index, Node, 16);
  EXPECT_EQ(t.Index.Children[Node]->Count, 16);
  AddTreeChild(t.Index, Node, 16);
  EXPECT_EQ(t.Index.Children[Node]->Count, 17);
}

}  // namespace

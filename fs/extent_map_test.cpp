/*
 * Checks a map of cluster fragments that is kept in ascending order of start, where chains are
 * marked by first-fragment and last-fragment bits in an entry's value. Most tests fill a fresh map
 * with Insert and then query it through NextRun or ChainHead. Both take a hint by reference and
 * write it back, so a test either resets the hint between lookups or checks that it carries over.
 * The remaining tests cover positions of equal starts, the 24-bit field limits, a full map and
 * failed construction.
 */
#include "fs/extent_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memblock.h"

namespace {

std::unique_ptr<TExtentMap> NewMap() { return std::unique_ptr<TExtentMap>(NewObject<TExtentMap>()); }

// One chain of two fragments: 100-104 then 105-107; and a one-fragment chain at 200-209.
std::unique_ptr<TExtentMap> TwoChains() {
  auto Map = NewMap();
  EXPECT_GE(Map->Insert(100, 5, emFirstFragment), 0);
  EXPECT_GE(Map->Insert(105, 3, emLastFragment | 1), 0);
  EXPECT_GE(Map->Insert(200, 10, emFirstFragment | emLastFragment), 0);
  return Map;
}

// Cluster, Limit and Mode go in; Length is the value NextRun returns and Next is what it leaves in
// its Cluster argument.
struct TRunCase {
  int32_t Cluster, Limit, Mode;
  int32_t Length, Next;
};

TEST(ExtentMap, NextRunFollowsChainsAndMeasuresGaps) {
  auto Map = TwoChains();
  // From 101 the fragment 100-104 has 4 clusters left and the chain goes on at 105. From 150 the
  // gap reaches 199, so a limit of 80 gives 200 - 150 = 50, while a limit of 20 cuts it to 20. A
  // mode that doesn't match what lies at the cluster gives length 0 and cluster -1.
  const TRunCase Cases[] = {
      {101, 0, emUsedRun, 4, 105},       {106, 0, emUsedRun, 2, emChainEnd}, {150, 20, emAnyRun, 20, 0},
      {150, 80, emAnyRun, 50, 0},        {50, 30, emAnyRun, 30, 0},  // below the first entry: free, not part of 100-104
      {50, 80, emFreeRun, 50, 0},        {50, 10, emUsedRun, 0, -1},         {102, 10, emFreeRun, 0, -1},
      {205, 0, emAnyRun, 5, emChainEnd}, {300, 7, emAnyRun, 7, 0},  // past the last entry
  };
  for (const TRunCase& c : Cases) {
    int32_t Cluster = c.Cluster, Hint = -1;
    EXPECT_EQ(Map->NextRun(Cluster, Hint, c.Limit, c.Mode), c.Length) << "from " << c.Cluster;
    EXPECT_EQ(Cluster, c.Next) << "from " << c.Cluster;
  }
}

TEST(ExtentMap, EmptyMapIsAllFree) {
  auto Map = NewMap();
  for (int32_t Mode : {emAnyRun, emUsedRun, emFreeRun}) {
    // The hint of 5 points at no entry here; it must be dropped and come back as -1.
    int32_t Cluster = 77, Hint = 5;
    const int32_t Length = Map->NextRun(Cluster, Hint, 40, Mode);
    EXPECT_EQ(Hint, -1);
    EXPECT_EQ(Length, Mode == emUsedRun ? 0 : 40);
    EXPECT_EQ(Cluster, Mode == emUsedRun ? -1 : 0);
  }
  int32_t Hint = 3, Owner = 0;
  EXPECT_EQ(Map->ChainHead(5, Hint, Owner), -1);
  EXPECT_EQ(Hint, -1);
  EXPECT_EQ(Owner, -1);
}

TEST(ExtentMap, ChainEndsWhereAnotherChainBegins) {
  auto Map = NewMap();
  // A chain cut short by a full map has no last-fragment mark; the next chain's first fragment
  // still ends it.
  Map->Insert(10, 2, emFirstFragment);
  Map->Insert(30, 2, emFirstFragment | emLastFragment);
  Map->Insert(40, 2, emFirstFragment);
  Map->Insert(44, 2, 1);
  // The entry after 10-11 starts at 30 and carries the first-fragment mark, so it can't continue
  // this chain.
  int32_t Cluster = 10, Hint = -1;
  EXPECT_EQ(Map->NextRun(Cluster, Hint, 0, emUsedRun), 2);
  EXPECT_EQ(Cluster, emChainEnd);
  Cluster = 30;
  Hint = -1;
  EXPECT_EQ(Map->NextRun(Cluster, Hint, 0, emUsedRun), 2);
  EXPECT_EQ(Cluster, emChainEnd);
  // A finished chain leaves the hint at -1, which lets the walk from 40 reuse the variable without
  // a reset.
  EXPECT_EQ(Hint, -1);
  Cluster = 40;
  EXPECT_EQ(Map->NextRun(Cluster, Hint, 0, emUsedRun), 2);
  EXPECT_EQ(Cluster, 44);
  EXPECT_EQ(Map->NextRun(Cluster, Hint, 0, emUsedRun), 2);  // the hint carries on
  EXPECT_EQ(Cluster, emChainEnd);
}

TEST(ExtentMap, ChainHeadStepsBackToTheFirstFragment) {
  auto Map = TwoChains();
  int32_t Hint = -1, Owner = -1;
  EXPECT_EQ(Map->ChainHead(106, Hint, Owner), 100);
  EXPECT_EQ(Hint, 0);
  EXPECT_EQ(Owner, 100);
  Hint = -1;
  // 108 is just behind the fragment 105-107, and 99 below is just before 100-104: a cluster
  // outside the fragments has no head.
  EXPECT_EQ(Map->ChainHead(108, Hint, Owner), -1);
  EXPECT_EQ(Hint, -1);
  EXPECT_EQ(Owner, -1);
  Hint = -1;
  EXPECT_EQ(Map->ChainHead(99, Hint, Owner), -1);
}

TEST(ExtentMap, EqualStartsAreKeptAndFloorLastTakesTheLastPosition) {
  auto Map = NewMap();
  Map->Insert(5, 1, 0);
  Map->Insert(50, 1, 1);
  Map->Insert(50, 2, 2);
  Map->Insert(50, 3, 3);
  Map->Insert(90, 1, 4);
  ASSERT_EQ(Map->Count, 5);
  // The starts by position are 5, 50, 50, 50, 90, so the last one not above 50 is at position 3.
  const int32_t Last = Map->FindFloorLast(50);
  EXPECT_EQ(Last, 3);
  EXPECT_EQ(Map->GetField(Map->EntryAtPos(Last + 1), emStart), 90);
  for (int32_t p = 1; p <= 3; p++) EXPECT_EQ(Map->GetField(Map->EntryAtPos(p), emStart), 50);
  EXPECT_EQ(Map->FindFloorLast(60), 3);
  // Position 0 comes back even though its start, 5, is above 4; the result alone doesn't prove
  // that an entry starts at or below the cluster.
  EXPECT_EQ(Map->FindFloorLast(4), 0);
  EXPECT_EQ(Map->FindFloor(95), 4);
}

TEST(ExtentMap, FieldsAreNeverCutTo24Bits) {
  auto Map = NewMap();
  EXPECT_EQ(Map->Insert(0x1000000, 1, 0), -1);
  EXPECT_EQ(Map->Insert(0xFFFFFF, 2, 0), -1);  // reaches cluster 1000000h
  EXPECT_EQ(Map->Insert(5, 0x1000000, 0), -1);
  EXPECT_EQ(Map->Insert(5, 1, 0x1000000), -1);
  EXPECT_EQ(Map->Count, 0);
  // The largest start and value still fit, because a length of 1 ends on cluster FFFFFFh itself.
  ASSERT_EQ(Map->Insert(0xFFFFFF, 1, 0xFFFFFF), 0);
  EXPECT_FALSE(Map->SetField(0, emLength, 0x1000000));
  EXPECT_EQ(Map->GetField(0, emLength), 1);
  EXPECT_EQ(Map->GetField(0, emValue), 0xFFFFFF);
}

TEST(ExtentMap, FullMapRefusesFurtherInserts) {
  auto Map = NewMap();
  for (int32_t i = 0; i < ExtentMapCapacity; i++) ASSERT_EQ(Map->Insert(i * 2, 1, 0), i);
  // Cluster 1 lies free between the entries at 0 and 2, so only the full map can be the reason for
  // the refusal.
  EXPECT_EQ(Map->Insert(1, 1, 0), -1);
  EXPECT_EQ(Map->Count, ExtentMapCapacity);
}

TEST(ExtentMap, ConstructionFailsWithoutMemory) {
  // Declared before the scope so that it outlives it.
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope(Heap);
  Heap.FailRequest(2);
  EXPECT_EQ(NewObject<TExtentMap>(), nullptr);
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

}  // namespace

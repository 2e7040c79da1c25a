#include "app/panels/cached_record_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/memblock.h"

namespace {

// A row record: the key, then what a panel would have read for the row.
struct TRow {
  int32_t Kind;
  int32_t Number;
  int32_t Payload;
  int32_t Spare;
};

int32_t PayloadOf(int32_t Number) { return Number * 3 + 1; }

TRow MakeRow(int32_t Number) { return TRow{1, Number, PayloadOf(Number), 0}; }

class TNumberList : public TCachedRecordList {
 public:
  mutable int32_t Compares = 0;
  int32_t Loads = 0;

  int CompareKeys(const void* Key, void*, const void* ItemKey) const override {
    Compares++;
    const auto* A = static_cast<const TRow*>(Key);
    const auto* B = static_cast<const TRow*>(ItemKey);
    return A->Number < B->Number ? -1 : A->Number > B->Number ? 1 : 0;
  }
  bool LoadRecord(int32_t Kind, int32_t Number, void* Record) override {
    Loads++;
    TRow Row{Kind, Number, PayloadOf(Number), 0};
    std::memcpy(Record, &Row, sizeof Row);
    return true;
  }
};

TNumberList* NewList() {
  auto* List = new (std::nothrow) TNumberList();
  if (List != nullptr && !List->Init(int32_t(sizeof(TRow)))) {
    delete List;
    return nullptr;
  }
  return List;
}

int32_t Insert(TNumberList& List, int32_t Number) {
  const TRow Row = MakeRow(Number);
  return List.InsertSorted(&Row);
}

int32_t NumberAt(const TNumberList& List, int32_t Index) {
  int32_t Kind = 0, Number = -1;
  EXPECT_TRUE(List.GetKey(Index, Kind, Number));
  EXPECT_EQ(Kind, 1);
  return Number;
}

// Every row gives its key and a record built for that key, loaded or not.
void ExpectRows(TNumberList& List, const std::vector<int32_t>& Numbers) {
  ASSERT_EQ(List.Records.Count, int32_t(Numbers.size()));
  for (int32_t I = 0; I < List.Records.Count; ++I) {
    EXPECT_EQ(NumberAt(List, I), Numbers[size_t(I)]) << "row " << I;
    const auto* Row = static_cast<const TRow*>(List.Get(I));
    ASSERT_NE(Row, nullptr) << "row " << I;
    EXPECT_EQ(Row->Number, Numbers[size_t(I)]);
    EXPECT_EQ(Row->Payload, PayloadOf(Numbers[size_t(I)]));
  }
}

TEST(CachedRecordListTest, RefusesRecordsSmallerThanTheirKey) {
  TCachedRecordList List;
  EXPECT_FALSE(List.Init(RecordKeySize - 1));
  EXPECT_TRUE(List.Init(RecordKeySize));
}

// The 2049th row takes the buffer of the highest-index other row; that row, read again, is
// rebuilt from its key and takes the buffer of the row now last in the load order.
TEST(CachedRecordListTest, TheRowPastThePoolTakesABufferAndRebuildsOnRead) {
  struct TCase {
    int32_t LastNumber;  // the 2049th row's number (the others are 10, 20, ...)
    int32_t LastIndex;
    int32_t FirstVictim;   // the row that gives up its buffer to the 2049th
    int32_t SecondVictim;  // the one that gives up its buffer when FirstVictim is read
  };
  const TCase Cases[] = {
      {MaxPooledRecords * 10 + 10, MaxPooledRecords, MaxPooledRecords - 1, MaxPooledRecords - 2},
      {5, 0, MaxPooledRecords, MaxPooledRecords - 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.LastIndex);
    TNumberList* List = NewList();
    ASSERT_NE(List, nullptr);
    std::vector<int32_t> Numbers;
    for (int32_t I = 0; I < MaxPooledRecords; ++I) {
      ASSERT_EQ(Insert(*List, (I + 1) * 10), I);
      Numbers.push_back((I + 1) * 10);
    }
    EXPECT_EQ(List->PoolCount, MaxPooledRecords);
    EXPECT_EQ(List->LoadCount, 0);
    ASSERT_EQ(Insert(*List, Case.LastNumber), Case.LastIndex);
    Numbers.insert(Numbers.begin() + Case.LastIndex, Case.LastNumber);
    EXPECT_EQ(List->PoolCount, MaxPooledRecords);
    EXPECT_TRUE(List->IsLoaded(Case.LastIndex));
    EXPECT_FALSE(List->IsLoaded(Case.FirstVictim));
    EXPECT_EQ(List->LoadOrder[0], Case.LastIndex);
    EXPECT_EQ(List->LoadCount, MaxPooledRecords);
    EXPECT_EQ(NumberAt(*List, Case.FirstVictim), Numbers[size_t(Case.FirstVictim)]);
    EXPECT_EQ(List->Loads, 0);

    const auto* Row = static_cast<const TRow*>(List->Get(Case.FirstVictim));
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Number, Numbers[size_t(Case.FirstVictim)]);
    EXPECT_EQ(Row->Payload, PayloadOf(Row->Number));
    EXPECT_EQ(List->Loads, 1);
    EXPECT_TRUE(List->IsLoaded(Case.FirstVictim));
    EXPECT_FALSE(List->IsLoaded(Case.SecondVictim));
    EXPECT_EQ(List->LoadOrder[0], Case.FirstVictim);
    EXPECT_EQ(NumberAt(*List, Case.SecondVictim), Numbers[size_t(Case.SecondVictim)]);
    ExpectRows(*List, Numbers);
    delete List;
  }
}

// Before the pool is full the load order is empty and a search only halves the range; once
// it is kept, the row loaded last is found with one comparison.
TEST(CachedRecordListTest, SearchHalvesWithoutLoadOrderAndTriesLoadedRowsFirst) {
  TNumberList* List = NewList();
  ASSERT_NE(List, nullptr);
  for (int32_t I = 0; I < 1000; ++I) Insert(*List, I * 2);
  ASSERT_EQ(List->LoadCount, 0);
  struct TCase {
    int32_t Number;
    bool Found;
    int32_t Index;
  };
  const TCase Cases[] = {{0, true, 0}, {1998, true, 999}, {777, false, 389}, {-1, false, 0}, {5000, false, 1000}};
  for (const TCase& Case : Cases) {
    const TRow Key = MakeRow(Case.Number);
    int32_t Index = -1;
    List->Compares = 0;
    EXPECT_EQ(List->FindKey(&Key, nullptr, Index), Case.Found) << Case.Number;
    EXPECT_EQ(Index, Case.Index) << Case.Number;
    EXPECT_LE(List->Compares, 10) << Case.Number;  // ceil(log2(1001))
  }
  EXPECT_EQ(List->Loads, 0);

  for (int32_t I = 1000; I < MaxPooledRecords + 10; ++I) Insert(*List, I * 2);
  ASSERT_GT(List->LoadCount, 0);
  const int32_t Recent = List->LoadOrder[0];
  const TRow Key = MakeRow(NumberAt(*List, Recent));
  int32_t Index = -1;
  List->Compares = 0;
  EXPECT_TRUE(List->FindKey(&Key, nullptr, Index));
  EXPECT_EQ(Index, Recent);
  EXPECT_EQ(List->Compares, 1);
  delete List;
}

// A failed allocation for row 1 makes row 0 give up its buffer; later rows get buffers of
// their own again and join the load order in front.
TEST(CachedRecordListTest, FailedAllocationAtRowOneTakesTheOtherRowsBuffer) {
  TNumberList* List = NewList();
  ASSERT_NE(List, nullptr);
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    Insert(*List, 10);
    Heap.FailRequest(1);
    ASSERT_EQ(Insert(*List, 20), 1);
    EXPECT_EQ(List->PoolCount, 1);
    EXPECT_FALSE(List->IsLoaded(0));
    EXPECT_TRUE(List->IsLoaded(1));
    ASSERT_EQ(List->LoadCount, 1);
    EXPECT_EQ(List->LoadOrder[0], 1);

    Insert(*List, 30);
    EXPECT_EQ(List->PoolCount, 2);
    ASSERT_EQ(List->LoadCount, 2);
    EXPECT_EQ(List->LoadOrder[0], 2);
    EXPECT_EQ(List->LoadOrder[1], 1);
    ExpectRows(*List, {10, 20, 30});
  }
  delete List;
}

// A row whose first buffer could not be had holds only its key; when rows sorted before it
// push it to the highest index, it still must not be picked to give up a buffer it lacks.
TEST(CachedRecordListTest, ARowWithoutBufferIsNeverAskedToGiveOneUp) {
  TNumberList* List = NewList();
  ASSERT_NE(List, nullptr);
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    // Rows are placed by index: a search would build the bare row's record on the way.
    Heap.FailRequest(1);
    const TRow Rows[] = {MakeRow(50), MakeRow(10), MakeRow(20), MakeRow(30)};
    ASSERT_TRUE(List->InsertItemAt(0, &Rows[0]));
    EXPECT_EQ(List->PoolCount, 0);
    EXPECT_FALSE(List->IsLoaded(0));
    ASSERT_TRUE(List->InsertItemAt(0, &Rows[1]));
    ASSERT_TRUE(List->InsertItemAt(1, &Rows[2]));
    Heap.FailRequest(1);
    ASSERT_TRUE(List->InsertItemAt(2, &Rows[3]));
    EXPECT_EQ(NumberAt(*List, 3), 50);
    EXPECT_FALSE(List->IsLoaded(3));
    EXPECT_FALSE(List->IsLoaded(1));  // 20, the highest loaded row
    EXPECT_TRUE(List->IsLoaded(2));
    ExpectRows(*List, {10, 20, 30, 50});
  }
  delete List;
}

TEST(CachedRecordListTest, NoBufferAtAllKeepsTheKeyAndGetFails) {
  TNumberList* List = NewList();
  ASSERT_NE(List, nullptr);
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    Heap.FailRequest(1, true);
    ASSERT_EQ(Insert(*List, 7), 0);
    EXPECT_EQ(NumberAt(*List, 0), 7);
    EXPECT_EQ(List->Get(0), nullptr);
    Heap.FailRequest(0);
    const auto* Row = static_cast<const TRow*>(List->Get(0));
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Payload, PayloadOf(7));
  }
  delete List;
}

// Removing rows, loaded or not, before and after the pool ran full, keeps every other row's
// key and record, and frees the buffers of the removed ones.
TEST(CachedRecordListTest, RemovedRowsGiveTheirBuffersBack) {
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    TNumberList* List = NewList();
    ASSERT_NE(List, nullptr);
    std::vector<int32_t> Numbers;
    for (int32_t I = 0; I < MaxPooledRecords + 3; ++I) {
      Insert(*List, I);
      Numbers.push_back(I);
    }
    ASSERT_GT(List->LoadCount, 0);
    const int32_t Unloaded = MaxPooledRecords - 1;  // gave its buffer to a later row
    ASSERT_FALSE(List->IsLoaded(Unloaded));
    for (int32_t Index : {0, Unloaded - 1, Unloaded - 1, 5}) {
      List->FreeItemAt(Index);
      Numbers.erase(Numbers.begin() + Index);
    }
    EXPECT_EQ(List->PoolCount, MaxPooledRecords - 3);
    for (int32_t I = 0; I < List->LoadCount; ++I) EXPECT_TRUE(List->IsLoaded(List->LoadOrder[I]));
    ExpectRows(*List, Numbers);
    delete List;
  }
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

}  // namespace

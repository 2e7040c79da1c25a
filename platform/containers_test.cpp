/*
 * Tests of the record vector and of the sorted and owning collections, run on a counting heap that
 * can be told to refuse requests. The fixture puts that heap in place for each test and checks at
 * the end that no block is still held, so every test must delete what it made. Two small
 * collections keyed by the first 32 bits of an 8-byte pair supply the hooks, and Contents reads
 * either of them back as pairs. The expected values come from plain arrays, hand-worked tables and
 * the heap's own counters.
 */
#include "platform/containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/memblock.h"

namespace {

// Equality includes Payload, so a test can tell apart records with equal keys; the ordering
// includes it too, so that sorting two lists of the same pairs gives the same sequence.
struct TPair {
  uint32_t Key;
  uint32_t Payload;
  bool operator==(const TPair&) const = default;
  bool operator<(const TPair& B) const { return Key != B.Key ? Key < B.Key : Payload < B.Payload; }
};

// The values are compared, not subtracted: 1 - 3 in unsigned 32 bits is 4294967294, which would
// lose the order.
int CompareU32(uint32_t A, uint32_t B) { return A < B ? -1 : A > B ? 1 : 0; }

// Records keyed by their first 32 bits.
int CompareFirstU32(const void* Key, const void* ItemKey, bool Descending) {
  uint32_t A, B;
  std::memcpy(&A, Key, 4);
  std::memcpy(&B, ItemKey, 4);
  return Descending ? CompareU32(B, A) : CompareU32(A, B);
}

// Records of 8 bytes keyed by their first 32 bits; Descending flips the order for Resort.
class TPairCollection : public TSortedRecordCollection {
 public:
  bool Descending = false;
  int CompareKeys(const void* Key, void*, const void* ItemKey) const override {
    return CompareFirstU32(Key, ItemKey, Descending);
  }
  // The record serves as its own key, so KeyAt points straight into the vector's storage; this is
  // the case in which Resort depends on its copy of the key.
  const void* KeyOfItem(const void* Record) const override { return Record; }
  bool InsertItemAt(int32_t Index, const void* Item) override { return Records.InsertCopy(Index, Item); }
};

class TPairOwner : public TOwnedRecordCollection {
 public:
  bool Descending = false;
  int CompareKeys(const void* Key, void*, const void* ItemKey) const override {
    return CompareFirstU32(Key, ItemKey, Descending);
  }
};

// KeyAt leads to a whole pair in both collections: the slot itself in TPairCollection, the record
// block in TPairOwner.
template <typename T>
std::vector<TPair> Contents(const T& C) {
  std::vector<TPair> Out;
  for (int32_t I = 0; I < C.Records.Count; I++) {
    TPair P;
    std::memcpy(&P, C.KeyAt(I), sizeof P);
    Out.push_back(P);
  }
  return Out;
}

uint32_t U32At(const TRecordVector& V, int32_t Index) {
  uint32_t X;
  std::memcpy(&X, V.ItemAt(Index), 4);
  return X;
}

class Containers : public ::testing::Test {
 protected:
  // This runs after the test body, so an object the body did not delete shows up here as held
  // blocks.
  void TearDown() override {
    EXPECT_EQ(Heap.BlocksHeld, 0) << "blocks left behind";
    EXPECT_EQ(Heap.BytesHeld, 0);
  }
  // Heap is declared before Scope, which is made from it, so it is built first and destroyed last.
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope{Heap};
};

TEST_F(Containers, VectorStartsEmptyAndGrowsByDelta) {
  auto* V = NewObject<TRecordVector>(0, 5, 4);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->Items, nullptr);
  // A limit of 0 equals the starting limit, so SetLimit returns before it asks for storage.
  EXPECT_EQ(Heap.Requests, 0);
  uint32_t X = 7;
  ASSERT_TRUE(V->InsertCopy(0, &X));
  EXPECT_EQ(V->Limit, 5);
  EXPECT_EQ(Heap.LastRequest, BlockRequestSize(5 * 4));
  // One record is in already, so the fifth insertion here finds Count at 5 and takes the limit
  // from 5 to 10. It stores 4 at index 5.
  for (uint32_t I = 0; I < 5; I++) ASSERT_TRUE(V->InsertCopy(V->Count, &I));
  EXPECT_EQ(V->Limit, 10);
  EXPECT_EQ(V->Count, 6);
  EXPECT_EQ(U32At(*V, 0), 7u);
  EXPECT_EQ(U32At(*V, 5), 4u);
  delete V;
}

// Random insertions and deletions, valid and not, against a plain array.
TEST_F(Containers, VectorAgreesWithAModel) {
  auto* V = NewObject<TRecordVector>(2, 3, 4);
  ASSERT_NE(V, nullptr);
  std::vector<uint32_t> Model;
  // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
  std::mt19937 Random(5);
  for (uint32_t Step = 0; Step < 3000; Step++) {
    auto Size = static_cast<int32_t>(Model.size());
    int32_t Index = static_cast<int32_t>(Random() % (Model.size() + 3)) - 1;  // -1 .. Count + 1
    bool Valid = Index >= 0 && Index <= Size;
    switch (Random() % 3) {
      case 0:
        ASSERT_EQ(V->InsertCopy(Index, &Step), Valid) << Index;
        if (Valid) Model.insert(Model.begin() + Index, Step);
        break;
      case 1: {
        void* Slot = V->InsertSlot(Index);
        ASSERT_EQ(Slot != nullptr, Valid) << Index;
        if (Valid) {
          // The slot comes back uninitialised and has to be filled before the vector is compared
          // with the model.
          std::memcpy(Slot, &Step, 4);
          Model.insert(Model.begin() + Index, Step);
        }
        break;
      }
      default:
        V->DeleteAt(Index);
        // Index equal to Size is valid for an insertion but not for a deletion, so Valid cannot be
        // used here. DeleteAt returns nothing; its effect shows in the checks of Count and
        // contents.
        if (Index >= 0 && Index < Size) Model.erase(Model.begin() + Index);
    }
    ASSERT_EQ(V->Count, static_cast<int32_t>(Model.size()));
    ASSERT_GE(V->Limit, V->Count);
  }
  for (int32_t I = 0; I < V->Count; I++) ASSERT_EQ(U32At(*V, I), Model[static_cast<size_t>(I)]);
  EXPECT_EQ(V->ItemAt(-1), nullptr);
  EXPECT_EQ(V->ItemAt(V->Count), nullptr);
  delete V;
}

TEST_F(Containers, SetLimit) {
  auto* V = NewObject<TRecordVector>(8, 4, 4);
  ASSERT_NE(V, nullptr);
  for (uint32_t I = 0; I < 3; I++) ASSERT_TRUE(V->InsertCopy(V->Count, &I));

  EXPECT_TRUE(V->SetLimit(0));  // raised to Count
  EXPECT_EQ(V->Limit, 3);
  int32_t Requests = Heap.Requests;
  EXPECT_TRUE(V->SetLimit(3));
  EXPECT_EQ(Heap.Requests, Requests) << "the same limit needs no storage";

  EXPECT_TRUE(V->SetLimit(20));
  uint8_t* Storage = V->Items;
  // Even a shrink needs a new block, here of 40 bytes. When that is refused, the vector keeps its
  // larger one.
  Heap.FailRequest(1);
  EXPECT_TRUE(V->SetLimit(10)) << "a failed shrink counts as success";
  EXPECT_EQ(V->Limit, 20);
  EXPECT_EQ(V->Items, Storage);
  Heap.FailRequest(1);
  EXPECT_FALSE(V->SetLimit(30));
  EXPECT_EQ(V->Limit, 20);
  EXPECT_EQ(V->Items, Storage);
  // Above what 32-bit storage can hold: refused before the heap is asked.
  Requests = Heap.Requests;
  // 7FFFFFFFh div 4 is 536870911; one record more needs 2147483648 bytes, one beyond the signed
  // 32-bit range.
  EXPECT_FALSE(V->SetLimit(0x7FFFFFFF / 4 + 1));
  EXPECT_EQ(Heap.Requests, Requests);

  for (uint32_t I = 0; I < 3; I++) EXPECT_EQ(U32At(*V, static_cast<int32_t>(I)), I);
  delete V;
}

TEST_F(Containers, InitRefuses) {
  // The last case is one record too many: 134217728 records of 16 bytes make 2147483648 bytes. All
  // of these are refused before storage is requested, which the request count below confirms.
  struct {
    int32_t Limit, Delta, ItemSize;
  } const Cases[] = {{1, 1, 0}, {1, 1, -4}, {-1, 1, 4}, {1, -1, 4}, {0x7FFFFFFF / 16 + 1, 1, 16}};
  for (const auto& C : Cases)
    EXPECT_EQ(NewObject<TRecordVector>(C.Limit, C.Delta, C.ItemSize), nullptr) << C.Limit << " " << C.ItemSize;
  EXPECT_EQ(Heap.Requests, 0);

  Heap.FailRequest(1);
  EXPECT_EQ(NewObject<TRecordVector>(10, 1, 4), nullptr);
  // The largest accepted limit asks for the largest block, not a wrapped size.
  Heap.FailRequest(1);
  // 134217727 records of 16 bytes are 7FFFFFF0h bytes. The heap is made to refuse, so the test
  // sees the size asked for without holding such a block.
  EXPECT_EQ(NewObject<TRecordVector>(0x7FFFFFFF / 16, 1, 16), nullptr);
  EXPECT_EQ(Heap.LastRequest, BlockRequestSize(0x7FFFFFF0));

  Heap.FailRequest(1);
  // Here the refusal passes from the inner vector through the collection's Init to NewObject. The
  // next line is refused for its record size alone.
  EXPECT_EQ(NewObject<TPairCollection>(4, 4, 8), nullptr);
  EXPECT_EQ(NewObject<TOwnedRecordCollection>(4, 4, 0), nullptr);
}

TEST_F(Containers, InsertionIntoAFullVectorThatCannotGrow) {
  // With two records of 8 bytes in place, the third case wants 2147483649 records, more than
  // INT32_MAX. The fourth wants 268435458, which fits an int32_t but exceeds the 268435455 that
  // 7FFFFFFFh bytes can hold.
  struct {
    const char* Why;
    int32_t Delta;
    int32_t FailRequest;
  } const Cases[] = {
      {"Delta 0", 0, 0},
      {"growth refused by the heap", 4, 1},
      {"Count + Delta beyond 32 bits", 0x7FFFFFFF, 0},
      {"capacity bytes beyond 32 bits", 0x10000000, 0},
  };
  for (const auto& C : Cases) {
    auto* V = NewObject<TRecordVector>(2, C.Delta, 8);
    ASSERT_NE(V, nullptr);
    TPair A{1, 2}, B{3, 4};
    ASSERT_TRUE(V->InsertCopy(0, &A));
    ASSERT_TRUE(V->InsertCopy(1, &B));
    uint8_t* Storage = V->Items;
    int32_t Requests = Heap.Requests;
    // Both insertions below try to grow the vector, so in the heap case each of them makes its own
    // request.
    Heap.FailRequest(C.FailRequest, true);
    EXPECT_FALSE(V->InsertCopy(0, &B)) << C.Why;
    EXPECT_EQ(V->InsertSlot(2), nullptr) << C.Why;
    Heap.FailRequest(0);
    EXPECT_EQ(V->Count, 2) << C.Why;
    EXPECT_EQ(V->Limit, 2) << C.Why;
    EXPECT_EQ(V->Items, Storage) << C.Why;
    EXPECT_EQ(std::memcmp(V->ItemAt(0), &A, 8), 0) << C.Why;
    EXPECT_EQ(std::memcmp(V->ItemAt(1), &B, 8), 0) << C.Why;
    // In the last two cases the sizes alone must rule out the growth, before the heap is asked.
    if (C.FailRequest == 0 && C.Delta != 0) {
      EXPECT_EQ(Heap.Requests, Requests) << C.Why;
    }
    delete V;
  }
}

TEST_F(Containers, FindKeyAndInsertSorted) {
  auto* C = NewObject<TPairCollection>(0, 4, 8);
  ASSERT_NE(C, nullptr);
  // The odd starting value shows that a failed search sets Index too.
  int32_t Index = -5;
  uint32_t Five = 5;
  EXPECT_FALSE(C->FindKey(&Five, nullptr, Index));
  EXPECT_EQ(Index, 0);

  for (uint32_t K : {50u, 10u, 40u, 20u, 30u}) {
    TPair Item{K, K};
    EXPECT_GE(C->InsertSorted(&Item), 0);
  }
  TPair Again{30, 999};
  // The result is the place of the 30 already there, and the contents below show that its payload
  // was not replaced by 999.
  EXPECT_EQ(C->InsertSorted(&Again), 2);
  EXPECT_EQ(C->Records.Count, 5) << "an equal key is not inserted twice";
  EXPECT_EQ(Contents(*C), (std::vector<TPair>{{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}}));

  // A missing key gives its insertion place. For 60, Mid 2 (30) moves Low to 3, Mid 4 (50) moves
  // it to 5, and Index is 5, the end.
  struct {
    uint32_t Key;
    bool Found;
    int32_t Index;
  } const Cases[] = {{5, false, 0}, {10, true, 0}, {25, false, 2}, {50, true, 4}, {60, false, 5}};
  for (const auto& K : Cases) {
    EXPECT_EQ(C->FindKey(&K.Key, nullptr, Index), K.Found) << K.Key;
    EXPECT_EQ(Index, K.Index) << K.Key;
  }
  delete C;
}

TEST_F(Containers, EqualKeys) {
  auto* C = NewObject<TPairCollection>(0, 4, 8);
  ASSERT_NE(C, nullptr);
  C->Duplicates = true;
  // Each new item goes in before the equal one the search hits, so insertion order is not kept:
  // the payloads end up as 1, 3, 2, 0.
  for (uint32_t P = 0; P < 4; P++) {
    TPair Item{7, P};
    ASSERT_GE(C->InsertSorted(&Item), 0);
  }
  // The search meets the middle one of four equal keys first, and a duplicate goes in before it.
  uint32_t Seven = 7;
  int32_t Index;
  EXPECT_TRUE(C->FindKey(&Seven, nullptr, Index));
  // Over the range 0 to 4 the first Mid is 2, and its key is equal at once.
  EXPECT_EQ(Index, 2);
  TPair Item{7, 9};
  EXPECT_EQ(C->InsertSorted(&Item), 2);
  EXPECT_EQ(C->Records.Count, 5);
  EXPECT_EQ(Contents(*C)[2], Item);

  // IndexOfItem compares the first 32 bits only and finds the first record.
  TPair Probe{7, 12345};
  EXPECT_EQ(C->IndexOfItem(&Probe), 0);
  Probe.Key = 8;
  EXPECT_EQ(C->IndexOfItem(&Probe), -1);

  TPair Out{};
  EXPECT_TRUE(C->CopyItemAt(2, &Out));
  EXPECT_EQ(Out, Item);
  EXPECT_FALSE(C->CopyItemAt(5, &Out));
  delete C;
}

template <typename T>
void CheckResort(T& C, const std::vector<TPair>& Input) {
  // InsertItemAt at the end bypasses the search, so the records enter in the order given and
  // Resort has work to do.
  for (const auto& P : Input) ASSERT_TRUE(C.InsertItemAt(C.Records.Count, &P));
  TPair KeyBuffer, ItemBuffer;
  // Just the first 4 bytes of KeyBuffer are filled, which is all that CompareKeys reads of a key.
  C.Resort(&KeyBuffer, &ItemBuffer, 4);
  std::vector<TPair> After = Contents(C);
  for (size_t I = 1; I < After.size(); I++)
    ASSERT_LE(C.CompareKeys(&After[I - 1], nullptr, &After[I]), 0) << "not sorted at " << I;
  // Resort does not keep the order of equal keys, so both lists are sorted by key and payload
  // before they are compared.
  std::vector<TPair> A = Input, B = After;
  std::sort(A.begin(), A.end());
  std::sort(B.begin(), B.end());
  EXPECT_EQ(A, B) << "records lost or duplicated";
  C.FreeAllItems();
}

TEST_F(Containers, ResortSortsAndKeepsEveryRecord) {
  std::mt19937 Random(9);
  // Ascending, the last input goes from 1, 3, 5, 2 to 1, 5, 2, 3, then to 1, 2, 3, 5: 3 and 5 join
  // the run at the back, and 2 then goes in before them.
  std::vector<std::vector<TPair>> Inputs = {{}, {{1, 0}}, {{2, 0}, {1, 1}}, {{1, 0}, {3, 1}, {5, 2}, {2, 3}}};
  std::vector<TPair> Ordered, Reversed, Equal, Mixed;
  for (uint32_t I = 0; I < 200; I++) {
    Ordered.push_back({I, I});
    Reversed.push_back({200 - I, I});
    Equal.push_back({4, I});
    // With 200 records on 20 key values, equal keys are certain to occur among unequal ones.
    Mixed.push_back({static_cast<uint32_t>(Random() % 20), I});
  }
  Inputs.insert(Inputs.end(), {Ordered, Reversed, Equal, Mixed});
  for (const auto& Input : Inputs) {
    for (bool Descending : {false, true}) {
      auto* C = NewObject<TPairCollection>(0, 16, 8);
      ASSERT_NE(C, nullptr);
      C->Descending = Descending;
      CheckResort(*C, Input);
      delete C;
      // The owned collection moves its pointers, so no block is copied, lost or freed twice.
      auto* O = NewObject<TPairOwner>(0, 16, 8);
      ASSERT_NE(O, nullptr);
      O->Descending = Descending;
      CheckResort(*O, Input);
      delete O;
    }
  }
}

TEST_F(Containers, OwnedCollectionKeepsCopiesAndFreesThem) {
  auto* O = NewObject<TPairOwner>(0, 2, 8);
  ASSERT_NE(O, nullptr);
  EXPECT_EQ(O->Records.ItemSize, static_cast<int32_t>(sizeof(void*)));
  for (uint32_t K : {3u, 1u, 2u}) {
    TPair P{K, K * 10};
    ASSERT_GE(O->InsertSorted(&P), 0);
    P.Payload = 0;  // the collection holds its own copy
  }
  EXPECT_EQ(Contents(*O), (std::vector<TPair>{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(Heap.BlocksHeld, 1 + 3);  // the pointer storage and one block per record

  // The key of an item is its record block.
  EXPECT_EQ(O->KeyAt(1), O->RecordAt(1));
  EXPECT_EQ(O->KeyAt(3), nullptr);
  // IndexOfItem compares whole pointers.
  void* Second = O->RecordAt(1);
  EXPECT_EQ(O->IndexOfItem(&Second), 1);

  // The record block is released, but the pointer storage keeps its room for four.
  O->FreeItemAt(0);
  EXPECT_EQ(Contents(*O), (std::vector<TPair>{{2, 20}, {3, 30}}));
  EXPECT_EQ(Heap.BlocksHeld, 1 + 2);

  // A failed block allocation, and a failed growth of the pointer storage, keep nothing.
  TPair P{9, 9};
  // InsertItemAt asks for the record block first, so this refusal comes before the pointer storage
  // is touched.
  Heap.FailRequest(1);
  EXPECT_EQ(O->InsertSorted(&P), -1);
  EXPECT_EQ(O->Records.Count, 2);
  EXPECT_EQ(Heap.BlocksHeld, 1 + 2);
  for (uint32_t K : {4u, 5u}) {
    TPair Fill{K, 0};
    ASSERT_GE(O->InsertSorted(&Fill), 0);
  }
  // The next insertion has to grow the pointer storage, or the refusal set up below would not be
  // reached.
  ASSERT_EQ(O->Records.Count, O->Records.Limit);
  Heap.FailRequest(2);  // the record block comes first, then the pointer storage fails to grow
  EXPECT_EQ(O->InsertSorted(&P), -1);
  EXPECT_EQ(O->Records.Count, 4);
  // The new record block had already been allocated when the growth failed; the count shows it was
  // given back.
  EXPECT_EQ(Heap.BlocksHeld, 1 + 4);

  // Disposing through the root frees every record block.
  TBaseObject* Root = O;
  // The virtual destructor of the root leads to the owning collection's, which frees the blocks
  // before the vector releases the pointers.
  delete Root;
}

TEST_F(Containers, OwnedIndexOfItemComparesThePointerWhole) {
  auto* O = NewObject<TPairOwner>(4, 4, 8);
  ASSERT_NE(O, nullptr);
  // Two addresses with equal low halves, put in as raw items and taken out before disposal.
  uint64_t Low = 0x00000010, High = 0x100000010;
  void* A = reinterpret_cast<void*>(static_cast<uintptr_t>(Low));
  void* B = reinterpret_cast<void*>(static_cast<uintptr_t>(High));
  ASSERT_TRUE(O->Records.InsertCopy(0, &A));
  ASSERT_TRUE(O->Records.InsertCopy(1, &B));
  EXPECT_EQ(O->IndexOfItem(&B), 1);
  // These addresses belong to no block, so they must be gone before the destructor hands the
  // remaining items to FreeBlock.
  O->Records.Count = 0;
  delete O;
}

TEST_F(Containers, CollectionFreesItemsLastToFirst) {
  class TRecorder : public TPairCollection {
   public:
    std::vector<uint32_t>* Freed = nullptr;
    void FreeItem(void* Record) override {
      uint32_t K;
      std::memcpy(&K, Record, 4);
      Freed->push_back(K);
    }
    // The override can still be reached here. When the base destructors call FreeAllItems again,
    // Count is 0 and nothing is freed twice.
    ~TRecorder() override { FreeAllItems(); }
  };
  std::vector<uint32_t> Freed;
  auto* C = NewObject<TRecorder>(0, 4, 8);
  ASSERT_NE(C, nullptr);
  // FreeItem writes through this pointer, so it is set before any item can be freed.
  C->Freed = &Freed;
  for (uint32_t K : {1u, 2u, 3u, 4u}) {
    TPair Item{K, 0};
    ASSERT_GE(C->InsertSorted(&Item), 0);
  }
  C->FreeItemAt(1);
  EXPECT_EQ(Freed, (std::vector<uint32_t>{2}));
  EXPECT_EQ(Contents(*C), (std::vector<TPair>{{1, 0}, {3, 0}, {4, 0}}));
  C->FreeItemAt(3);  // outside: nothing
  delete C;
  // The 2 comes from FreeItemAt; the rest are freed by the destructor, from the last index down.
  EXPECT_EQ(Freed, (std::vector<uint32_t>{2, 4, 3, 1}));
}

}  // namespace

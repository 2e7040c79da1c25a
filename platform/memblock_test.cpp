/*
 * Tests the sized blocks against a heap that counts requests, fails chosen ones and fills newly
 * allocated memory with 0xAA. The fixture installs that heap for the length of one test, so the
 * counters start at zero, and checks at the end that nothing is still held; a test therefore has
 * to free each block it gets. Known byte patterns written before a clone or resize show afterwards
 * whether the data survived.
 */
#include "platform/memblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Hands out memory full of 0xAA, so that uninitialised or half-copied data shows.
class TDirtyHeap : public TCountingBlockHeap {
 public:
  // An injected failure comes back from the base class as nullptr, so the fill has to be skipped
  // for it.
  void* Allocate(size_t Bytes) override {
    void* Block = TCountingBlockHeap::Allocate(Bytes);
    if (Block != nullptr) std::memset(Block, 0xAA, Bytes);
    return Block;
  }
};

class MemBlock : public ::testing::Test {
 protected:
  // Runs while Heap and Scope still exist, so a block that a test forgot to free shows here as a
  // nonzero count.
  void TearDown() override {
    EXPECT_EQ(Heap.BlocksHeld, 0);
    EXPECT_EQ(Heap.BytesHeld, 0);  // every block gave back exactly what it took
  }
  TDirtyHeap Heap;
  // Declared after Heap, so it is destroyed first: the previous heap is back in place before Heap
  // goes away.
  TBlockHeapScope Scope{Heap};
};

std::vector<uint8_t> Pattern(int32_t Size, uint8_t Seed) {
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
  for (size_t I = 0; I < Bytes.size(); I++) Bytes[I] = static_cast<uint8_t>(Seed + I * 7);
  return Bytes;
}

void Fill(void* Data, const std::vector<uint8_t>& Bytes) { std::memcpy(Data, Bytes.data(), Bytes.size()); }

// Count must not exceed the size of Bytes; after a shrinking resize it is the smaller, new size.
bool Holds(const void* Data, const std::vector<uint8_t>& Bytes, size_t Count) {
  return std::memcmp(Data, Bytes.data(), Count) == 0;
}

TEST_F(MemBlock, SizeAndHeapRequest) {
  struct {
    int32_t Size;
    size_t Request;  // 8-byte header plus data, rounded up to 8
  } const Cases[] = {{1, 16}, {8, 16}, {9, 24}, {300, 312}};
  for (const auto& C : Cases) {
    void* Data = AllocBlock(C.Size);
    ASSERT_NE(Data, nullptr) << C.Size;
    EXPECT_EQ(GetBlockSize(Data), C.Size);
    EXPECT_EQ(Heap.LastRequest, C.Request) << C.Size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Data) % 8, 0u) << "records with 64-bit fields need 8-byte alignment";
    std::memset(Data, 1, static_cast<size_t>(C.Size));  // the whole size is usable (ASan checks)
    FreeBlock(Data);
    EXPECT_EQ(Data, nullptr);
  }
}

TEST_F(MemBlock, SizesOutsideTheRangeGiveNilWithoutAskingTheHeap) {
  for (int32_t Size : {0, -1, INT32_MIN, BlockMaxSize + 1, 0x7FFFFFFF}) {
    EXPECT_EQ(AllocBlock(Size), nullptr) << Size;
    EXPECT_EQ(AllocZeroBlock(Size), nullptr) << Size;
  }
  // Still zero, so the sizes were refused before the heap was asked.
  EXPECT_EQ(Heap.Requests, 0);
  // The largest size still reaches the heap, with a request inside the signed 32-bit range.
  Heap.FailRequest(1);
  // The failure armed above keeps the test from really taking 2 GB, while LastRequest still
  // records the amount: 0x7FFFFFF0 + 8, already a multiple of 8.
  EXPECT_EQ(AllocBlock(BlockMaxSize), nullptr);
  EXPECT_EQ(Heap.LastRequest, 0x7FFFFFF8u);
}

TEST_F(MemBlock, OutOfMemoryGivesNil) {
  Heap.FailRequest(1);
  EXPECT_EQ(AllocBlock(10), nullptr);
  Heap.FailRequest(1);
  EXPECT_EQ(AllocZeroBlock(10), nullptr);
  // Without Persist a failure is used up by one request, so this allocation succeeds with no call
  // to disarm the heap.
  void* Data = AllocBlock(10);
  ASSERT_NE(Data, nullptr);
  Heap.FailRequest(1);
  EXPECT_EQ(CloneBlock(Data), nullptr);
  FreeBlock(Data);
}

TEST_F(MemBlock, ZeroBlockClearsEveryDataByte) {
  auto* Data = static_cast<uint8_t*>(AllocZeroBlock(13));
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(GetBlockSize(Data), 13);
  // 13 is not a multiple of 8, so a clear that stops at the last full 8 bytes would leave 0xAA in
  // bytes 8 to 12.
  for (int I = 0; I < 13; I++) EXPECT_EQ(Data[I], 0) << I;
  FreeBlock(Data);
}

TEST_F(MemBlock, CloneCopiesExactlyTheStoredSize) {
  auto Bytes = Pattern(300, 3);
  void* Data = AllocBlock(300);
  ASSERT_NE(Data, nullptr);
  Fill(Data, Bytes);
  // Mark the padding of the rounded request behind the data: a copy of it would show.
  std::memset(static_cast<uint8_t*>(Data) + 300, 0x55, BlockRequestSize(300) - BlockHeaderSize - 300);
  auto* Copy = static_cast<uint8_t*>(CloneBlock(Data));
  ASSERT_NE(Copy, nullptr);
  EXPECT_NE(Copy, Data);
  EXPECT_EQ(GetBlockSize(Copy), 300);
  EXPECT_EQ(Heap.LastRequest, BlockRequestSize(300));
  EXPECT_TRUE(Holds(Copy, Bytes, 300));
  // The request for 300 bytes is 312, which leaves 312 - 8 - 300 = 4 padding bytes. In the copy
  // they must still hold the heap's 0xAA, not the 0x55 written behind the source.
  for (int I = 300; I < 304; I++) EXPECT_EQ(Copy[I], 0xAA) << "byte " << I << " past the size was copied";
  FreeBlock(Data);
  FreeBlock(Copy);
}

TEST_F(MemBlock, ResizeKeepsThePrefix) {
  // 10 to 12 needs the same 24-byte request before and after, so there the stored size has to
  // change although the request does not. The last case grows one byte to about 2 MB.
  struct {
    int32_t From, To;
  } const Cases[] = {{10, 100}, {100, 10}, {10, 12}, {1, BlockMaxSize / 1024}};
  for (const auto& C : Cases) {
    auto Bytes = Pattern(C.From, 11);
    void* Data = AllocBlock(C.From);
    ASSERT_NE(Data, nullptr);
    Fill(Data, Bytes);
    ASSERT_TRUE(ResizeBlock(Data, C.To)) << C.From << "->" << C.To;
    EXPECT_EQ(GetBlockSize(Data), C.To);
    EXPECT_TRUE(Holds(Data, Bytes, static_cast<size_t>(std::min(C.From, C.To))));
    std::memset(Data, 2, static_cast<size_t>(C.To));
    FreeBlock(Data);
  }
}

TEST_F(MemBlock, ResizeOfNilAndToZero) {
  void* Data = nullptr;
  EXPECT_TRUE(ResizeBlock(Data, 0));
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(Heap.Requests, 0);

  EXPECT_FALSE(ResizeBlock(Data, -5));
  EXPECT_EQ(Data, nullptr);

  ASSERT_TRUE(ResizeBlock(Data, 5));
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(GetBlockSize(Data), 5);

  EXPECT_TRUE(ResizeBlock(Data, 0));
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

TEST_F(MemBlock, FailedResizeKeepsTheOldBlock) {
  auto Bytes = Pattern(40, 5);
  auto* Data = static_cast<uint8_t*>(AllocBlock(40));
  ASSERT_NE(Data, nullptr);
  Fill(Data, Bytes);
  uint8_t* Before = Data;
  struct {
    int32_t NewSize;
    bool InjectFailure;
  } const Cases[] = {{4000, true}, {1, true}, {-1, false}, {BlockMaxSize + 1, false}, {0x7FFFFFFF, false}};
  // Shrinking to 1 byte also asks the heap and so can fail. The last three sizes are refused for
  // their value, with no failure armed.
  for (const auto& C : Cases) {
    if (C.InjectFailure) Heap.FailRequest(1);
    EXPECT_FALSE(ResizeBlock(Data, C.NewSize)) << C.NewSize;
    EXPECT_EQ(Data, Before);
    EXPECT_EQ(GetBlockSize(Data), 40);
    EXPECT_TRUE(Holds(Data, Bytes, 40));
  }
  Heap.FailRequest(0);
  FreeBlock(Data);
}

TEST_F(MemBlock, PersistentFailureAndItsEnd) {
  // The first allocation passes, the second fails, and Persist makes the third fail too, until
  // FailRequest(0) ends it.
  Heap.FailRequest(2, true);
  void* First = AllocBlock(8);
  EXPECT_NE(First, nullptr);
  EXPECT_EQ(AllocBlock(8), nullptr);
  EXPECT_EQ(AllocBlock(8), nullptr);
  Heap.FailRequest(0);
  void* Later = AllocBlock(8);
  EXPECT_NE(Later, nullptr);
  FreeBlock(First);
  FreeBlock(Later);
}

}  // namespace

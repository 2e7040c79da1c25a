// Sized blocks: heap blocks that carry their data size in front of the data, so that an
// owner can free, copy or resize a buffer from its data pointer alone.
#pragma once

#include <cstddef>
#include <cstdint>

// Layout of a block: 4 reserved bytes, the signed 32-bit size, then the data. The reserved
// word keeps the data 8-byte aligned, so records with 64-bit fields and pointers can live in
// a block; the size still sits just in front of the data.
constexpr int32_t BlockHeaderSize = 8;
// Largest data size: its heap request must stay within the signed 32-bit range of the
// program's heap.
constexpr int32_t BlockMaxSize = 0x7FFFFFF0;

// The heap request for Size data bytes: header plus data, rounded up to 8. 0 for a size
// that is not 1..BlockMaxSize.
size_t BlockRequestSize(int32_t Size);

// A new block of Size data bytes (not initialised); nullptr for Size <= 0, a size above
// BlockMaxSize, or when the heap cannot satisfy the request.
void* AllocBlock(int32_t Size);
// As AllocBlock, with the data bytes set to zero.
void* AllocZeroBlock(int32_t Size);
// The size stored in front of Data; 0 for nullptr.
int32_t GetBlockSize(const void* Data);
// A new block of the same size holding a copy of all data bytes; nullptr when out of memory
// (or for nullptr).
void* CloneBlock(const void* Data);

// Returns the block to the heap. nullptr is ignored.
void ReleaseBlock(void* Data);
// See ResizeBlock.
bool ResizeBlockData(void*& Data, int32_t NewSize);

// Frees the block and sets the caller's pointer to nullptr.
template <typename T>
void FreeBlock(T*& Data) {
  ReleaseBlock(Data);
  Data = nullptr;
}

// NewSize 0 frees the block (pointer becomes nullptr) and gives true. A nullptr Data
// allocates as AllocBlock. Otherwise the block is resized, keeping the first min(old, new)
// data bytes, and Data follows it if it moved. On failure (out of memory, a negative size or
// one above BlockMaxSize) the result is false and Data and the old block stay as they were.
template <typename T>
bool ResizeBlock(T*& Data, int32_t NewSize) {
  void* Raw = Data;
  bool Ok = ResizeBlockData(Raw, NewSize);
  Data = static_cast<T*>(Raw);
  return Ok;
}

// Where block memory comes from. The default heap is the C heap; tests and fault runs
// install their own to count requests or to make chosen requests fail.
class TBlockHeap {
 public:
  virtual ~TBlockHeap() = default;
  virtual void* Allocate(size_t Bytes);
  // As realloc: on failure nullptr, and Block is untouched.
  virtual void* Reallocate(void* Block, size_t OldBytes, size_t NewBytes);
  // Bytes is the amount that was requested for Block.
  virtual void Release(void* Block, size_t Bytes);
};

// Installs Heap (nullptr: the default heap) and returns the one it replaces.
TBlockHeap* SetBlockHeap(TBlockHeap* Heap);

// A heap that counts what passes through it and fails chosen requests.
class TCountingBlockHeap : public TBlockHeap {
 public:
  int32_t Requests = 0;    // allocations and reallocations asked for
  size_t LastRequest = 0;  // bytes of the latest of them
  int32_t BlocksHeld = 0;
  int64_t BytesHeld = 0;  // requested bytes not yet given back

  // The Nth request from now fails (1: the next one); with Persist every later one fails
  // too. 0 stops failing.
  void FailRequest(int32_t N, bool Persist = false);

  void* Allocate(size_t Bytes) override;
  void* Reallocate(void* Block, size_t OldBytes, size_t NewBytes) override;
  void Release(void* Block, size_t Bytes) override;

 private:
  bool CountRequest(size_t Bytes);  // false when this request is to fail
  int32_t FailCountdown = 0;
  bool FailPersist = false;
  bool Failing = false;
};

// Installs a heap for the lifetime of the scope.
class TBlockHeapScope {
 public:
  explicit TBlockHeapScope(TBlockHeap& Heap) : Previous(SetBlockHeap(&Heap)) {}
  ~TBlockHeapScope() { SetBlockHeap(Previous); }
  TBlockHeapScope(const TBlockHeapScope&) = delete;
  TBlockHeapScope& operator=(const TBlockHeapScope&) = delete;

 private:
  TBlockHeap* Previous;
};

/*
 * Gives out memory blocks that know their own size. A header lies just before the data and keeps
 * the size in its last four bytes; callers see only the data pointer, and BaseOf steps back to the
 * real start. Requests go to CurrentHeap, which SetBlockHeap can replace, so a block must be
 * released while the heap that made it is current. TCountingBlockHeap is such a heap, counting
 * requests and failing chosen ones.
 */
#include "platform/memblock.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t SizeFieldOffset = BlockHeaderSize - sizeof(int32_t);

TBlockHeap DefaultHeap;
TBlockHeap* CurrentHeap = &DefaultHeap;

uint8_t* BaseOf(const void* Data) { return const_cast<uint8_t*>(static_cast<const uint8_t*>(Data)) - BlockHeaderSize; }

void StoreSize(uint8_t* Base, int32_t Size) { std::memcpy(Base + SizeFieldOffset, &Size, sizeof Size); }

}  // namespace

void* TBlockHeap::Allocate(size_t Bytes) { return std::malloc(Bytes); }

void* TBlockHeap::Reallocate(void* Block, size_t, size_t NewBytes) { return std::realloc(Block, NewBytes); }

void TBlockHeap::Release(void* Block, size_t) { std::free(Block); }

TBlockHeap* SetBlockHeap(TBlockHeap* Heap) {
  TBlockHeap* Previous = CurrentHeap;
  CurrentHeap = Heap != nullptr ? Heap : &DefaultHeap;
  return Previous;
}

size_t BlockRequestSize(int32_t Size) {
  if (Size <= 0 || Size > BlockMaxSize) return 0;
  // Rounds header plus data up to a multiple of 8: a sum of 21 becomes 28 & ~7 = 24.
  return (static_cast<size_t>(Size) + BlockHeaderSize + 7) & ~static_cast<size_t>(7);
}

void* AllocBlock(int32_t Size) {
  size_t Bytes = BlockRequestSize(Size);
  if (Bytes == 0) return nullptr;
  auto* Base = static_cast<uint8_t*>(CurrentHeap->Allocate(Bytes));
  if (Base == nullptr) return nullptr;
  // Clears the header up to the size field; the data stays uninitialised unless AllocZeroBlock is
  // used.
  std::memset(Base, 0, SizeFieldOffset);
  StoreSize(Base, Size);
  return Base + BlockHeaderSize;
}

void* AllocZeroBlock(int32_t Size) {
  void* Data = AllocBlock(Size);
  if (Data != nullptr) std::memset(Data, 0, static_cast<size_t>(Size));
  return Data;
}

int32_t GetBlockSize(const void* Data) {
  if (Data == nullptr) return 0;
  int32_t Size;
  std::memcpy(&Size, BaseOf(Data) + SizeFieldOffset, sizeof Size);
  return Size;
}

void* CloneBlock(const void* Data) {
  if (Data == nullptr) return nullptr;
  int32_t Size = GetBlockSize(Data);
  void* Copy = AllocBlock(Size);
  if (Copy != nullptr) std::memcpy(Copy, Data, static_cast<size_t>(Size));
  return Copy;
}

void ReleaseBlock(void* Data) {
  // Freeing nil is a caller's slip; ignoring it is harmless.
  if (Data == nullptr) return;
  // The byte count is worked out again from the stored size, so it matches the last allocation or
  // resize.
  CurrentHeap->Release(BaseOf(Data), BlockRequestSize(GetBlockSize(Data)));
}

bool ResizeBlockData(void*& Data, int32_t NewSize) {
  if (NewSize == 0) {
    ReleaseBlock(Data);
    Data = nullptr;
    return true;
  }
  if (Data == nullptr) {
    Data = AllocBlock(NewSize);
    return Data != nullptr;
  }
  size_t NewBytes = BlockRequestSize(NewSize);
  if (NewBytes == 0) return false;
  size_t OldBytes = BlockRequestSize(GetBlockSize(Data));
  uint8_t* Base = BaseOf(Data);
  // Sizes that round to the same total stay in place and only the size field changes.
  if (NewBytes != OldBytes) {
    Base = static_cast<uint8_t*>(CurrentHeap->Reallocate(Base, OldBytes, NewBytes));
    // The old block is still valid after a refusal, so Data is left pointing at it.
    if (Base == nullptr) return false;
  }
  StoreSize(Base, NewSize);
  Data = Base + BlockHeaderSize;
  return true;
}

void TCountingBlockHeap::FailRequest(int32_t N, bool Persist) {
  FailCountdown = N > 0 ? N : 0;
  FailPersist = Persist;
  Failing = false;
}

bool TCountingBlockHeap::CountRequest(size_t Bytes) {
  Requests++;
  LastRequest = Bytes;
  if (Failing) return false;
  // With N = 3 two requests pass and the third fails; Persist then refuses all later ones until
  // FailRequest is called again.
  if (FailCountdown > 0 && --FailCountdown == 0) {
    Failing = FailPersist;
    return false;
  }
  return true;
}

void* TCountingBlockHeap::Allocate(size_t Bytes) {
  if (!CountRequest(Bytes)) return nullptr;
  void* Block = TBlockHeap::Allocate(Bytes);
  if (Block != nullptr) {
    BlocksHeld++;
    BytesHeld += static_cast<int64_t>(Bytes);
  }
  return Block;
}

void* TCountingBlockHeap::Reallocate(void* Block, size_t OldBytes, size_t NewBytes) {
  if (!CountRequest(NewBytes)) return nullptr;
  void* Moved = TBlockHeap::Reallocate(Block, OldBytes, NewBytes);
  // Signed, so shrinking lowers the total: 24 to 16 adds -8.
  if (Moved != nullptr) BytesHeld += static_cast<int64_t>(NewBytes) - static_cast<int64_t>(OldBytes);
  return Moved;
}

void TCountingBlockHeap::Release(void* Block, size_t Bytes) {
  BlocksHeld--;
  BytesHeld -= static_cast<int64_t>(Bytes);
  TBlockHeap::Release(Block, Bytes);
}

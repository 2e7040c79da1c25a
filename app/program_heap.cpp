/*
 * Charges block requests to a budget before the base heap serves them. BytesHeld changes only on
 * success, and stays right only if callers give back the sizes they asked for.
 */
#include "app/program_heap.h"

#include "app/main_window.h"

TProgramHeap ProgramHeap;

void* TProgramHeap::Allocate(size_t Bytes) {
  if (int64_t(Bytes) > Budget - BytesHeld) return nullptr;
  void* Block = TBlockHeap::Allocate(Bytes);
  if (Block != nullptr) BytesHeld += int64_t(Bytes);
  return Block;
}

void* TProgramHeap::Reallocate(void* Block, size_t OldBytes, size_t NewBytes) {
  // Only growth is charged: with 10 bytes left, 100 to 110 passes.
  if (NewBytes > OldBytes && int64_t(NewBytes - OldBytes) > Budget - BytesHeld) return nullptr;
  void* Moved = TBlockHeap::Reallocate(Block, OldBytes, NewBytes);
  if (Moved != nullptr) BytesHeld += int64_t(NewBytes) - int64_t(OldBytes);
  return Moved;
}

void TProgramHeap::Release(void* Block, size_t Bytes) {
  TBlockHeap::Release(Block, Bytes);
  if (Block != nullptr) BytesHeld -= int64_t(Bytes);
}

int64_t FreeHeapBytes() { return ProgramHeap.Budget - ProgramHeap.BytesHeld; }

// The program's heap: block memory within a budget, so that a request the budget cannot
// satisfy returns nil (callers test for it) instead of taking the host down, and so that the
// free memory the status row shows is a figure of the program's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memblock.h"

// What the program may hold in blocks.
constexpr int64_t ProgramHeapBudget = int64_t(256) << 20;

class TProgramHeap : public TBlockHeap {
 public:
  int64_t Budget = ProgramHeapBudget;
  int64_t BytesHeld = 0;

  void* Allocate(size_t Bytes) override;
  void* Reallocate(void* Block, size_t OldBytes, size_t NewBytes) override;
  void Release(void* Block, size_t Bytes) override;
};

// The heap that the start-up installs.
extern TProgramHeap ProgramHeap;

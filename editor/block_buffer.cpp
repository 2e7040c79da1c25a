/*
 * Swaps one global block by freeing the old before allocating the new, so both never occupy memory
 * together.
 */
#include "editor/block_buffer.h"

#include "platform/memblock.h"

TBlockBuffer BlockBuffer{};

void ClearBlockBuffer() {
  FreeBlock(BlockBuffer.Data);
  BlockBuffer.Size = 0;
}

bool ReplaceBlockBuffer(int32_t Size) {
  ClearBlockBuffer();
  BlockBuffer.Data = static_cast<uint8_t*>(AllocBlock(Size));
  if (BlockBuffer.Data == nullptr) return false;
  BlockBuffer.Size = Size;
  return true;
}

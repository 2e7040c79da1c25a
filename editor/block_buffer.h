// The block buffer: one copied block shared by every viewer, so that a block copied in one
// object can be pasted into another. Each copy replaces it; nothing else frees it.
#pragma once

#include <cstdint>

struct TBlockBuffer {
  int32_t Size;
  uint8_t* Data;  // a sized block; nullptr when empty
};

extern TBlockBuffer BlockBuffer;

// Frees the held block and takes a new one of Size bytes; false (and the buffer empty) when
// it cannot be had.
bool ReplaceBlockBuffer(int32_t Size);
void ClearBlockBuffer();

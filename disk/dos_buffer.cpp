#include "disk/dos_buffer.h"

#include <cstdint>
#include "platform/dos/realmode.h"

TDiskDosBuffer DiskDosBuffer = {};

namespace {

constexpr uint32_t kBoundary = 0x10000;
// Whatever the data buffer is, the control area needs no more than this.
constexpr uint32_t kControlSize = 64;
constexpr uint32_t kHeldParagraphs = 0x400;

bool Held = false;

void Address(uint32_t Flat, uint16_t& Segment, uint16_t& Offset) {
  Segment = uint16_t(Flat >> 4);
  Offset = uint16_t(Flat & 15);
}

// A DOS block of Bytes (rounded down to paragraphs); its flat address, or 0 when none came.
uint32_t AllocConventional(uint32_t Bytes) {
  const uint32_t Block = AllocDosMemory(Bytes / 16);
  return Block == 0 ? 0 : uint32_t(uint16_t(Block)) * 16;
}

}  // namespace

void SplitAt64K(uint32_t& Flat, uint32_t& Size) {
  uint32_t BestFlat = Flat, BestSize = 0;
  uint64_t At = Flat;
  const uint64_t End = uint64_t(Flat) + Size;
  while (At < End) {
    const uint64_t Next = (At / kBoundary + 1) * kBoundary;
    const uint64_t PieceEnd = Next < End ? Next : End;
    // ">=": a later piece of the same size wins, so a tie keeps the upper one.
    if (PieceEnd - At >= BestSize) BestFlat = uint32_t(At), BestSize = uint32_t(PieceEnd - At);
    At = PieceEnd;
  }
  Flat = BestFlat;
  Size = BestSize;
}

void ResetDosBuffer() {
  DiskDosBuffer = {};
  Held = false;
}

void SetupDosBuffer(uint32_t BufferBytes) {
  if (DiskDosBuffer.DataSize != 0) return;
  if (TransferBufferSelector == 0 || TransferBufferSize < 512) return;
  uint32_t TbFlat = uint32_t(TransferBufferSegment) * 16 + TransferBufferRmOffset;
  uint32_t TbSize = TransferBufferSize;
  SplitAt64K(TbFlat, TbSize);
  // Held for the rest of the run, so that the blocks below leave DOS some memory.
  if (!Held) Held = AllocDosMemory(kHeldParagraphs) != 0;

  uint32_t BlockFlat = 0, BlockSize = 0;
  uint32_t Size = 2 * BufferBytes;
  while (Size >= kControlSize) {
    if (Size <= TbSize) {
      // The transfer buffer holds the data: only the control area is wanted, once.
      BlockFlat = AllocConventional(kControlSize);
      BlockSize = BlockFlat != 0 ? kControlSize : 0;
      break;
    }
    if (Size < 2048 && TbSize < 2048) break;
    BlockFlat = AllocConventional(Size);
    if (BlockFlat != 0) {
      BlockSize = Size / 16 * 16;
      break;
    }
    Size /= 2;
  }
  if (BlockSize == 0) return;
  SplitAt64K(BlockFlat, BlockSize);
  const bool BlockIsData = BlockSize > TbSize;
  const uint32_t DataFlat = BlockIsData ? BlockFlat : TbFlat;
  DiskDosBuffer.DataFlat = DataFlat;
  DiskDosBuffer.DataSize = BlockIsData ? BlockSize : TbSize;
  Address(DataFlat, DiskDosBuffer.DataSegment, DiskDosBuffer.DataOffset);
  DiskDosBuffer.ControlFlat = BlockIsData ? TbFlat : BlockFlat;
  Address(DiskDosBuffer.ControlFlat, DiskDosBuffer.ControlSegment, DiskDosBuffer.ControlOffset);
}

bool CopyToDiskBuffer(const void* Source, uint32_t Count) {
  if (Count > DiskDosBuffer.DataSize) return false;
  return FarMove(DataSelector, reinterpret_cast<uintptr_t>(Source), DosMemorySelector, DiskDosBuffer.DataFlat, Count);
}

bool CopyFromDiskBuffer(void* Dest, uint32_t Count) {
  if (Count > DiskDosBuffer.DataSize) return false;
  return FarMove(DosMemorySelector, DiskDosBuffer.DataFlat, DataSelector, reinterpret_cast<uintptr_t>(Dest), Count);
}

bool CopyToDiskControl(const void* Source, uint32_t Count) {
  if (DiskDosBuffer.DataSize == 0 || Count > kControlSize) return false;
  return FarMove(DataSelector, reinterpret_cast<uintptr_t>(Source), DosMemorySelector, DiskDosBuffer.ControlFlat,
                 Count);
}

// The disk layer's DOS buffer: a data buffer in conventional memory that crosses no 64 KiB
// physical boundary, and a control area beside it for the request and address packets of the
// BIOS, DOS and CD-ROM driver methods. Set up once, on the first need, and kept for the run.
#pragma once

#include <cstdint>

struct TDiskDosBuffer {
  uint16_t DataSegment;
  uint16_t DataOffset;
  uint32_t DataFlat;  // segment x 16 + offset
  uint32_t DataSize;  // 0: there is no DOS buffer
  uint16_t ControlSegment;
  uint16_t ControlOffset;
  uint32_t ControlFlat;
};
extern TDiskDosBuffer DiskDosBuffer;

// Sets up the DOS buffer and control area when there is none yet, for BufferBytes of data
// (the "buffer=" setting; nothing without a transfer buffer of 512 bytes or more, or when
// conventional memory runs out).
void SetupDosBuffer(uint32_t BufferBytes);
// Forgets the DOS buffer, for a new machine (tests).
void ResetDosBuffer();

// The part of Flat..Flat+Size-1 that crosses no 64 KiB boundary: the largest piece between
// boundaries, the upper one on a tie.
void SplitAt64K(uint32_t& Flat, uint32_t& Size);

// Copies between program memory and the start of the data buffer or the control area; false
// when there is no DOS buffer or the bytes do not fit.
bool CopyToDiskBuffer(const void* Source, uint32_t Count);
bool CopyFromDiskBuffer(void* Dest, uint32_t Count);
bool CopyToDiskControl(const void* Source, uint32_t Count);

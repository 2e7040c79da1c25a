// Filling a range of disk sectors: with a repeated byte pattern of up to 8 bytes, continuously
// across sector ends or with every sector starting the pattern again; or with the contents of
// a file, once or repeated over the whole range.
#pragma once

#include <cstdint>

#include "editor/object_writer.h"

struct TDisk;

constexpr int32_t kMaxFillPattern = 8;

// Writes Count sectors from First with Pattern (Length bytes); Aligned starts each sector with
// the pattern's first byte. Progress and Esc go through the disk's reports.
TCopyEnd FillSectors(TDisk& Disk, uint32_t First, uint32_t Count, const uint8_t* Pattern, int32_t Length, bool Aligned);

// The file a range is filled from: its length and its bytes at an offset.
class TFillFile {
 public:
  virtual ~TFillFile() = default;
  // Count bytes at Offset into Into; false when they cannot all be read.
  virtual bool ReadAt(uint64_t Offset, uint8_t* Into, uint32_t Count) = 0;
  uint64_t Length = 0;
};

// The sectors a fill of Count sectors writes from a file of Length bytes: with Repeat all of
// them, else no more than the file's sectors, its partial last sector counted.
uint32_t FileFillCount(uint32_t Count, uint64_t Length, uint32_t SectorSize, bool Repeat);
// Writes FileFillCount sectors from First with File's bytes: Repeat starts the file again
// after its end, so that it fills the range; Aligned starts each repetition on a sector,
// zeros before it. What is left of the last sector after the file is zeros.
TCopyEnd FillSectorsFromFile(TDisk& Disk, uint32_t First, uint32_t Count, TFillFile& File, bool Repeat, bool Aligned);

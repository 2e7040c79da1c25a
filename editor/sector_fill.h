// Filling a range of disk sectors with a repeated byte pattern of up to 8 bytes: continuously
// across sector ends, or with every sector starting the pattern again.
#pragma once

#include <cstdint>

#include "editor/object_writer.h"

struct TDisk;

constexpr int32_t kMaxFillPattern = 8;

// Writes Count sectors from First with Pattern (Length bytes); Aligned starts each sector with
// the pattern's first byte. Progress and Esc go through the disk's reports.
TCopyEnd FillSectors(TDisk& Disk, uint32_t First, uint32_t Count, const uint8_t* Pattern, int32_t Length, bool Aligned);

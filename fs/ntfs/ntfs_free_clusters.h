// The search of $Bitmap for free clusters: runs of clear bits, kept out of the MFT zone unless
// the caller says where to start.
#pragma once

#include <cstdint>

struct TNtfsFile;

// FindFreeClusters flags.
constexpr uint32_t ffAtStart = 1;     // the run must begin exactly at Start
constexpr uint32_t ffExactCount = 2;  // the run must be Count clusters long
constexpr uint32_t ffFromStart = 4;   // the search begins at Start

// Bit k of byte i is cluster 8i + k. From bit Position of the Bytes bytes at Bits, skips the
// set bits and counts the clear ones that follow, at most Limit: Position becomes the first
// clear bit (8 x Bytes when there is none) and Length the clear bits counted. The result is
// the byte holding the bit behind the run, where a search goes on; nil when the bytes ran out.
const uint8_t* FindClearBitRun(const uint8_t* Bits, int32_t& Position, int32_t& Length, int32_t Limit, int32_t Bytes);

// A run of free clusters in the $Bitmap file Bitmap: 0 with Start and Count set to it. The
// first run of Count clusters wins; failing one, the longest run found. Without ffAtStart and
// ffFromStart the search starts at cluster 0 and skips the volume's MFT zone. Clusters past
// the volume's end are never free. fseNoSpace when no run qualifies (Start and Count still
// describe the run found, or -1 and 0 when there is none), or the error of a bitmap read.
int32_t FindFreeClusters(TNtfsFile& Bitmap, int32_t& Start, int32_t& Count, uint32_t Flags);

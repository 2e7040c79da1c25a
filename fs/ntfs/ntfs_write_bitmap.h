// The cluster side of writing an NTFS volume: the MFT zone kept free for the MFT to grow into,
// counting free clusters, and taking and giving back runs of clusters in $Bitmap.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// AllocClusters flags: those of FindFreeClusters.
constexpr uint32_t acAtStart = 1;     // the run must begin at Start
constexpr uint32_t acExactCount = 2;  // the run must be Count clusters long

// Whether the volume can be written: it has its $MFT (with a record buffer) and $Bitmap
// objects. The first call places the MFT zone.
bool PrepareNtfsWrite(TNtfsFs& Fs);
// The MFT zone: the free run behind the MFT's last cluster, at most half the volume. 0,
// fseNotFound (no MFT data, or no free cluster behind it; the zone stays empty) or the error
// of the bitmap search.
int32_t SetMftZone(TNtfsFs& Fs);

// The clear bits of $Bitmap over the volume's clusters; Longest becomes the longest run of
// whole zero bytes, in clusters. 0 when the bitmap cannot be read.
int64_t CountFreeClusters(TNtfsFile& Bitmap, int64_t& Longest);
// Sets (Set) or clears Count bits from First on, and flushes the bitmap file's records. 0,
// fseNotFound for a range outside the volume, or fseIoError.
int32_t SetBitmapRange(TNtfsFile& Bitmap, int64_t First, int64_t Count, bool Set);

// Takes a run of free clusters: Start is a hint (-1: none) or, with acAtStart, where the run
// must begin; Start and Count come back as the run taken. When only the MFT zone has room, its
// end gives up the run. 0, fseNoSpace, or the bitmap's error; nothing is taken on failure.
int32_t AllocClusters(TNtfsFs& Fs, int32_t& Start, int32_t& Count, uint32_t Flags);
int32_t FreeClusters(TNtfsFs& Fs, int32_t First, int32_t Count);

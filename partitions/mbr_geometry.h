// What sector 0 says about a disk: whether it carries a partition table at all, the size its
// MBR entries imply, and the CHS geometry they were written with.
#pragma once

#include <cstdint>

struct TDisk;
struct TPartitionInfo;

// Fills the record's MBR geometry (implied size, derived cylinders/heads/sectors, all 0 when
// none) and decides an undecided partition-table state from sector 0 of its disk.
void DetectMbrGeometry(TPartitionInfo& Info);
// Whether the CHS values of the 16-byte MBR entry agree with its relative start (and with
// CheckEnd, its end) under Heads and SectorsPerTrack. Cylinders are not compared.
bool FitsGeometry(const uint8_t* Entry, uint32_t Heads, uint32_t SectorsPerTrack, bool CheckEnd);
// The slot (0-3) of the first MBR entry of type 05h or 0Fh whose range holds [First, First +
// Count), its 16 bytes copied to Entry; -1 when none.
int32_t FindMbrExtendedEntry(TDisk& Disk, uint32_t First, uint32_t Count, uint8_t* Entry);
// After DetectMbrGeometry: offers the size the MBR entries imply when the disk is smaller
// (question qnLargerDiskSize), and the CHS geometry they were written with when it differs
// (qnMbrGeometry, or at once for a disk with one head or one sector per track). The questions
// go to the disk's reports.
void CheckGeometryAgainstMbr(TPartitionInfo& Info);

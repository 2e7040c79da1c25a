// What the scans of scanprobe share: the opened image and the range asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"

struct TProbeRange {
  uint32_t First;
  uint32_t Last;
};

struct TPartitionInfo;

int ProbeFail(const std::string& Text, int Status = 1);
// The FAT scan over Range; Info is the partition information it made (the caller closes it).
int RunFatProbe(TDisk& Disk, int32_t PartitionState, const TProbeRange& Range, TPartitionInfo*& Info);
// The NTFS scan over Range (Ranged: asked for, else the whole disk or the loaded log's) with its
// options (--save LOG, --load LOG) in Options.
int RunNtfsProbe(TDisk& Disk, const TProbeRange& Range, bool Ranged, const std::vector<char*>& Options);

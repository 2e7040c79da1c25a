// The items of an optical medium: the whole disc, and one item per track of its table of
// contents, with the size and label of an ISO 9660 (or Joliet) volume on it.
#pragma once

#include <cstdint>

#include "disk/access_methods.h"
#include "partitions/partition_info.h"

// The CD track scan (the caller has shown the progress): item 0 as pkDisk over the lead-out
// and one pkCdTrack item per track from ReadCdToc, with the volume size and label of its
// descriptors; the source becomes slBootSectors and the block scanned. False when the track
// table cannot be read (no items; the block stays unscanned).
bool ScanCdTracks(TPartitionInfo& Info);
// The same from a track table at hand; false when it names no track or more than 128.
bool ScanCdTracksFromToc(TPartitionInfo& Info, const TCdToc& Toc);

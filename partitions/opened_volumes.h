// The volumes the user opened on a disk: up to 64 per disk, newest first once the list is
// full, each with a copy of its boot parameters, so that the Partitions list can show them
// (and mark the one in focus) even where no table or boot sector describes them.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"

// Records the volume of kind Kind (ovFat, ovFat32, ovNtfs) at Start of Count sectors with a
// copy of Size bytes of Parameters (nil: none), reusing an entry with equal parameters, and
// makes it the focus; with 64 entries the last one is dropped. Kind 0 clears the focus (a
// volume was closed). False for kind 0 and when the copy cannot be had (nothing recorded).
bool RegisterOpenedVolume(TDisk& Disk, TPartitionInfo& Info, uint8_t Kind, bool BootSeen, bool CopySeen, uint32_t Start,
                          uint32_t Count, const void* Parameters, int32_t Size);

// The first opened volume of Kind whose parameters equal Parameters; -1 (also for nil).
int32_t FindOpenedVolume(const TPartitionInfo& Info, uint8_t Kind, const void* Parameters);

// The search saw the boot sector (IsBoot) or the copy of a volume of Kind with Parameters,
// shown by Item: the opened volume with those parameters is marked seen, and its item becomes
// the focus item when it is the focus volume and none is set.
void NoteOpenedVolumeSeen(TPartitionInfo& Info, uint8_t Kind, bool IsBoot, const void* Parameters, int32_t Item);

// The label of the volume of Kind (ovFat, ovFat32, ovNtfs) with Parameters (a TFatGeometry or
// TNtfsBootParams) into Label; empty when it has none.
void ReadVolumeLabel(TDisk& Disk, uint8_t Kind, const void* Parameters, char (&Label)[kPartitionLabelSize]);

// The label of an opened volume that shows no label of its own: "vol" and the volume's start
// sector in hex, so that it stays the same from run to run.
void OpenedVolumeLabel(const TOpenedVolume& Volume, char (&Label)[kPartitionLabelSize]);

// Copying a byte range of an object, or a range of disk sectors, to a file or to sectors of
// another disk, in chunks of the disk's buffer setting with progress and Esc. A range that
// starts or ends inside a sector is copied exactly: each chunk continues where the last one
// ended.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

// Where a copy goes: an open file (Disk nullptr) or the sectors of Disk from FirstSector on.
struct TCopyTarget {
  uint16_t FileHandle;
  TDisk* Disk;
  uint32_t FirstSector;
};

enum TCopyEnd : int32_t {
  ceDone,
  ceBroken,       // the user broke off
  ceWriteFailed,  // a target sector could not be written
  ceShortWrite,   // the file took fewer bytes than given: no room
  ceNoMemory,
  ceSectorSizes,  // the two disks' sector sizes are not multiples of each other
  ceSameSectors,  // the target sectors overlap the source sectors on the same disk
  ceReadFailed,   // a source file could not be read
};

// The copy unit of two sector sizes: the larger one when it is a multiple of the smaller, 0
// otherwise.
uint32_t CopyUnitOf(uint32_t SourceSize, uint32_t TargetSize);

// Copies bytes From..To-1 of Ref's byte stream (Sectors: of Ref's disk, read as sectors) to
// Target; Copied gets the bytes written. A last part smaller than a target sector is written
// padded with zeros.
TCopyEnd CopyObjectRange(TObjectRef& Ref, bool Sectors, uint64_t From, uint64_t To, const TCopyTarget& Target,
                         uint64_t& Copied);

// What a sampling scan has already learnt of the sectors it read. The FAT and NTFS scans read a
// block at every position of a pass, and the last pass puts each of its blocks half over two
// blocks read before. What the scan does at a sector depends on the sector's bytes only through
// its kind: passed over (no folder sector, no record), walked over inside a run (a folder
// sector that starts no folder), or looked into. The sieve keeps the first two kinds for every
// sector read without error, so that a later block reads only the sectors it must look into:
// the findings and their order stay the same, and each sector is read and tested once.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// Sectors a sieve covers at most (a 32 MiB bitmap); a longer range is covered from its start.
constexpr uint64_t kSieveMaxSectors = uint64_t(1) << 28;
// Bytes of the stretches a sieve reads ahead on a device that reads ahead freely.
constexpr uint32_t kSieveStretchBytes = 128 << 10;
// Stretches a call reads in order besides a block's own: a scan step stays short.
constexpr uint32_t kSieveStretchesPerCall = 32;

enum TSectorKind : uint8_t {
  skUnknown = 0,  // not read yet, or a sector the scan looks into
  skPassed = 1,   // the scan passes over it
  skWithin = 2,   // the scan walks over it inside a run it follows
};

// The kind of a sector by its bytes alone.
using TSieveTest = TSectorKind (*)(const uint8_t* Sector, uint32_t BytesPerSector);

struct TScanSieve {
  uint64_t First;       // the first sector covered
  uint64_t Count;       // sectors covered
  uint64_t* Passed;     // a bit per sector: read without error and passed over
  uint64_t* Within;     // a bit per sector: read without error and walked over
  uint32_t WriteCount;  // the disk's writes when the bits were made: a write clears them
  // Reading ahead: on an image file the scan's scattered blocks cost more than reading the
  // range in long stretches, each once, and testing every sector of them.
  TSieveTest Test;  // nullptr: no reading ahead
  uint32_t StretchSectors;
  uint64_t* Stretched;   // a bit per stretch: read ahead already
  uint64_t NextStretch;  // every stretch before it was read ahead (or failed)
  uint8_t* Stretch;      // one stretch
};

// A sieve for the sectors from First to Last of Disk (cut to the disk and to kSieveMaxSectors);
// nullptr when memory runs out, and the scan then reads every block as it comes.
TScanSieve* MakeScanSieve(const TDisk& Disk, uint64_t First, uint64_t Last);
void DisposeScanSieve(TScanSieve* Sieve);
// Sector was read without error and is of Kind.
void NoteSectorKind(TScanSieve& Sieve, const TDisk& Disk, uint64_t Sector, TSectorKind Kind);
// What is known of Sector: skUnknown outside the sieve.
TSectorKind SieveSectorKind(TScanSieve& Sieve, const TDisk& Disk, uint64_t Sector);
// The first sector from First on, before End, that is not known to be passed over; End when
// every one is.
uint64_t SkipPassedSectors(TScanSieve& Sieve, const TDisk& Disk, uint64_t First, uint64_t End);
// On a device that reads ahead freely, reads the stretches holding the Count sectors from
// First that were not read yet, and notes the kind Test gives every sector of them. Each call
// also reads the next kSieveStretchesPerCall stretches in order from the sieve's first: the
// passes visit the range coarse to fine, and an image is read fastest as one long run, which
// then holds nearly every stretch before the passes ask for it. Nothing on other devices (a
// drive reads the blocks the scan asks for, in its order), or when memory runs out.
void ReadSieveAhead(TScanSieve& Sieve, TDisk& Disk, uint64_t First, uint64_t Count, TSieveTest Test);

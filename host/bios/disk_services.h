#pragma once

#include <cstdint>
#include <vector>

#include "host/machine_description.h"
#include "host/stores/store.h"

namespace host {

// The BIOS disk services (int 13h) over the machine's disk stores: the hard disks of the
// description are BIOS drives 80h, 81h, ... in their order, its diskettes 00h, 01h, ... Served: 00h reset, 02h/03h CHS
// read and write, 08h drive parameters, 41h extensions check, 42h/43h extended read and write,
// 48h extended parameters. A drive number with no disk fails every call with 01h.
//
// The CHS geometry of a hard disk is chosen from the size (63 sectors per track, 16 heads up to
// 504 MiB and 255 above, at most 1024 cylinders), that of a diskette is its format's; 08h reports it and 02h/03h translate through exactly it.
// The extended parameters give the full 64-bit total and a C x H x S not above it.
// Without Writable (--writable) every write is refused with write protect, as it is for a
// read-only store.
void InstallBiosDisks(bool writable);

// The CHS geometry the BIOS gives a disk of Sectors sectors; cylinders 0 when it has none.
struct TBiosGeometry {
  uint32_t Cylinders = 0;
  uint32_t Heads = 0;
  uint32_t SectorsPerTrack = 0;
};
TBiosGeometry ChooseBiosGeometry(uint64_t sectors);
// The geometry of a diskette image of a standard format (160 KB to 2.88 MB), nullptr for any
// other size.
const TBiosGeometry* DisketteGeometry(uint64_t sectors);

// The BIOS status of a store result that failed: 10h unreadable, 04h not found, 03h write
// protected, AAh not ready, 80h time-out, 06h media changed, 20h device fault, 01h aborted,
// 11h corrected.
uint8_t BiosStatusOf(TSectorOutcome outcome);

// One line per served call, for tests: what was asked and what it answered.
struct TBiosDiskCall {
  uint8_t Function = 0;
  uint8_t Drive = 0;
  uint64_t Lba = 0;  // the transfers' first sector
  uint32_t Count = 0;
  uint8_t Status = 0;  // AH as returned; 0 with CF clear
};
// Calls are kept only while the trace is on; turning it on, and InstallBiosDisks, empty it.
void TraceBiosDisks(bool on);
const std::vector<TBiosDiskCall>& BiosDiskTrace();

}  // namespace host

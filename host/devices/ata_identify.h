#pragma once

#include <cstdint>

#include "host/stores/store.h"

namespace host {

// The 256 identify words of an ATA disk over Store (IDENTIFY DEVICE): a geometry of 16 heads
// and 63 sectors a track, the 28-bit total (at most 0FFFFFFFh), LBA48 with the full total, and
// the logical sector size when it is not 512. Number tells disks apart in their serial.
void BuildDiskIdentify(const TStore& store, int number, uint16_t words[256]);

// The identify words of an ATAPI CD-ROM drive (IDENTIFY PACKET DEVICE).
void BuildPacketIdentify(int number, uint16_t words[256]);

}  // namespace host

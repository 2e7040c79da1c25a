#pragma once

#include <cstdint>
#include <vector>

#include "host/stores/store.h"

namespace host {

// What an ATAPI CD-ROM drive keeps between packets: the sense of the last failed command and
// the medium generation it last saw (a change raises a unit attention).
struct TAtapiState {
  uint8_t SenseKey = 0;
  uint8_t Asc = 0;
  uint32_t Generation = 0;
};

// The outcome of one packet: the data to the host, or a check condition (SenseKey not 0, the
// sense kept in the state for REQUEST SENSE); Busy when the drive never finishes it.
struct TPacketReply {
  std::vector<uint8_t> Data;
  uint8_t SenseKey = 0;
  bool Busy = false;
};

// The sectors of 2048 bytes of the disc in Disc (nullptr: no disc).
uint32_t DiscSectors(const TStore* disc);

// Runs the 12-byte packet on the drive over Disc; the reply's data is at most what the packet
// asks for.
TPacketReply RunPacket(TStore* disc, TAtapiState& state, const uint8_t packet[12]);

}  // namespace host

#pragma once

#include <cstdint>
#include <vector>

namespace host {

// The four ATA channels at the register level (ports 1F0h, 170h, 1E8h, 168h, each with its
// device control and alternate status register at base + 206h). The machine's hard disks are
// ATA disks at positions 0, 1, 2, ... (2 x channel + device) in their order, its CD drives
// ATAPI drives at the positions after them; at most eight in all. A channel without a device
// floats (every register reads FFh); an absent device behind a present one reads 00h and
// answers no command.
//
// Served: IDENTIFY DEVICE, IDENTIFY PACKET DEVICE, DEVICE RESET, READ/WRITE SECTORS (28-bit)
// and their EXT forms (48-bit, with the two-deep "previous" registers 2-5), PACKET with the
// MMC commands TEST UNIT READY, REQUEST SENSE, READ CAPACITY, READ(10), READ CD, READ TOC
// (format 0) and GET CONFIGURATION, and the software reset. Every command completes at once
// (BSY is never seen) unless a fault keeps the device busy. The stores' faults reach the
// drive's status and error registers, or the sense data of an ATAPI drive.
// Without Writable (--writable) every write is refused as write protected. Installing again
// (tests, after adding stores) takes the machine's disks and CD drives as they are then.
void InstallAtaChannels(bool writable);

// The channel's base port of a position.
uint16_t AtaBasePort(int position);

// Port writes (port, value) and ATAPI packets, kept while the trace is on; turning it on
// and InstallAtaChannels empty them. Data register words are not kept.
struct TAtaPortWrite {
  uint16_t Port = 0;
  uint8_t Value = 0;
};
void TraceAtaPorts(bool on);
const std::vector<TAtaPortWrite>& AtaPortTrace();
const std::vector<std::vector<uint8_t>>& AtapiPacketTrace();

}  // namespace host

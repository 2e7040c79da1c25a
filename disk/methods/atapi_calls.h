// ATAPI packet commands over the ATA register primitives: 2048-byte or raw CD sectors, the
// track table, the sense data and the name of the medium.
#pragma once

#include <cstdint>

#include "disk/disk_device.h"
#include "disk/disk_errors.h"

// Sends Packet (12 bytes) and reads at most Limit bytes of its reply into Buffer; Offered gets
// the bytes the device offered.
TDiskError AtapiPacket(int32_t Position, void* Buffer, uint32_t Limit, const uint8_t Packet[12], uint32_t& Offered);
TDiskError AtapiRequestSense(int32_t Position);
// Text gets the name of the current medium (41 bytes with the NUL); on failure it is kept.
TDiskError AtapiMediaName(int32_t Position, char* Text);
TDiskError AtapiSenseToError(uint8_t SenseKey);
const char* MediaNameOfProfile(uint16_t Profile);
// A READ TOC reply of Received bytes checked and turned into native order: false when its
// length or its track numbers do not make a table.
bool DecodeToc(TCdToc& Toc, uint32_t Received);

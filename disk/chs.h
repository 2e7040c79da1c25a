// Cylinder/head/sector addresses: the packed 16-bit form of partition entries and the BIOS
// (cylinder bits 8-9 in the top of the sector byte), and a sector number under a geometry.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// Cylinder := high byte + bits 6-7 of the low byte as bits 8-9; sector := the low 6 bits.
void UnpackChs(uint16_t Packed, uint16_t& Cylinder, uint8_t& Sector);
// The packed word; cylinder bits above 9 and sector bits above 5 are dropped.
uint16_t PackChs(uint16_t Cylinder, uint16_t Sector);
// The address of sector N (sectors counted from 1). A geometry without heads or sectors per
// track gives cylinder 0, head 0, sector N + 1 cut to a byte: there is nothing to divide by.
void LbaToChs(const TDiskGeometry& Geometry, uint32_t N, uint32_t& Cylinder, uint8_t& Head, uint8_t& Sector);

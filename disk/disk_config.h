// The interface kinds of devices and the sets of device numbers that enumeration skips.
#pragma once

#include <cstdint>

// Interface kinds of TDeviceSpec and TDisk.
constexpr int32_t diImage = -1;  // an image file
constexpr int32_t diAta = 0;     // ATA/ATAPI by ports, numbers 0..7: 2 x channel + device
constexpr int32_t diBios = 1;    // BIOS drive numbers 00h..FFh, hard disks from 80h
constexpr int32_t diDos = 2;     // DOS drives 0..25 for A: to Z:

// The numbers device enumeration skips, one 256-bit set per interface kind (diAta, diBios,
// diDos as the index).
struct TExcludeSets {
  uint8_t Bits[3][32];
};
void AddExcluded(TExcludeSets& Sets, int32_t Kind, int32_t Number);
// False for a kind or number outside the sets.
bool IsExcluded(const TExcludeSets& Sets, int32_t Kind, int32_t Number);

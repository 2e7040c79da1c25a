// The image-file access method: sectors of an image through the DOS file layer.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// Count sectors at Sector of the disk's image file. A read that ends early at the end of the
// file is no error (the rest of Buffer stays as it was); a write must write every byte. DOS
// file offsets are 32-bit: a transfer reaching past 4 GiB - 1 would wrap onto the start of the
// file and is refused with deInvalidSector. A failed seek, read or write gives 400h + the DOS
// error.
uint32_t ImageTransfer(uint8_t Operation, TDisk& Disk, uint32_t Sector, uint32_t Count, void* Buffer);

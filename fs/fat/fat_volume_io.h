// Reading a FAT volume's sectors: volume sectors of B bytes on a disk of device sectors of
// another size.
#pragma once

#include <cstdint>

struct TFatFs;

// Bytes from byte Offset of volume sector VolumeSector on into Buffer, which is always filled
// (zeros where the disk could not deliver). True when everything was read.
bool ReadVolumeBytes(const TFatFs& Fs, int64_t VolumeSector, uint32_t Offset, void* Buffer, uint32_t Bytes);

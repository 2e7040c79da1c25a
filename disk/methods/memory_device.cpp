/*
 * Copies sectors to or from a byte range in memory.
 */
#include "disk/methods/memory_device.h"

#include <cstring>

#include "disk/disk_errors.h"

TDiskError TMemoryDevice::Transfer(uint8_t Operation, uint32_t Sector, uint32_t Count, void* Buffer) {
  const uint64_t At = uint64_t(Sector) * BytesPerSector, Want = uint64_t(Count) * BytesPerSector;
  // Testing At first keeps Size - At from wrapping below zero.
  if (At > Size || Want > Size - At) return deSectorNotFound;
  if (Operation == xoWrite) std::memcpy(Bytes + At, Buffer, size_t(Want));
  else std::memcpy(Buffer, Bytes + At, size_t(Want));
  return deOk;
}

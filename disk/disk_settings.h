// How a disk works: the values of the configuration that the disk layer uses, handed to
// OpenDisk (and to device enumeration) as a value, never read from globals.
#pragma once

#include <cstdint>

constexpr int32_t kDefaultRetries = 16;
constexpr int32_t kDefaultDiskCache = 524288;
constexpr int32_t kDefaultBuffer = 32768;

struct TDiskSettings {
  int32_t Retries = kDefaultRetries;      // 1..64 attempts per failing sector
  int32_t DiskCache = kDefaultDiskCache;  // bytes of sector cache, a power of two 4096..4194304
  int32_t Buffer = kDefaultBuffer;        // bytes of read-ahead and DOS buffer, a power of two 4096..1048576
  bool DetectCpuSpeed = false;            // ATA waits bounded by the time-stamp counter too
};

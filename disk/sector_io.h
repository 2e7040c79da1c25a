// Sector I/O of a TDisk. Everything above the disk layer reads and writes through ReadSectors
// and WriteSectors (a sector, a byte offset and a count). Below them sits a cache of up to 8192
// single-sector slots in most-recently-used order with a read-ahead buffer for runs of
// sectors; below the cache TransferSectors checks the range and cuts it into chunks of the
// disk's largest transfer; TransferWithRetries tries each chunk whole and, when that fails,
// sector by sector with retries and a status-line report for every failed attempt;
// DispatchTransfer hands one transfer to the disk's device. Reads go on past bad sectors (their
// bytes are zeros or what the device returned); writes stop at the first sector that fails.
#pragma once

#include <cstdint>

#include "disk/disk.h"

// Bytes from Sector (plus Offset bytes, which may exceed a sector) into Buffer. The buffer is
// always filled: bytes of failed sectors are zeros or what the device returned. 0, or the
// error of the last failing sector.
TDiskError ReadSectors(TDisk& Disk, uint32_t Sector, uint32_t Offset, void* Buffer, uint32_t Bytes);
// 0, or the error that stopped the write. A sector written partly is read first.
TDiskError WriteSectors(TDisk& Disk, uint32_t Sector, uint32_t Offset, const void* Buffer, uint32_t Bytes);
// One whole sector; true on success.
bool WriteSector(TDisk& Disk, uint32_t Sector, const void* Buffer);

// The cached copy of Sector (loaded on a miss) and its last read error; nullptr and
// deInvalidSector for kNoSector.
uint8_t* CacheReadSector(TDisk& Disk, uint32_t Sector, TDiskError& Error);
// The slot holding Sector, loaded on a miss with a read-ahead of Count sectors; sets the
// disk's last error. -1 for kNoSector.
int32_t CacheLoadSlot(TDisk& Disk, uint32_t Sector, uint32_t Count);
// Loads Sector again into its slot (from the read-ahead buffer when it holds it, else from
// the device): 0 or the error.
TDiskError CacheRereadSector(TDisk& Disk, uint32_t Sector);
// The slot for Sector, made the newest: a hit keeps its content; a miss reuses the oldest
// slot, filled from the device when Load is set (with a read-ahead of Count sectors), else
// left empty (key -1). The slot's index.
int32_t CacheAcquireSlot(TDisk& Disk, uint32_t Sector, uint32_t Count, bool Load);

// Sets up the cache of a disk being opened: its DiskCache setting div sector size slots.
void SetupDiskCache(TDisk& Disk);
// Sets the number of slots (2..8192, at most 4 MiB of sectors) and makes the read-ahead
// buffer. The slot count stays lower when slot buffers cannot be had.
void ResizeDiskCache(TDisk& Disk, int32_t Slots);
// Frees the slot buffers, the read-ahead buffer and the verify buffer.
void FreeDiskCache(TDisk& Disk);

// Count sectors from First through the chunks and retries; a read's buffer is always filled:
// sectors that failed or lie past the disk read as zeros or as what the device gave.
TDiskError TransferSectors(uint8_t Operation, TDisk& Disk, uint32_t First, uint32_t Count, void* Buffer);
TDiskError TransferWithRetries(uint8_t Operation, TDisk& Disk, uint32_t First, uint32_t Count, void* Buffer);
// One transfer by the disk's device.
TDiskError DispatchTransfer(uint8_t Operation, TDisk& Disk, uint32_t Sector, uint32_t Count, void* Buffer);

// The device's media class (mcNone without a device).
TMediaClass DiskMediaClass(const TDisk& Disk);
// The CD track table of the device; false for devices without one.
bool ReadCdToc(TDisk& Disk, TCdToc& Toc);

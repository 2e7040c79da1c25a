// Tests of one 512-byte sector image: boot sectors of FAT and NTFS volumes, and partition
// tables. All offsets are byte offsets into the sector, all numbers little-endian.
#pragma once

#include <cstdint>

struct TDisk;

constexpr uint32_t kTableOffset = 446;  // the four 16-byte entries
constexpr uint32_t kTableEntrySize = 16;
constexpr uint32_t kTableBytes = 66;  // the entries and the signature

// The 16-bit value at 510 is AA55h.
bool HasBootSignature(const uint8_t* Sector);
// Signature, bytes per sector (11) equal to BytesPerSector, sectors per cluster (13) a power
// of two up to 128.
bool IsBootSectorShape(const uint8_t* Sector, uint32_t BytesPerSector);
// The shape, no FATs (16), no sectors per FAT (22) or root entries (17), non-zero record sizes
// (64, 68) and total sectors (40). The OEM name is not looked at.
bool IsNtfsBootSector(const uint8_t* Sector, uint32_t BytesPerSector);
// The shape and the extended boot signature 29h: at 38 for FAT12/16, else at 66 for FAT32.
bool IsFatBootSector(const uint8_t* Sector, uint32_t BytesPerSector, bool& Fat32);
// The signature; every used entry (non-zero type) starts at CHS sector 1 and has a boot
// indicator of 00h (or 80h with AllowActive); at least one entry is used.
bool IsPartitionTableSector(bool AllowActive, const uint8_t* Sector);
// A table written with LBA alignment, as today's partitioners write them: the signature,
// boot indicators 00h or 80h, at least one used entry, every used entry inside a disk of
// DiskSectors and its CHS start and end those of its LBA values under one of the
// translations 255/63 or 16/63 (or the 1023/254-255/63 mark past cylinder 1023).
bool IsLbaConsistentTable(const uint8_t* Sector, uint32_t DiskSectors);
// The MBR in front of a GUID partition table: the signature and one used entry, of type EEh
// from sector 1, whatever its CHS fields say (they are often FFFFFFh).
bool IsProtectiveMbr(const uint8_t* Sector);
// 0 FAT12/16 (or a plain BIOS parameter block), 1 FAT32, 2 NTFS for the 512 bytes at Sector
// of Disk; -1 none.
int32_t GetBootSectorKind(TDisk& Disk, uint32_t Sector);

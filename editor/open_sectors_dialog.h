// The Open sectors dialog: a range of disk sectors and the sector to focus in it, each as a
// sector number and as cylinder, head and sector, the two forms kept in step while the user
// types; numbers in decimal or hexadecimal; a partition's range taken with "&Partition...".
#pragma once

#include <cstdint>

struct TDisk;
struct TDiskGeometry;
class TDialog;

// The dialog's record: the three sectors, their CHS forms row by row, the number base.
#pragma pack(push, 1)
struct TSectorRangeChs {
  uint32_t Cylinder;
  uint16_t Head;
  uint16_t Sector;  // counted from 1
};
struct TSectorRangeParams {
  uint32_t Focus;
  uint32_t First;
  uint32_t Last;
  TSectorRangeChs Chs[3];  // focus, first, last
  uint32_t NumberBase;     // 0 decimal, 1 hexadecimal
};
#pragma pack(pop)
static_assert(sizeof(TSectorRangeParams) == 40);

// The sector number of a CHS address under Geometry: false (Lba unchanged) when the head or
// the sector lies outside it or the number passes 32 bits; a cylinder equal to the cylinder count is still converted.
bool ChsToSector(const TDiskGeometry& Geometry, uint32_t Cylinder, uint32_t Head, uint32_t Sector, uint32_t& Lba);
// The record for Focus, First and Last with their CHS forms and the current number base.
TSectorRangeParams MakeSectorRangeParams(const TDiskGeometry& Geometry, uint32_t Focus, uint32_t First, uint32_t Last);

// The dialog over Disk, built but not run; nullptr when it cannot be made.
TDialog* BuildOpenSectorsDialog(TDisk& Disk);
// True on Ok with First and Last set and Focus set when it lies in First..Last (else First);
// false on Cancel with the values unchanged.
bool RunOpenSectorsDialog(TDisk& Disk, uint32_t& First, uint32_t& Last, uint32_t& Focus);

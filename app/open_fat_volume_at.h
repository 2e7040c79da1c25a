// A FAT volume from a boot sector: the layout its main or backup copy gives, confirmed by the
// user before the volume opens.
#pragma once

#include <cstdint>

struct TDisk;
struct TFatFs;
class TFatParamsUi;

// The volume whose boot sector (IsMain) or FAT32 backup copy lies at Sector, with its layout
// confirmed through Ui, where automatic detection is offered. Nullptr when none opened; then
// First..Last is the range in which to scan for the volume when the user chose detection, and
// First is -1 otherwise.
TFatFs* OpenFatAtBootSector(TDisk& Disk, uint32_t Sector, bool IsMain, int64_t& First, int64_t& Last, TFatParamsUi& Ui);

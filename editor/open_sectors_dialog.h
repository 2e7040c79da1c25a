// The Open sectors dialog: a range of disk sectors and the sector to focus in it.
#pragma once

#include <cstdint>

struct TDisk;
class TDialog;

// The dialog over Disk with First, Last and Focus shown, built but not run; nullptr when it
// cannot be made. Its record is {Focus, First, Last}, three unsigned 32-bit values.
TDialog* BuildOpenSectorsDialog(TDisk& Disk);
// True on Ok with First and Last set and Focus set when it lies in First..Last (else First);
// false on Cancel with the values unchanged.
bool RunOpenSectorsDialog(TDisk& Disk, uint32_t& First, uint32_t& Last, uint32_t& Focus);

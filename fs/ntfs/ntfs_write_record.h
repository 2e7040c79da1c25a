// Writing MFT records: the update sequence, one record into $MFT (and its mirror), and laying
// the modified descriptors of a file out again in its records.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// Advances the record's update sequence number (never 0 or FFFFh) and moves the last word of
// each of its sectors into the sequence array.
void ApplyUpdateSequence(uint8_t* Record, uint32_t Size);
// Record Number from Buffer (fixed up; it comes back fixed up). Records 0, 1 and 6 only from
// the buffer of the volume's own object. Records the mirror holds are written there too. 0,
// fseNotFound or fseIoError.
int32_t WriteMftRecord(TNtfsFs& Fs, int32_t Number, uint8_t* Buffer);
// Lays the modified descriptors of File out in its MFT records and writes those records. 0,
// fseNotFound, fseNotSupported, fseNoMemory or a read or write error.
int32_t FlushNtfsFileRecords(TNtfsFile& File);

// New MFT records, files and folders: the record layout, finding or appending a free record
// (growing $MFT and its $BITMAP), and the $STANDARD_INFORMATION and $FILE_NAME of a new file.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

constexpr uint32_t NtfsArchiveAttr = 0x20;
constexpr uint32_t NtfsFolderAttr = 0x10000000;  // kept in $FILE_NAME only

// An empty FILE record Number of the volume's record size in Buffer (in use, no attributes).
void InitNewFileRecord(uint8_t* Buffer, const TNtfsFs& Fs, int32_t Number, uint16_t Sequence);
// The first MFT record from 24 on that $MFT's $BITMAP calls free: 0, fseNotFound or fseNoSpace.
int32_t FindFreeMftRecord(TNtfsFs& Fs, int32_t& Number);
// Appends one free record to the MFT, growing its allocation and $BITMAP when they are full.
int32_t ExtendMft(TNtfsFs& Fs);
// Sets or clears record Number's bit in $MFT's $BITMAP.
int32_t SetMftRecordBit(TNtfsFs& Fs, int32_t Number, bool Set);

// The times every new file gets.
int64_t DefaultFileTime();
int32_t AddStdInfo(TNtfsFile& File, uint32_t Attributes);
// Adds a $FILE_NAME (POSIX when Namespace is 0) naming Parent, and enters it in Parent's index.
int32_t AddFileName(TNtfsFile& File, TNtfsFile& Parent, uint32_t Length, uint8_t Namespace, const uint16_t* Name,
                    const uint8_t* Times);
int32_t AddEmptyData(TNtfsFile& File);

// A new MFT record for File, with its $STANDARD_INFORMATION and its name entered in Parent.
// On failure File holds nothing and the record's bit is clear again.
int32_t NewFileRecord(TNtfsFile& Parent, TNtfsFile& File, const uint16_t* Name, uint32_t Length, uint32_t Attributes);
// A new empty file in Parent; the caller flushes it.
int32_t CreateNtfsFile(TNtfsFile& Parent, TNtfsFile& File, const uint16_t* Name, uint32_t Length);
// A new empty folder in Parent, written.
int32_t CreateFolder(TNtfsFile& Parent, const uint16_t* Name, uint32_t Length, TNtfsFile& Folder);
